/*
 * Shows the top screen of a stack beneath a navigation bar. A push, pop or replacement edits the
 * stack first and then runs transition(), which swaps the views, makes the appearance calls,
 * refills the bar and may lay a slide over the result. The bar is rebuilt from the top screen's
 * navigation item through updateBar() and NavigationBar::show(). The bar and the content area
 * exist once loadView() has run; before that, stack and bar-hidden changes can be recorded without
 * them.
 */
#include "navigationcontroller.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include "barstyle.h"
#include "focus.h"
#include "pendingtransition.h"
#include "toolbar.h"
#include "transitions.h"

namespace jl::ui {

namespace {
constexpr int kBarHeight = 44;

}  // namespace

NavigationBar::NavigationBar(QWidget* parent) : QWidget(parent), tint_(barTint()) {
    title_ = new Label(this);
    title_->setTextAlignment(TextAlignment::Center);
    title_->setTextColor(Qt::white);
    title_->setFontSize(20, true);
    title_->setShadow(QColor(0, 0, 0, 128), QPoint(0, -1));
    title_->setAdjustsFontSizeToFitWidth(true, 12);
}

void NavigationBar::setTint(const QColor& c) {
    tint_ = c;
    update();
}

// Empty when a title view stands in for the text, and also while the bar itself is not on screen,
// since isVisible() depends on the ancestors too.
QString NavigationBar::titleText() const {
    return title_->isVisible() ? title_->text() : QString();
}

// A custom item lends its own view, which may be null; for other items a new button is made that
// belongs to the bar. show() has to tell the two apart when it clears the bar.
QWidget* NavigationBar::makeItemView(BarButtonItem* item) {
    if (!item) return nullptr;
    if (item->kind() == BarButtonItem::Kind::Custom) {
        QWidget* v = item->customView();
        if (v) {
            v->setParent(this);
            v->show();
        }
        return v;
    }
    auto* b = new BarButton(item->title(),
                            item->style() == BarButtonItem::Style::Done ? BarButton::Look::Done
                                                                        : BarButton::Look::Bordered,
                            tint_, this);
    b->setEnabled(item->isEnabled());
    b->adjustSize();
    // Item and button can go in either order: the guard covers an item destroyed first, and having
    // the button as context ends both connections when it is destroyed.
    QPointer<BarButtonItem> guarded(item);
    connect(b, &QPushButton::clicked, b, [guarded] {
        if (guarded) guarded->trigger();
    });
    connect(item, &BarButtonItem::changed, b, [b, guarded] {
        if (!guarded) return;
        b->setText(guarded->title());
        b->setEnabled(guarded->isEnabled());
        b->adjustSize();
    });
    b->show();
    return b;
}

// Clears the former item's views, puts in the new ones and lays them out.
void NavigationBar::show(const NavigationItem& item, const QString& backTitle, bool showBack,
                         std::function<void()> onBack) {
    // Item views that belong to bar items are only detached; our own buttons go.
    auto drop = [](QPointer<QWidget>& w) {
        if (!w) return;
        // A custom view may itself be a push button, so its class does not settle who owns it: the
        // property set on custom views below does.
        bool own = qobject_cast<QPushButton*>(w) != nullptr && w->property("jl_custom").isNull();
        if (own) {
            delete w;
        } else {
            // Taken out of the bar without being destroyed, so that its item can lend it again.
            w->hide();
            w->setParent(nullptr);
        }
        w = nullptr;
    };
    if (back_) {
        delete back_;
        back_ = nullptr;
    }
    drop(left_);
    drop(right_);
    // A title view used by both the old and the new item stays where it is.
    if (titleView_ && titleView_ != item.titleView) {
        titleView_->hide();
        titleView_->setParent(nullptr);
    }
    titleView_ = item.titleView;

    // A left item takes the place of the back button, so at most one of left_ and back_ is set;
    // layoutItems() relies on this.
    if (item.leftItem) {
        left_ = makeItemView(item.leftItem);
        if (left_ && item.leftItem->kind() == BarButtonItem::Kind::Custom)
            left_->setProperty("jl_custom", true);
    } else if (showBack && !item.hidesBackButton) {
        back_ = new BarButton(backTitle.isEmpty() ? QStringLiteral("Back") : backTitle,
                              BarButton::Look::Bordered, tint_, this);
        back_->adjustSize();
        connect(back_, &QPushButton::clicked, this, [onBack] { onBack(); });
        back_->show();
    }
    if (item.rightItem) {
        right_ = makeItemView(item.rightItem);
        if (right_ && item.rightItem->kind() == BarButtonItem::Kind::Custom)
            right_->setProperty("jl_custom", true);
    }
    if (titleView_) {
        title_->hide();
        titleView_->setParent(this);
        titleView_->show();
    } else {
        title_->setText(item.title);
        title_->show();
    }
    layoutItems();
}

void NavigationBar::layoutItems() {
    const int h = height();
    int leftEdge = 5, rightEdge = width() - 5;
    auto place = [h](QWidget* w, int x) {
        // A view not yet given a size takes its size hint. The height leaves at least 4 points
        // above and below: at most 36 in a bar 44 high.
        QSize s = w->size().isEmpty() ? w->sizeHint() : w->size();
        s.setHeight(std::min(s.height(), h - 8));
        w->setGeometry(QRect(QPoint(x, (h - s.height()) / 2), s));
    };
    QWidget* leftmost = back_ ? static_cast<QWidget*>(back_) : left_.data();
    if (leftmost) {
        place(leftmost, leftEdge);
        leftEdge = leftmost->geometry().right() + 5;
    }
    if (right_) {
        QSize s = right_->size().isEmpty() ? right_->sizeHint() : right_->size();
        place(right_, rightEdge - s.width());
        rightEdge = right_->geometry().left() - 5;
    }
    // The wider side is kept free on both sides, so the title stays centred in the bar and not in
    // the gap. In a bar 320 wide with a left item from 5 to 65, leftEdge is 69 and the other side
    // 5: the title gets 320 - 2 * 69 = 182 points from x = 69.
    const int side = std::max(leftEdge, width() - rightEdge);
    const QRect middle(side, 0, std::max(0, width() - 2 * side), h);
    if (titleView_) {
        QSize s = titleView_->size().isEmpty() ? titleView_->sizeHint() : titleView_->size();
        // Narrowed to the room between the bar's items when wider than it.
        const int room = rightEdge - leftEdge;
        if (s.width() > room && room > 0) {
            s.setWidth(room);
            // setGeometry() keeps to a widget's minimum and maximum, so a larger minimum would
            // undo the narrowing.
            titleView_->setMinimumWidth(std::min(titleView_->minimumWidth(), room));
            titleView_->setMaximumWidth(std::min(titleView_->maximumWidth(), room));
        }
        // Centred, but moved aside rather than under a bar item when they would overlap.
        int x = (width() - s.width()) / 2;
        if (x + s.width() > rightEdge) x = rightEdge - s.width();
        // Tested last, so the left edge wins when both cannot be kept. A view 200 wide in that bar
        // of 320 would be centred at 60 and moves to 69.
        if (x < leftEdge) x = leftEdge;
        titleView_->setGeometry(QRect(QPoint(x, (h - s.height()) / 2), s));
    }
    title_->setGeometry(middle);
}

void NavigationBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintBarBackground(p, rect(), tint_, false);
}

void NavigationBar::resizeEvent(QResizeEvent*) { layoutItems(); }

NavigationController::NavigationController(ViewController* root, QObject* parent)
    : ViewController(parent) {
    if (root) {
        root->setNavigationControllerRef(this);
        // A screen that already has a parent keeps it. This decides its fate later: transition()
        // deletes the removed screens whose parent is this controller.
        if (!root->parent()) root->setParent(this);
        stack_.append(root);
    }
}

void NavigationController::loadView() {
    // The bar's height is added so that the screen below it still gets the preferred size.
    auto* v = new View(QRect(QPoint(0, 0), preferredSize() + QSize(0, kBarHeight)));
    setBackgroundColor(v, Qt::white);
    bar_ = new NavigationBar(v);
    content_ = new QWidget(v);
    v->installEventFilter(this);
    // Comes before layoutContent(), which asks view() for the view being made here.
    setView(v);
    layoutContent();
    if (ViewController* top = topViewController()) {
        // Items the screen sets while its view is made show once, just below.
        loadingTop_ = true;
        QWidget* tv = top->view();
        loadingTop_ = false;
        tv->setParent(content_);
        tv->setGeometry(content_->rect());
        tv->show();
    }
    updateBar();
}

// Follows the size of the controller's view, and passes the event on to the base class.
bool NavigationController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view() && event->type() == QEvent::Resize) layoutContent();
    return ViewController::eventFilter(watched, event);
}

void NavigationController::layoutContent() {
    QWidget* v = view();
    const int top = barHidden_ ? 0 : kBarHeight;
    bar_->setGeometry(0, 0, v->width(), kBarHeight);
    bar_->setVisible(!barHidden_);
    content_->setGeometry(0, top, v->width(), std::max(0, v->height() - top));
    if (ViewController* t = topViewController()) {
        // A top screen whose view is not loaded, or not yet moved in here, is left alone: asking
        // for the view would load it too early.
        if (t->isViewLoaded() && t->view()->parentWidget() == content_)
            t->view()->setGeometry(content_->rect());
    }
}

// Entries may have become null, so the search goes down from the end to the first one still there.
ViewController* NavigationController::topViewController() const {
    for (int i = stack_.size() - 1; i >= 0; --i)
        if (stack_[i]) return stack_[i];
    return nullptr;
}

ViewController* NavigationController::visibleViewController() const {
    ViewController* top = topViewController();
    if (top && top->modalViewController()) return top->modalViewController();
    return top;
}

QList<ViewController*> NavigationController::viewControllers() const {
    QList<ViewController*> list;
    for (const auto& vc : stack_)
        if (vc) list.append(vc);
    return list;
}

// The change is made at once, as the second argument is not used. Before the view is loaded it is
// just recorded, and loadView() applies it through layoutContent().
void NavigationController::setNavigationBarHidden(bool hidden, bool) {
    barHidden_ = hidden;
    if (isViewLoaded()) layoutContent();
}

void NavigationController::setBarTint(const QColor& c) {
    // Called for its effect: it makes the view, and with it bar_, when there is none yet.
    view();
    bar_->setTint(c);
}

void NavigationController::updateBar() {
    // Nothing is lost by returning early during loading, as loadView() ends with a call of its
    // own.
    if (!isViewLoaded() || !bar_ || loadingTop_) return;
    ViewController* top = topViewController();
    if (!top) return;
    QString backTitle;
    const QList<ViewController*> list = viewControllers();
    if (list.size() > 1) {
        ViewController* below = list[list.size() - 2];
        // The back button names the screen below: its back title if set, otherwise its title. If
        // both are empty, the bar falls back to its own word.
        backTitle = below->navigationItem().backTitle.isEmpty() ? below->title()
                                                                : below->navigationItem().backTitle;
    }
    bar_->show(top->navigationItem(), backTitle, list.size() > 1,
               [this] { popViewControllerAnimated(true); });
}

// Expects stack_ to hold the new state already, since the bar is filled from it. `from` is null
// when the stack was empty, `to` when it is empty now. The order is: the old screen will
// disappear, the new one is loaded and will appear, the views swap, the bar is refilled, and then
// both did-calls follow.
void NavigationController::transition(ViewController* from, ViewController* to, bool animated,
                                      const QList<ViewController*>& removed, bool forward) {
    QWidget* v = view();
    // The top screen stays, so it gets no appearance calls, but the back button may depend on what
    // now lies below it.
    if (from == to) {
        updateBar();
        return;
    }
    if (delegate_ && to) delegate_->navigationControllerWillShowViewController(this, to, animated);
    // The slide is drawn over the screens with pictures of the old and new looks;
    // the screens themselves change at once. A transition the delegate began
    // shows the change instead.
    SlideOverlay::finishAll(v);
    // Decided after the delegate's call, so that a transition it has just begun is seen. A first
    // screen, or a view not on screen, changes without a slide.
    const bool slide = animated && from && to && from->isViewLoaded() && animationsEnabled() &&
                       v->isVisible() && !transitionPending(v);
    // Kept because the appearance calls below may hide or show the bar, and the kind of slide
    // depends on both states.
    const bool barWasHidden = barHidden_;
    QPixmap barBefore, contentBefore;
    if (slide) {
        barBefore = barWasHidden ? QPixmap() : v->grab(bar_->geometry());
        contentBefore = v->grab(barWasHidden ? v->rect() : content_->geometry());
    }
    if (from) from->viewWillDisappear(animated);
    if (to) {
        QWidget* tv = to->view();
        tv->setParent(content_);
        // Sized before viewWillAppear(), so the screen can already rely on its final geometry
        // there.
        tv->setGeometry(content_->rect());
        to->viewWillAppear(animated);
    }
    if (from && from->isViewLoaded()) {
        // Done while the view still shows, because Qt moves the focus on by itself from a widget
        // being hidden.
        letFocusGo(from->view());
        from->view()->hide();
    }
    if (to) to->view()->show();
    updateBar();
    if (from) from->viewDidDisappear(animated);
    if (to) to->viewDidAppear(animated);
    for (ViewController* vc : removed) {
        if (vc->isViewLoaded()) {
            letFocusGo(vc->view());
            vc->view()->hide();
        }
        // Deleted later, not here: the change may have been started from this screen's own code,
        // and a pop still returns the pointer to its caller.
        if (vc->parent() == this) vc->deleteLater();
    }
    // Asked again, since the appearance calls may have hidden the view in the meantime.
    if (slide && v->isVisible()) {
        // With the bar shown before and after, its items cross-fade and the
        // screens below it slide; otherwise the whole view slides.
        const bool fadeBar = !barWasHidden && !barHidden_;
        const QRect sliding = fadeBar ? content_->geometry() : v->rect();
        const QPixmap contentAfter = v->grab(sliding);
        const int w = v->width();
        const QPoint origin = sliding.topLeft();
        const QPoint step(forward ? w : -w, 0);
        // For a push in a view 320 wide, the old picture goes from x = 0 to -320 and the new one
        // from 320 to 0. For a pop the step is negative: the old goes from 0 to 320, the new from
        // -320 to 0.
        QList<SlideLayer> layers{{contentBefore, origin, origin - step},
                                 {contentAfter, origin + step, origin}};
        if (fadeBar) {
            const QPixmap barAfter = v->grab(bar_->geometry());
            // The new bar fades in over the old one, so the bar never looks paler.
            layers.append({barBefore, QPoint(0, 0), QPoint(0, 0)});
            layers.append({barAfter, QPoint(0, 0), QPoint(0, 0), 0, 1});
        }
        auto* overlay = new SlideOverlay(v, v->rect(), layers, Qt::white);
        overlay->play(kSlideSeconds);
    }
}

void NavigationController::pushViewController(ViewController* vc, bool animated) {
    if (!vc) return;
    ViewController* from = topViewController();
    // Set before the transition, which loads the screen's view, so the screen knows its controller
    // by then.
    vc->setNavigationControllerRef(this);
    if (!vc->parent()) vc->setParent(this);
    stack_.append(vc);
    transition(from, vc, animated, {}, true);
}

// The root stays: with fewer than two screens this returns null. A returned screen that belongs to
// this controller is already due for deletion, so the pointer holds only until control is back in
// the event loop.
ViewController* NavigationController::popViewControllerAnimated(bool animated) {
    QList<ViewController*> list = viewControllers();
    if (list.size() < 2) return nullptr;
    ViewController* from = list.last();
    stack_.removeAll(from);
    transition(from, topViewController(), animated, {from}, false);
    return from;
}

void NavigationController::popToRootViewControllerAnimated(bool animated) {
    QList<ViewController*> list = viewControllers();
    if (list.size() < 2) return;
    ViewController* from = list.last();
    // From A, B, C this takes B and C. The slide goes straight from C to A, and B, which was not
    // showing, gets no appearance calls.
    QList<ViewController*> removed = list.mid(1);
    stack_ = {list.first()};
    transition(from, list.first(), animated, removed, false);
}

// Screens found in both stacks are kept and reused; those missing from the new one are removed.
// The new list must hold no null entry, as each is used without a test.
void NavigationController::setViewControllers(const QList<ViewController*>& newStack,
                                              bool animated) {
    ViewController* from = topViewController();
    const QList<ViewController*> oldStack = viewControllers();
    QList<ViewController*> removed;
    for (ViewController* old : oldStack)
        if (!newStack.contains(old)) removed.append(old);
    stack_.clear();
    for (ViewController* vc : newStack) {
        vc->setNavigationControllerRef(this);
        if (!vc->parent()) vc->setParent(this);
        stack_.append(vc);
    }
    // A screen that was below comes back from the left; a new one comes in as pushed.
    ViewController* to = topViewController();
    transition(from, to, animated, removed, !oldStack.contains(to));
}

// Offers the key from the most specific taker to the least: the base class, the top screen, the
// back button, the bar's left item, then the toolbars inside the top screen. The first that acts
// ends the search, so one press goes back a single step.
bool NavigationController::handleEscapeKey() {
    if (ViewController::handleEscapeKey()) return true;
    ViewController* top = topViewController();
    if (!top) return false;
    if (top->handleEscapeKey()) return true;
    // The back button, as shown.
    if (!barHidden_ && bar_ && bar_->backButton() && bar_->backButton()->isVisible() &&
        bar_->backButton()->isEnabled()) {
        bar_->backButton()->click();
        return true;
    }
    // A presented screen's bar item that closes it (its Cancel or Close).
    if (BarButtonItem* left = top->navigationItem().leftItem;
        !barHidden_ && left && left->cancelsOnEscape() && left->isEnabled()) {
        left->trigger();
        return true;
    }
    // Without a back button in the bar, a toolbar's item that goes back.
    for (Toolbar* toolbar : top->view()->findChildren<Toolbar*>()) {
        if (!toolbar->isVisible()) continue;
        for (BarButtonItem* item : toolbar->items()) {
            if (item && item->cancelsOnEscape() && item->isEnabled()) {
                item->trigger();
                return true;
            }
        }
    }
    return false;
}

// After the base class and the top screen have declined, the key triggers the bar's right item,
// provided the bar shows and the item is an enabled titled one marked as confirming.
bool NavigationController::handleReturnKey() {
    if (ViewController::handleReturnKey()) return true;
    ViewController* top = topViewController();
    if (!top) return false;
    if (top->handleReturnKey()) return true;
    if (barHidden_) return false;
    BarButtonItem* item = top->navigationItem().rightItem;
    if (!item || item->kind() != BarButtonItem::Kind::Title || !item->confirmsOnReturn() ||
        !item->isEnabled())
        return false;
    item->trigger();
    return true;
}

// The controller's own appearance calls go on to the top screen; changes within the stack are
// reported by transition() instead.
void NavigationController::viewWillAppear(bool animated) {
    if (ViewController* t = topViewController()) t->viewWillAppear(animated);
}
void NavigationController::viewDidAppear(bool animated) {
    if (ViewController* t = topViewController()) t->viewDidAppear(animated);
}
void NavigationController::viewWillDisappear(bool animated) {
    if (ViewController* t = topViewController()) t->viewWillDisappear(animated);
}
void NavigationController::viewDidDisappear(bool animated) {
    if (ViewController* t = topViewController()) t->viewDidDisappear(animated);
}

}  // namespace jl::ui

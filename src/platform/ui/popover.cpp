/*
 * Shows a screen's view in a framed panel with an arrow, over a sheet that covers the window and
 * takes presses outside the panel. Presenting remembers the anchor, builds the sheet and panel
 * when needed, moves the screen's view into the panel and places it; a new content size, a window
 * resize or the keyboard showing places it again. Dismissal hides the sheet but keeps it for the
 * next presentation, and gives the view back without a parent. A list shared by the controllers
 * records which popovers are up.
 */
#include "popover.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "alertview.h"
#include "keyboardpanel.h"
#include "navigationcontroller.h"
#include "toolbar.h"
#include "window.h"

namespace jl::ui {

namespace {

constexpr int kBorder = 8;  // the frame around the content
constexpr int kArrow = 14;  // how far the arrow reaches out of the frame
constexpr int kMargin = 5;  // the panel keeps this far from the window's edges

// The on-screen keyboard of `window` (none outside the application's window).
QWidget* keyboardOf(QWidget* window) {
    auto* w = qobject_cast<Window*>(window);
    return w ? w->keyboardPanel() : nullptr;
}

const QColor kFrameColour(22, 34, 58);

// Weak pointers, so a controller that is gone reads as null here rather than dangling.
QList<QPointer<PopoverController>>& shown() {
    static QList<QPointer<PopoverController>> list;
    return list;
}

// Takes every tap outside the panel.
class Catcher : public QWidget {
public:
    Catcher(QWidget* window, std::function<void()> tapped)
        : QWidget(window), tapped_(std::move(tapped)) {
        setGeometry(window->rect());
    }

protected:
    void mousePressEvent(QMouseEvent* e) override {
        e->accept();
        if (tapped_) tapped_();
    }

private:
    std::function<void()> tapped_;
};

// The frame's rectangle in a panel of `size`: the panel less the arrow's reach.
QRect frameRectOf(const QSize& size, PopoverArrowDirection arrow) {
    const QRect r(QPoint(0, 0), size);
    switch (arrow) {
        case PopoverArrowDirectionUp:
            return r.adjusted(0, kArrow, 0, 0);
        case PopoverArrowDirectionDown:
            return r.adjusted(0, 0, 0, -kArrow);
        case PopoverArrowDirectionLeft:
            return r.adjusted(kArrow, 0, 0, 0);
        default:
            return r.adjusted(0, 0, -kArrow, 0);
    }
}

// The framed panel with its arrow.
class Panel : public QWidget {
public:
    explicit Panel(QWidget* parent) : QWidget(parent) {}
    PopoverArrowDirection arrow = PopoverArrowDirectionUp;
    int arrowAt = 0;  // along the arrow's edge, in panel coordinates
    QRect frameRect() const { return frameRectOf(size(), arrow); }

protected:
    // Without the accept, a press on the frame would pass on to the parent sheet and dismiss the
    // popover.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void paintEvent(QPaintEvent* e) override {
        QPainter p(this);
        paintPopoverFrame(p, size(), arrow, arrowAt, e->region());
    }
};

}  // namespace

// Draws frame and arrow as one shape, limited to the given region; an empty region draws nothing.
// The position along the edge is the arrow's middle, in the panel's coordinates.
void paintPopoverFrame(QPainter& p, const QSize& size, PopoverArrowDirection arrow, int arrowAt,
                       const QRegion& region) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF f = frameRectOf(size, arrow);
    QPainterPath path;
    path.addRoundedRect(f, 9, 9);
    QPolygonF tip;
    const double a = arrowAt;
    switch (arrow) {
        case PopoverArrowDirectionUp:
            // The arrow's base lies one pixel inside the frame so that the two shapes overlap and
            // unite without a seam. With the arrow up the frame starts at 14, the base lies at 15
            // and the tip at 0.
            tip << QPointF(a - kArrow, f.top() + 1) << QPointF(a, 0)
                << QPointF(a + kArrow, f.top() + 1);
            break;
        case PopoverArrowDirectionDown:
            tip << QPointF(a - kArrow, f.bottom() - 1) << QPointF(a, size.height())
                << QPointF(a + kArrow, f.bottom() - 1);
            break;
        case PopoverArrowDirectionLeft:
            tip << QPointF(f.left() + 1, a - kArrow) << QPointF(0, a)
                << QPointF(f.left() + 1, a + kArrow);
            break;
        default:
            tip << QPointF(f.right() - 1, a - kArrow) << QPointF(size.width(), a)
                << QPointF(f.right() - 1, a + kArrow);
            break;
    }
    QPainterPath arrowPath;
    arrowPath.addPolygon(tip);
    path = path.united(arrowPath);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, kFrameColour.lighter(160));
    g.setColorAt(0.12, kFrameColour);
    g.setColorAt(1, kFrameColour.darker(120));
    const QPen outline(QColor(0, 0, 0, 150), 1);
    // The rectangles of a region do not overlap, so the translucent outline is not laid twice over
    // the same spot. Intersecting keeps a clip the caller has set.
    for (const QRect& r : region) {
        p.save();
        p.setClipRect(r, Qt::IntersectClip);
        p.fillPath(path, g);
        p.setPen(outline);
        p.drawPath(path);
        p.restore();
    }
    p.restore();
}

PopoverController::PopoverController(ViewController* content, QObject* parent)
    : QObject(parent), content_(content) {}

// Takes the popover off the screen without the appearance calls to the content or word to the
// delegate.
PopoverController::~PopoverController() {
    shown().removeAll(this);
    if (content_ && content_->isViewLoaded() && panel_ &&
        content_->view()->parentWidget() == panel_) {
        content_->view()->hide();
        // The view has to leave the panel first: deleting the sheet deletes the panel and whatever
        // is still inside it.
        content_->view()->setParent(nullptr);
    }
    if (window_) window_->removeEventFilter(this);
    delete catcher_.data();
}

void PopoverController::setPopoverContentSize(const QSize& size, bool) {
    contentSize_ = size;
    if (isPopoverVisible()) place();
}

bool PopoverController::isPopoverVisible() const { return catcher_ && catcher_->isVisible(); }

// In window coordinates. Empty before the first presentation; after a dismissal it still gives the
// last place, because the panel is kept.
QRect PopoverController::panelFrame() const {
    if (!panel_ || !window_) return {};
    return QRect(panel_->mapTo(window_, QPoint(0, 0)), panel_->size());
}

QList<PopoverController*> PopoverController::visiblePopovers() {
    QList<PopoverController*> out;
    for (const auto& p : shown())
        if (p && p->isPopoverVisible()) out.append(p);
    return out;
}

// Also moves a popover that is already up: the anchor and directions are replaced, but the content
// gets no second round of appearance calls. Directions of 0 mean any.
void PopoverController::presentPopoverFromRect(const QRect& rect, QWidget* view,
                                               int arrowDirections, bool animated) {
    if (!view || !content_) return;
    anchorView_ = view;
    anchorLocal_ = rect;
    anchorItem_ = nullptr;
    allowed_ = arrowDirections ? arrowDirections : PopoverArrowDirectionAny;
    QWidget* window = view->window();
    // Has to be read before the sheet is deleted or shown below, since visibility is judged by the
    // sheet.
    const bool first = !isPopoverVisible();
    if (window_ != window) {
        if (window_) window_->removeEventFilter(this);
        if (QWidget* keys = keyboardOf(window_)) keys->removeEventFilter(this);
        // Takes the panel with it and leaves the pointer null, so a new sheet is made for the new
        // window further down.
        delete catcher_.data();
        window_ = window;
        window_->installEventFilter(this);
        // The popover moves up out of the keyboard's way while it shows.
        if (QWidget* keys = keyboardOf(window_)) keys->installEventFilter(this);
    }
    if (!catcher_) {
        // The sheet's callback holds a weak pointer, so a press after the controller has gone does
        // nothing.
        QPointer<PopoverController> self(this);
        catcher_ = new Catcher(window_, [self] {
            if (self) self->dismissAsUser();
        });
        panel_ = new Panel(catcher_);
    }
    QWidget* cv = content_->view();
    // Giving a widget a new parent hides it, hence the show() after placing.
    if (cv->parentWidget() != panel_) cv->setParent(panel_);
    if (first) content_->viewWillAppear(animated);
    // Placed before it is shown, so that it comes up at its final position.
    place();
    catcher_->show();
    catcher_->raise();
    cv->show();
    // The keyboard stays in front of the popover (a field of it may have taken
    // the keyboard as it showed), and a box on screen in front of both.
    if (auto* w = qobject_cast<Window*>(window_.data()))
        if (QWidget* keyboard = w->keyboardPanel(); keyboard && keyboard->isVisible())
            keyboard->raise();
    AlertView::raiseVisible();
    // Listed before viewDidAppear, so the screen already finds its popover among the visible ones
    // there.
    if (!shown().contains(this)) shown().append(this);
    if (first) content_->viewDidAppear(animated);
}

// Finds the visible view that stands for the item and anchors to the whole of it. If the item is
// nowhere on screen, nothing is presented.
void PopoverController::presentPopoverFromBarButtonItem(BarButtonItem* item, int arrowDirections,
                                                        bool animated) {
    if (!item) return;
    // The view that shows the item: a custom view, or its button on a toolbar.
    QWidget* shownBy = item->customView();
    if (!shownBy || !shownBy->isVisible()) {
        shownBy = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            for (Toolbar* bar : top->findChildren<Toolbar*>()) {
                QWidget* v = bar->viewForItem(item);
                if (v && v->isVisible()) {
                    shownBy = v;
                    break;
                }
            }
            if (shownBy) break;
        }
    }
    if (!shownBy) return;
    presentPopoverFromRect(shownBy->rect(), shownBy, arrowDirections, animated);
    // Set after the call, because presenting from a rectangle clears it.
    anchorItem_ = item;
}

// The content is told before the sheet hides and again once its view is out of the panel. The
// delegate hears nothing here; that is left to dismissAsUser. A second call finds nothing visible
// and returns.
void PopoverController::dismissPopoverAnimated(bool animated) {
    if (!isPopoverVisible()) return;
    // The view may have been moved elsewhere since it was presented; then it is left where it is.
    const bool ours =
        content_ && content_->isViewLoaded() && content_->view()->parentWidget() == panel_;
    if (content_) content_->viewWillDisappear(animated);
    catcher_->hide();
    if (ours) {
        // The screen keeps its view for another presentation.
        content_->view()->hide();
        content_->view()->setParent(nullptr);
    }
    if (content_) content_->viewDidDisappear(animated);
    shown().removeAll(this);
}

void PopoverController::dismissAsUser() {
    // The content's disappearance calls run in between and may delete this controller, so it is
    // checked before the delegate is read.
    QPointer<PopoverController> self(this);
    dismissPopoverAnimated(true);
    if (self && delegate_) delegate_->popoverControllerDidDismissPopover(this);
}

// Worked out afresh each time, so an anchor view that has moved is followed. If that view is gone,
// the last known anchor is used.
QRect PopoverController::anchorInWindow() const {
    if (!anchorView_ || !window_) return anchor_;
    return QRect(anchorView_->mapTo(window_, anchorLocal_.topLeft()), anchorLocal_.size());
}

// Chooses a side, centres the panel on the anchor, keeps it in the window, lifts it off the
// keyboard and last aims the arrow. For the lift, take a panel 430 high at 200 with the keyboard's
// top at 400: 200 pixels show, less than half, so it moves up, and as 400 - 5 - 430 is negative it
// stops at the margin, 5.
void PopoverController::place() {
    if (!catcher_ || !window_ || !panel_) return;
    catcher_->setGeometry(window_->rect());
    anchor_ = anchorInWindow();
    const QRect win = window_->rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
    const QSize body = contentSize_ + QSize(2 * kBorder, 2 * kBorder);

    // The first allowed direction that fits, in the platform's order of preference.
    auto fits = [&](PopoverArrowDirection d) {
        switch (d) {
            case PopoverArrowDirectionUp:
                return anchor_.bottom() + kArrow + body.height() <= win.bottom();
            case PopoverArrowDirectionDown:
                return anchor_.top() - kArrow - body.height() >= win.top();
            case PopoverArrowDirectionLeft:
                return anchor_.right() + kArrow + body.width() <= win.right();
            default:
                return anchor_.left() - kArrow - body.width() >= win.left();
        }
    };
    const PopoverArrowDirection order[] = {PopoverArrowDirectionUp, PopoverArrowDirectionDown,
                                           PopoverArrowDirectionLeft, PopoverArrowDirectionRight};
    PopoverArrowDirection chosen = PopoverArrowDirectionUp;
    bool found = false;
    for (auto d : order)
        if ((allowed_ & d) && fits(d)) {
            chosen = d;
            found = true;
            break;
        }
    // Nothing fits: the first allowed direction is taken, and the clamps below push the panel back
    // into the window, over its anchor if need be.
    if (!found)
        for (auto d : order)
            if (allowed_ & d) {
                chosen = d;
                break;
            }
    arrow_ = chosen;

    const QPoint c = anchor_.center();
    QRect r;
    const bool vertical = chosen == PopoverArrowDirectionUp || chosen == PopoverArrowDirectionDown;
    if (vertical) {
        r.setSize(body + QSize(0, kArrow));
        // The inner max keeps the upper limit from falling below the lower one, which std::clamp
        // requires; a panel wider than the window then starts at the left margin. In a window 1024
        // wide, a panel of 336 around an anchor centred at 1000 wants 832 and gets 683.
        int x = std::clamp(c.x() - r.width() / 2, win.left(),
                           std::max(win.left(), win.right() - r.width() + 1));
        int y =
            chosen == PopoverArrowDirectionUp ? anchor_.bottom() + 1 : anchor_.top() - r.height();
        y = std::clamp(y, 0, std::max(0, window_->height() - r.height()));
        r.moveTo(x, y);
    } else {
        r.setSize(body + QSize(kArrow, 0));
        int y = std::clamp(c.y() - r.height() / 2, win.top(),
                           std::max(win.top(), win.bottom() - r.height() + 1));
        int x =
            chosen == PopoverArrowDirectionLeft ? anchor_.right() + 1 : anchor_.left() - r.width();
        x = std::clamp(x, 0, std::max(0, window_->width() - r.width()));
        r.moveTo(x, y);
    }
    // While the keyboard shows, a popover it would mostly cover stands above it
    // (as far as the window's top allows): what is typed into it, the buttons
    // that end the typing and the rows it lists stay in view. One mostly in
    // view stays by its anchor.
    if (QWidget* keys = keyboardOf(window_);
        keys && keys->isVisible() && (keys->y() - r.top()) * 2 < r.height())
        r.moveTop(std::max(win.top(), keys->y() - kMargin - r.height()));
    auto* panel = static_cast<Panel*>(panel_.data());
    panel->arrow = chosen;
    // Measured from the final rectangle, so the arrow still aims at the anchor after the clamps
    // and the lift.
    const int along = vertical ? c.x() - r.x() : c.y() - r.y();
    const int length = vertical ? r.width() : r.height();
    // Keeps the arrow clear of the rounded corners. In the example of 683, the anchor lies 317
    // along an edge of 336; the limits are 24 and 312, so the arrow sits at 312. The max again
    // keeps the limits in order on a short edge.
    panel->arrowAt = std::clamp(along, kArrow + 10, std::max(kArrow + 10, length - kArrow - 10));
    panel->setGeometry(r);
    // Undoes the additions made above: a panel of 336 x 430 less the arrow and two borders leaves
    // the content its 320 x 400.
    const QRect inner = panel->frameRect().adjusted(kBorder, kBorder, -kBorder, -kBorder);
    if (content_ && content_->isViewLoaded() && content_->view()->parentWidget() == panel_)
        content_->view()->setGeometry(inner);
    panel->update();
}

// Lets go of an owner's popover. With dismiss false it stays up until the deferred deletion runs
// its destructor.
void PopoverController::release(QPointer<PopoverController>& slot, bool dismiss) {
    if (!slot) return;
    PopoverController* p = slot;
    // The slot is emptied and the delegate removed before dismissing, so code run by the dismissal
    // finds no popover in the slot and the owner is not called back.
    slot = nullptr;
    p->setDelegate(nullptr);
    if (dismiss) p->dismissPopoverAnimated(false);
    // Deferred, so that an owner can call this from inside one of the popover's own calls.
    p->deleteLater();
}

// Watches the window and its keyboard and takes no event away from them.
bool PopoverController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Resize && isPopoverVisible()) place();
    // Up out of the keyboard's way as it shows. When it goes the popover stays
    // where it is: the keyboard goes at a press outside the field, whose release
    // is to land where the press did.
    if (event->type() == QEvent::Show && watched == keyboardOf(window_) && isPopoverVisible())
        place();
    return QObject::eventFilter(watched, event);
}

}  // namespace jl::ui

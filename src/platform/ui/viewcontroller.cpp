#include "viewcontroller.h"

#include <QPainter>

#include "activityindicator.h"
#include "alertview.h"
#include "focus.h"
#include "keyboardpanel.h"
#include "navigationcontroller.h"
#include "transitions.h"
#include "view.h"
#include "window.h"

namespace jl::ui {

BarButtonItem::BarButtonItem(const QString& title, Style style, std::function<void()> action,
                             QObject* parent)
    : QObject(parent),
      kind_(Kind::Title),
      style_(style),
      title_(title),
      action_(std::move(action)) {}

BarButtonItem::BarButtonItem(QWidget* customView, QObject* parent)
    : QObject(parent), kind_(Kind::Custom), customView_(customView) {}

BarButtonItem::~BarButtonItem() {
    if (customView_ && !customView_->parent()) delete customView_;
}

BarButtonItem* BarButtonItem::systemDone(std::function<void()> action, QObject* parent) {
    return new BarButtonItem(QStringLiteral("Done"), Style::Done, std::move(action), parent);
}

BarButtonItem* BarButtonItem::flexibleSpace(QObject* parent) {
    auto* item = new BarButtonItem(QString(), Style::Plain, nullptr, parent);
    item->kind_ = Kind::FlexibleSpace;
    return item;
}

BarButtonItem* BarButtonItem::fixedSpace(int width, QObject* parent) {
    auto* item = new BarButtonItem(QString(), Style::Plain, nullptr, parent);
    item->kind_ = Kind::FixedSpace;
    item->width_ = width;
    return item;
}

BarButtonItem* BarButtonItem::spinner(QObject* parent) {
    auto* indicator = new ActivityIndicator();
    indicator->setFixedSize(20, 20);
    indicator->startAnimating();
    return new BarButtonItem(indicator, parent);
}

void BarButtonItem::setTitle(const QString& t) {
    title_ = t;
    emit changed();
}

void BarButtonItem::setEnabled(bool on) {
    enabled_ = on;
    emit changed();
}

void BarButtonItem::trigger() {
    if (enabled_ && action_) action_();
}

ViewController::ViewController(QObject* parent) : QObject(parent) {}

ViewController::~ViewController() {
    if (modalHost_) delete modalHost_;
    if (view_) delete view_;
}

QWidget* ViewController::view() {
    if (!view_) {
        loadView();
        if (!view_) setView(new View(QRect(QPoint(0, 0), preferredSize_)));
        viewDidLoad();
    }
    return view_;
}

void ViewController::setView(QWidget* v) { view_ = v; }

void ViewController::loadView() {
    auto* v = new View(QRect(QPoint(0, 0), preferredSize_));
    setBackgroundColor(v, Qt::white);
    setView(v);
}

void ViewController::setTitle(const QString& title) {
    navigationItem_.title = title;
    navigationItemChanged();
}

void ViewController::navigationItemChanged() {
    if (NavigationController* nav = navigationController()) nav->updateBar();
}

bool ViewController::handleEscapeKey() {
    // A presented screen is in front of this one: Escape is its, whether or not it
    // acts on it, and never reaches the screens behind it.
    if (!modal_) return false;
    modal_->handleEscapeKey();
    return true;
}
bool ViewController::handleReturnKey() { return modal_ && modal_->handleReturnKey(); }

void ViewController::setNavigationControllerRef(NavigationController* nav) { nav_ = nav; }

NavigationController* ViewController::navigationController() const {
    if (nav_) return static_cast<NavigationController*>(nav_.data());
    if (parentController_) return parentController_->navigationController();
    return nullptr;
}

namespace {

// The dimmed backdrop behind a form sheet.
class ModalHost : public QWidget {
public:
    ModalHost(QWidget* window, bool formSheet) : QWidget(window), formSheet_(formSheet) {
        // The status bar stays above every presented screen.
        auto* w = qobject_cast<Window*>(window);
        setGeometry(w ? w->contentRect() : window->rect());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!formSheet_) return;
        QPainter p(this);
        p.fillRect(rect(), dimColor());
    }

public:
    bool dims() const { return formSheet_; }
    static QColor dimColor() { return QColor(0, 0, 0, 128); }

private:
    bool formSheet_;
};

// The layers of a presented screen sliding between its place and below the
// window's content: `under` stays, the dimming of a form sheet fades, the screen
// moves. `in`: it comes up, else it goes down.
void slideModal(QWidget* window, ModalHost* host, const QPixmap& under, const QPixmap& screen,
                const QRect& screenFrame, bool in) {
    SlideOverlay::finishAll(window);
    QList<SlideLayer> layers{{under, QPoint(0, 0), QPoint(0, 0)}};
    if (host->dims()) {
        QPixmap dim(host->size());
        dim.fill(ModalHost::dimColor());
        layers.append({dim, QPoint(0, 0), QPoint(0, 0), in ? 0.0 : 1.0, in ? 1.0 : 0.0});
    }
    const QPoint below(screenFrame.x(), host->height());
    layers.append({screen, in ? below : screenFrame.topLeft(), in ? screenFrame.topLeft() : below});
    auto* overlay = new SlideOverlay(window, host->geometry(), layers, QColor());
    overlay->play(kSlideSeconds);
}

}  // namespace

void ViewController::presentModalViewController(ViewController* vc, bool animated) {
    if (!vc || modal_) return;
    QWidget* window = view()->window();
    SlideOverlay::finishAll(window);
    const bool slide = animated && animationsEnabled() && window->isVisible();
    const bool formSheet =
        modalStyle_ == ModalStyle::FormSheet || vc->modalStyle_ == ModalStyle::FormSheet;
    auto* host = new ModalHost(window, formSheet && window->width() > 540);
    QWidget* content = vc->view();
    content->setParent(host);
    if (formSheet && window->width() > 540) {
        const QSize sheet(540, 620);
        content->setGeometry(QRect(
            QPoint((host->width() - sheet.width()) / 2, (host->height() - sheet.height()) / 2),
            sheet));
    } else {
        content->setGeometry(host->rect());
    }
    const QPixmap under = slide ? window->grab(host->geometry()) : QPixmap();
    modal_ = vc;
    vc->presenter_ = this;
    vc->modalHost_ = host;
    if (!vc->parent()) vc->setParent(this);
    vc->viewWillAppear(animated);
    host->show();
    host->raise();
    content->show();
    if (slide) slideModal(window, host, under, content->grab(), content->geometry(), true);
    // A keyboard already up (a field of the new screen took it while being made)
    // stays above the screen, and a box already on screen (a start-up notice)
    // above both.
    if (auto* w = qobject_cast<Window*>(window))
        if (QWidget* keyboard = w->keyboardPanel(); keyboard && keyboard->isVisible())
            keyboard->raise();
    AlertView::raiseVisible();
    vc->viewDidAppear(animated);
}

void ViewController::dismissModalViewControllerAnimated(bool animated) {
    ViewController* presented = modal_;
    ViewController* presenter = this;
    if (!presented && presenter_) {
        presented = this;
        presenter = presenter_;
    }
    if (!presented) return;
    // The slide down is drawn over the window once the screen under it shows.
    QPointer<ModalHost> slideHost;
    QPixmap screen;
    QRect screenFrame;
    QPointer<QWidget> window = presented->modalHost_ ? presented->modalHost_->window() : nullptr;
    if (window) SlideOverlay::finishAll(window);
    if (animated && window && window->isVisible() && presented->view_ && animationsEnabled()) {
        slideHost = dynamic_cast<ModalHost*>(presented->modalHost_.data());
        screen = presented->view_->grab();
        screenFrame = presented->view_->geometry();
    }
    presented->viewWillDisappear(animated);
    if (presented->modalHost_) {
        letFocusGo(presented->modalHost_);
        presented->modalHost_->hide();
    }
    presented->viewDidDisappear(animated);
    presenter->modal_ = nullptr;
    presented->presenter_ = nullptr;
    bool coveredPresenter = true;
    if (presented->modalHost_) {
        // A form sheet on a wide window leaves the presenter in view.
        coveredPresenter =
            !presented->view_ || presented->view_->geometry() == presented->modalHost_->rect();
        // The presented screen keeps its view for a later presentation.
        if (presented->view_) presented->view_->setParent(nullptr);
        presented->modalHost_->deleteLater();
        presented->modalHost_ = nullptr;
    }
    // The screen under it shows again: it brings itself up to date as it does
    // whenever it appears (through its navigation controller, whose top it is).
    if (coveredPresenter) {
        ViewController* shown = presenter;
        if (NavigationController* nav = presenter->navigationController()) shown = nav;
        shown->viewWillAppear(animated);
        shown->viewDidAppear(animated);
    }
    if (slideHost && window)
        slideModal(window, slideHost, window->grab(slideHost->geometry()), screen, screenFrame,
                   false);
}

}  // namespace jl::ui

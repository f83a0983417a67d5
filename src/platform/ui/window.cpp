#include "window.h"

#include <dlfcn.h>
#include <algorithm>
#include <cstdint>
#include <utility>

#include <qguiapplication_platform.h>
#include <QApplication>
#include <QBackingStore>
#include <QCoreApplication>
#include <QEvent>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QHideEvent>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

#include "actionsheet.h"
#include "alertview.h"
#include "image.h"
#include "keyboardpanel.h"
#include "platform/foundation/runloop.h"
#include "popover.h"
#include "statusbar.h"
#include "tableview.h"
#include "textfield.h"
#include "textview.h"
#include "transitions.h"
#include "view.h"

namespace jl::ui {

namespace {

// A key handed on to a view comes back up here when the view does not take it.
bool forwardingKey = false;

// Escape for the front-most alert box, action sheet or popover of `window`, if one
// is in front; false when a screen is.
bool escapeFrontLayer(QWidget* window, QWidget* keyboard, QWidget* statusBar) {
    // The window's views from the front: the first one on show decides. An alert
    // box, an action sheet or a popover there takes Escape as its cancel; a
    // screen (the root screen or one it presents) leaves it to the screens.
    const QObjectList& views = window->children();
    for (auto it = views.crbegin(); it != views.crend(); ++it) {
        auto* w = qobject_cast<QWidget*>(*it);
        if (!w || w->isWindow() || !w->isVisible() || w == keyboard || w == statusBar ||
            qobject_cast<TransitionOverlay*>(w) || qobject_cast<SlideOverlay*>(w))
            continue;
        for (AlertView* alert : AlertView::visibleAlerts())
            if (alert->overlay() == w) {
                if (alert->escapeButtonIndex() >= 0) alert->press(alert->escapeButtonIndex());
                return true;
            }
        for (ActionSheet* sheet : ActionSheet::visibleSheets())
            if (sheet->overlay() == w) {
                if (sheet->cancelButtonIndex() >= 0)
                    sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex(), true);
                return true;
            }
        for (PopoverController* popover : PopoverController::visiblePopovers())
            if (popover->panel() && popover->panel()->parentWidget() == w) {
                ViewController* content = popover->contentViewController();
                if (!content || !content->handleEscapeKey()) popover->dismissAsUser();
                return true;
            }
        return false;
    }
    return false;
}

#if QT_CONFIG(xcb)
// The X server's calls that take a window off the screen, from the X library
// the xcb platform has loaded (null elsewhere: nothing else to do there).
struct XcbCalls {
    struct Cookie {
        unsigned int sequence;
    };
    using Change = Cookie (*)(xcb_connection_t*, std::uint32_t, std::uint32_t, const void*);
    using Unmap = Cookie (*)(xcb_connection_t*, std::uint32_t);
    using Flush = int (*)(xcb_connection_t*);
    static constexpr std::uint32_t kOverrideRedirect = 512, kX = 1, kY = 2;
    Change changeAttributes = nullptr, configure = nullptr;
    Unmap unmap = nullptr;
    Flush flush = nullptr;
    xcb_connection_t* connection = nullptr;

    static XcbCalls get() {
        XcbCalls c;
        if (QGuiApplication::platformName() != QLatin1String("xcb")) return c;
        auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        void* lib = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_NOLOAD);
        if (!x11 || !lib) return c;
        c.changeAttributes = reinterpret_cast<Change>(dlsym(lib, "xcb_change_window_attributes"));
        c.configure = reinterpret_cast<Change>(dlsym(lib, "xcb_configure_window"));
        c.unmap = reinterpret_cast<Unmap>(dlsym(lib, "xcb_unmap_window"));
        c.flush = reinterpret_cast<Flush>(dlsym(lib, "xcb_flush"));
        dlclose(lib);  // still loaded: the platform holds it
        if (c.changeAttributes && c.configure && c.unmap && c.flush)
            c.connection = x11->connection();
        return c;
    }
};
#endif

}  // namespace

Window::Window(const QSize& size, QWidget* parent) : QWidget(parent), screenSize_(size) {
    setBackgroundColor(this, Qt::black);
    // The device's screen does not change size: no resizing and no maximising.
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    setFixedSize(size);
    statusBar_ = new StatusBar(this);
    // Both families type on their on-screen keyboard; the screens leave room
    // for it.
    keyboard_ = new KeyboardPanel(this);
    keyboard_->hide();
    layoutScreen();
}

// Sees the first paint of any widget in the window; the window's frame is on
// screen once that paint pass has been flushed, that is by the time a call queued
// from it runs. Gives up waiting after kFirstFrameWaitMs.
class Window::FrameWatch : public QObject {
public:
    explicit FrameWatch(Window* window) : QObject(window), window_(window) {
        qApp->installEventFilter(this);
        deadline_.setSingleShot(true);
        connect(&deadline_, &QTimer::timeout, window_, [w = window_] { w->runFrameWaits(false); });
        deadline_.start(kFirstFrameWaitMs);
    }
    ~FrameWatch() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && !seen_ && o->isWidgetType() &&
            static_cast<QWidget*>(o)->window() == window_) {
            seen_ = true;
            deadline_.stop();
            QTimer::singleShot(0, window_, [w = window_] { w->runFrameWaits(true); });
        }
        return false;
    }

private:
    Window* window_;
    QTimer deadline_;
    bool seen_ = false;
};

// The top-level view that shows the window scaled down. (Qt's own scale factor
// cannot do it: its painter takes a device pixel ratio below 1 as 1, so every
// view would draw at full size into a backing store sized for the smaller one.)
// The view draws the window through its painter's transform and hands it the
// mouse, keys and focus; the window keeps its own size, coordinates and pixels.
class Window::ScaledHost : public QGraphicsView {
public:
    explicit ScaledHost(Window* window) : window_(window) {
        setScene(new QGraphicsScene(this));
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Edges on whole pixels (views that meet leave no seam between them),
        // pictures and text smoothed.
        setRenderHints(QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
        setBackgroundBrush(Qt::black);
        setWindowTitle(window->windowTitle());
        setWindowIcon(window->windowIcon());
        setWindowFlag(Qt::WindowMaximizeButtonHint, false);
        proxy_ = scene()->addWidget(window);
    }
    // Lets the window go (it outlives its host), then the view.
    void release() {
        proxy_->setWidget(nullptr);
        delete this;
    }
    void fit(qreal scale) {
        scale_ = scale;
        const QSizeF size = window_->size();
        // The proxy learns the window's new fixed size only from a posted
        // layout request; until then it would hold the window to the old one.
        proxy_->setMinimumSize(size);
        proxy_->setMaximumSize(size);
        proxy_->setGeometry(QRectF(QPointF(), size));
        setSceneRect(QRectF(QPointF(), size));
        setTransform(QTransform::fromScale(scale, scale));
        setFixedSize(qRound(size.width() * scale), qRound(size.height() * scale));
    }
    qreal scale() const { return scale_; }

protected:
    void showEvent(QShowEvent* e) override {
        QGraphicsView::showEvent(e);
        window_->followOnScreen();
    }
    void hideEvent(QHideEvent* e) override {
        QGraphicsView::hideEvent(e);
        window_->followOnScreen();
    }
    void changeEvent(QEvent* e) override {
        QGraphicsView::changeEvent(e);
        if (e->type() == QEvent::WindowStateChange) window_->followOnScreen();
    }

private:
    Window* window_;
    QGraphicsProxyWidget* proxy_ = nullptr;
    qreal scale_ = 1;
};

Window::~Window() {
    if (keyboardField_) keyboardField_->removeEventFilter(this);
    qApp->removeEventFilter(this);
    if (host_) {
        ScaledHost* host = std::exchange(host_, nullptr);
        host->release();
    }
}

void Window::withdrawNativeWindow() {
#if QT_CONFIG(xcb)
    const XcbCalls x = XcbCalls::get();
    if (!x.connection) return;
    // Left to the window manager it would be framed and given the focus: it is
    // its own (override-redirect) and far off the screen when Qt maps it, and
    // unmapped next.
    const auto id = std::uint32_t(internalWinId());
    const std::uint32_t bypass = 1;
    const std::int32_t offScreen[] = {-32000, -32000};
    x.changeAttributes(x.connection, id, XcbCalls::kOverrideRedirect, &bypass);
    x.configure(x.connection, id, XcbCalls::kX | XcbCalls::kY, offScreen);
    x.flush(x.connection);
    QTimer::singleShot(0, this, [this] {
        const XcbCalls later = XcbCalls::get();
        if (!host_ || !testAttribute(Qt::WA_WState_Created) || !later.connection) return;
        later.unmap(later.connection, std::uint32_t(internalWinId()));
        later.flush(later.connection);
    });
#endif
}

bool Window::isOnScreen() const {
    const QWidget* top = host_ ? static_cast<const QWidget*>(host_) : this;
    return top->isVisible() && !top->isMinimized();
}

qreal Window::fitScale(const QSize& size, const QSize& available) {
    if (size.isEmpty() || available.isEmpty()) return 1;
    const qreal across = qreal(available.width() - kFrameAllowanceWidth) / size.width(),
                down = qreal(available.height() - kFrameAllowanceHeight) / size.height();
    return std::clamp(std::min(across, down), 0.1, 1.0);
}

qreal Window::scale() const { return host_ ? host_->scale() : 1; }

QWidget* Window::topLevel() { return host_ ? static_cast<QWidget*>(host_) : this; }

void Window::fitInto(const QRect& available) {
    fitArea_ = available;
    fitScreen();
}

void Window::fitScreen() {
    if (fitArea_.isEmpty()) return;
    const qreal scale = fitScale(size(), fitArea_.size());
    if (!host_ && scale < 1) {
        // Into the host for good: a turn back to a size that fits shows it at 1.
        const bool shown = isVisible();
        // Moving into the host takes the focus away from what had it (an alert's
        // button, a field being typed into): it gets it back there.
        const QPointer<QWidget> focus =
            isAncestorOf(QApplication::focusWidget()) ? QApplication::focusWidget() : nullptr;
        {
            const QScopedValueRollback<bool> moving(hosting_, true);
            host_ = new ScaledHost(this);
        }
        host_->fit(scale);
        if (shown) {
            host_->show();
            if (QGuiApplication::platformName() != QLatin1String("offscreen")) host_->raise();
            host_->activateWindow();
            if (focus) focus->setFocus(Qt::OtherFocusReason);
        }
        followOnScreen();
        return;
    }
    if (host_) host_->fit(scale);
}

void Window::afterFirstFrame(QObject* context, std::function<void()> fn) {
    if ((painted_ || waitedOut_) && !runningFrameWaits_) {
        QTimer::singleShot(0, context ? context : this, std::move(fn));
        return;
    }
    afterFirstFrame_.push_back({context ? context : this, std::move(fn)});
    if (!painted_ && !waitedOut_ && !frameWatch_) frameWatch_ = new FrameWatch(this);
}

bool Window::event(QEvent* e) {
    // Shown scaled, the window's own top-level stays off the screen; Qt makes it
    // anew (and shows it) when the first web view comes into the window.
    if (e->type() == QEvent::WinIdChange && host_ && testAttribute(Qt::WA_WState_Created))
        withdrawNativeWindow();
    // A paint pass first sizes the backing store, whose new pixels the window's
    // background fill then faults in a page at a time (3 MB on the tablet): sized
    // here as that pass sizes it, they come in at once instead.
    if (e->type() == QEvent::UpdateRequest && isVisible())
        if (QBackingStore* store = backingStore()) {
            if (store->size() != size()) store->resize(size());
            QPaintDevice* device = store->paintDevice();
            if (device && device->devType() == QInternal::Image) {
                auto* pixels = static_cast<QImage*>(device);
                if (pixels->constBits() != storePixels_) {
                    faultInPixels(*pixels);
                    storePixels_ = pixels->constBits();
                }
            }
        }
    return QWidget::event(e);
}

void Window::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Watched from the first showing, so hasPainted() holds whether or not some
    // work waits for the frame.
    if (!painted_ && !waitedOut_ && !frameWatch_) frameWatch_ = new FrameWatch(this);
    followOnScreen();
}

void Window::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    followOnScreen();
}

void Window::followOnScreen() {
    if (hosting_ || isOnScreen() == onScreen_) return;
    onScreen_ = isOnScreen();
    emit onScreenChanged(onScreen_);
}

void Window::runFrameWaits(bool painted) {
    painted_ = painted_ || painted;
    waitedOut_ = !painted_;
    // Waited out, the watch stays to see the frame that comes late: hasPainted()
    // tells what was painted, not what the waits were told.
    if (frameWatch_ && painted_) {
        qApp->removeEventFilter(frameWatch_);
        frameWatch_->deleteLater();  // its deadline may be what called
        frameWatch_ = nullptr;
    }
    if (runningFrameWaits_ || afterFirstFrame_.empty()) return;
    runningFrameWaits_ = true;
    runNextFrameWait();
}

void Window::runNextFrameWait() {
    // One call a turn, from the loop, behind whatever the frame (or the call
    // before) left queued and the timers that are due, the window's next update
    // among them: the waits together take longer than a frame may.
    callNextTurn(this, [this] {
        while (!afterFirstFrame_.empty()) {
            PendingCall c = std::move(afterFirstFrame_.front());
            afterFirstFrame_.pop_front();
            if (!c.context) continue;  // its context went first
            c.fn();
            break;
        }
        if (afterFirstFrame_.empty())
            runningFrameWaits_ = false;
        else
            runNextFrameWait();
    });
}

void afterFirstFrame(QWidget* w, QObject* context, std::function<void()> fn) {
    auto* window = w ? qobject_cast<Window*>(w->window()) : nullptr;
    if (window && window->isVisible() && !window->hasPainted()) {
        window->afterFirstFrame(context, std::move(fn));
        return;
    }
    QTimer::singleShot(0, context ? context : qApp, std::move(fn));
}

QRect Window::coverRect(const QWidget* host) {
    if (const auto* window = qobject_cast<const Window*>(host)) return window->screenRect();
    return host->rect();
}

QRect Window::screenRect() const {
    // A window manager may still make the window larger; the screen stays centred.
    const QPoint origin(std::max(0, (width() - screenSize_.width()) / 2),
                        std::max(0, (height() - screenSize_.height()) / 2));
    return QRect(origin, screenSize_);
}

QRect Window::contentRect() const { return screenRect().adjusted(0, kStatusBarHeight, 0, 0); }

void Window::layoutScreen() {
    const QRect screen = screenRect();
    statusBar_->setGeometry(screen.x(), screen.y(), screen.width(), kStatusBarHeight);
    if (root_ && root_->isViewLoaded() && root_->view()->parentWidget() == this)
        root_->view()->setGeometry(contentRect());
    if (keyboard_)
        keyboard_->setGeometry(screen.x(), screen.bottom() + 1 - keyboardHeight(), screen.width(),
                               keyboardHeight());
}

void Window::setPortrait(bool portrait) {
    if (portrait == isPortrait() || screenSize_ == phoneSize()) return;
    screenSize_ = screenSize_.transposed();
    setFixedSize(screenSize_);
    layoutScreen();
    fitScreen();
    emit orientationChanged(isPortrait());
}

void Window::setRootViewController(ViewController* vc) {
    if (root_ && root_->isViewLoaded()) root_->view()->hide();
    root_ = vc;
    if (!vc) return;
    QWidget* v = vc->view();
    v->setParent(this);
    v->setGeometry(contentRect());
    vc->viewWillAppear(false);
    v->show();
    statusBar_->raise();
    vc->viewDidAppear(false);
}

void Window::makeKeyAndVisible() {
    // Headless, there is no screen to fit and nothing to raise above (and Qt
    // would say so).
    const bool headless = QGuiApplication::platformName() == QLatin1String("offscreen");
    if (!headless && fitArea_.isEmpty())
        if (QScreen* s = screen()) fitInto(s->availableGeometry());
    QWidget* top = topLevel();
    top->show();
    if (!headless) top->raise();
    top->activateWindow();
}

bool Window::isKeyboardShown() const { return keyboard_ && keyboard_->isVisible(); }

int Window::keyboardHeight() const {
    if (screenSize_ == phoneSize()) return kKeyboardHeight;
    return isPortrait() ? kTabletKeyboardHeightPortrait : kTabletKeyboardHeightLandscape;
}

void Window::textFieldEditingChanged(TextField* field, bool editing) {
    textEntryEditingChanged(field, editing);
}

void Window::textEntryEditingChanged(QWidget* field, bool editing) {
    if (!keyboard_) return;
    if (editing) {
        if (keyboardField_ && keyboardField_ != field) keyboardField_->removeEventFilter(this);
        keyboardField_ = field;
        field->installEventFilter(this);
        // A field deleted while it edits takes the keyboard along too.
        connect(field, &QObject::destroyed, keyboard_, &QWidget::hide, Qt::UniqueConnection);
        keyboard_->setTarget(field);
        keyboard_->show();
        keyboard_->raise();
        // The tablet's keyboard goes when a tap lands outside the field and it.
        if (isTablet()) qApp->installEventFilter(this);
    } else if (field == keyboardField_) {
        hideKeyboard();
    }
}

void Window::hideKeyboard() {
    if (keyboardField_) keyboardField_->removeEventFilter(this);
    keyboardField_ = nullptr;
    qApp->removeEventFilter(this);
    if (!keyboard_) return;
    keyboard_->setTarget(nullptr);
    keyboard_->hide();
}

void Window::endEditing() {
    if (auto* field = qobject_cast<TextField*>(keyboardField_))
        field->resignFirstResponder();
    else if (auto* text = qobject_cast<TextView*>(keyboardField_))
        text->resignFirstResponder();
    // Whatever the field did, the keyboard goes.
    if (isKeyboardShown()) hideKeyboard();
}

bool Window::eventFilter(QObject* watched, QEvent* event) {
    // A tap in this window outside the editing field and the keyboard ends the
    // editing; the tap itself goes on to what it landed on.
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() && isKeyboardShown()) {
        auto* hit = static_cast<QWidget*>(watched);
        const auto inside = [hit](const QWidget* w) {
            return w && (w == hit || w->isAncestorOf(hit));
        };
        if (hit->window() == this && !inside(keyboardField_) && !inside(keyboard_)) endEditing();
        return false;
    }
    // A field that goes off screen (its screen was popped) takes the keyboard along.
    if (watched == keyboardField_ &&
        (event->type() == QEvent::Hide || event->type() == QEvent::ParentChange)) {
        if (!keyboardField_->isVisibleTo(this)) hideKeyboard();
    }
    return QWidget::eventFilter(watched, event);
}

void Window::keyPressEvent(QKeyEvent* e) {
    // On the tablet Escape first gives back what the keyboard covers.
    if (e->key() == Qt::Key_Escape && isTablet() && isKeyboardShown()) {
        endEditing();
        return;
    }
    if (e->key() == Qt::Key_Escape && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
        escapeFrontLayer(this, keyboard_, statusBar_))
        return;
    // Delete that the focus did not take goes to the table under the pointer (a
    // hovered row is the one it deletes), whether or not the table has the focus.
    // (What the table does not take comes back here on its way up: it goes on.)
    if ((e->key() == Qt::Key_Delete || e->key() == Qt::Key_Backspace) &&
        e->modifiers() == Qt::NoModifier && !forwardingKey) {
        const QScopedValueRollback<bool> forwarding(forwardingKey, true);
        for (TableView* table : findChildren<TableView*>()) {
            if (!table->isVisible() || !table->underMouse()) continue;
            e->ignore();
            QCoreApplication::sendEvent(table, e);
            if (e->isAccepted()) return;
        }
    }
    if (root_ && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (e->key() == Qt::Key_Escape && root_->handleEscapeKey()) return;
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && root_->handleReturnKey())
            return;
    }
    QWidget::keyPressEvent(e);
}

void Window::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    layoutScreen();
}

void Window::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange) followOnScreen();
}

}  // namespace jl::ui

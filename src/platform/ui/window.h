#pragma once
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <deque>
#include <functional>
#include <vector>

#include "viewcontroller.h"

namespace jl::ui {

class KeyboardPanel;
class StatusBar;
class TextField;

// The application window: 320x480 on the phone, 1024x768 (or 768x1024) on the
// tablet, fixed in size. A 20-point status bar runs along the top and the root
// screen fills the rest (the content area: 320x460 on the phone).
//
// Keys: Escape and Return that no field or control takes go to the root screen
// (a navigation controller pops on Escape and confirms on Return). While a text
// field is being edited, the on-screen keyboard covers the bottom of the screen:
// 216 points on the phone, where the screens leave room for it; on the tablet a
// third to a half of the window, which Escape or a tap outside the field and the
// keyboard gives back (the editing ends).
//
// A screen too small for the window (the portrait tablet on a screen 1024
// pixels high, whose title bar takes some of them) gets it scaled down whole: the
// window is then shown inside a top-level view (topLevel()) that draws it at
// scale() and hands it the input, its own geometry staying the device's.
class Window : public QWidget {
    Q_OBJECT
public:
    explicit Window(const QSize& size, QWidget* parent = nullptr);
    ~Window() override;

    void setRootViewController(ViewController* vc);
    ViewController* rootViewController() const { return root_; }
    // Shows the window, fitted to its screen's available area (see fitInto).
    void makeKeyAndVisible();

    // The window keeps within `available` (a screen's available area, title bar
    // and frame included), now and after every turn: scaled down where it does
    // not fit, at its own size where it does.
    void fitInto(const QRect& available);
    // The scale at which a window of `size` and its frame fit `available` (1 when
    // they fit as they are).
    static qreal fitScale(const QSize& size, const QSize& available);
    // What the window manager takes above and around a window: its title bar
    // and frame.
    static constexpr int kFrameAllowanceHeight = 40;
    static constexpr int kFrameAllowanceWidth = 8;
    // The scale the window is shown at (below 1 where the screen is too small).
    qreal scale() const;
    // The top-level window on the screen: this window, or the view that shows it
    // scaled down.
    QWidget* topLevel();

    // The tablet's aspect is its orientation.
    bool isPortrait() const { return screenSize_.height() > screenSize_.width(); }
    // Turns the tablet: swaps its width and height (the phone stays portrait).
    void setPortrait(bool portrait);

    static QSize phoneSize() { return {320, 480}; }
    static QSize tabletSize(bool portrait = false) {
        return portrait ? QSize(768, 1024) : QSize(1024, 768);
    }
    static constexpr int kStatusBarHeight = 20;
    static constexpr int kKeyboardHeight = 216;
    static constexpr int kTabletKeyboardHeightPortrait = 264;
    static constexpr int kTabletKeyboardHeightLandscape = 352;
    // The on-screen keyboard's height in this window as it is turned now.
    int keyboardHeight() const;

    // The screen's area in window coordinates: the status bar and the content.
    QRect screenRect() const;
    // What a view covering `host` covers: the screen's area when host is the
    // application window, the host's own rectangle otherwise.
    static QRect coverRect(const QWidget* host);
    // Where the root screen goes: the screen's area below the status bar.
    QRect contentRect() const;
    StatusBar* statusBar() const { return statusBar_; }

    // Whether the window has shown its first frame (watched from its first showing).
    bool hasPainted() const { return painted_; }
    // Shown and not minimised: the application is in use. Keyboard focus in
    // another window (another application, a second instance) does not change it.
    bool isOnScreen() const;
    // Runs fn once the window's first frame is on screen (at once, from the main
    // loop, when it already is); dropped when context goes first. Work the first
    // screen does not show waits here, so the user sees that screen sooner. The
    // calls run in their order, one a turn of the main loop, so that the window
    // paints and timers run between them; a call made while they run queues
    // behind them. A window that is not painted within kFirstFrameWaitMs (one the
    // window system does not show yet) holds nothing back any longer.
    void afterFirstFrame(QObject* context, std::function<void()> fn);
    static constexpr int kFirstFrameWaitMs = 1000;

    // The on-screen keyboard (the phone's; none on the tablet) and the field it
    // types into while shown.
    KeyboardPanel* keyboardPanel() const { return keyboard_; }
    bool isKeyboardShown() const;
    // Called by text fields and text views as their editing begins and ends.
    void textEntryEditingChanged(QWidget* entry, bool editing);
    void textFieldEditingChanged(TextField* field, bool editing);

signals:
    // isOnScreen() changed: the window was shown or restored (true), minimised
    // or hidden (false).
    void onScreenChanged(bool onScreen);
    void orientationChanged(bool portrait);

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutScreen();
    void hideKeyboard();
    void followOnScreen();
    void fitScreen();
    void withdrawNativeWindow();
    bool isTablet() const { return screenSize_ != phoneSize(); }
    // Ends the editing of the field the keyboard types into (and so the keyboard).
    void endEditing();

    QPointer<ViewController> root_;
    QSize screenSize_;
    StatusBar* statusBar_ = nullptr;
    KeyboardPanel* keyboard_ = nullptr;
    QPointer<QWidget> keyboardField_;

    class ScaledHost;
    ScaledHost* host_ = nullptr;
    QRect fitArea_;         // where the window keeps; empty: anywhere
    bool hosting_ = false;  // being moved into its host

    class FrameWatch;
    struct PendingCall {
        QPointer<QObject> context;
        std::function<void()> fn;
    };
    void runFrameWaits(bool painted);
    void runNextFrameWait();
    bool painted_ = false;
    bool onScreen_ = false;
    bool waitedOut_ = false;
    bool runningFrameWaits_ = false;
    FrameWatch* frameWatch_ = nullptr;
    const uchar* storePixels_ = nullptr;  // the backing store's pixels last faulted in
    std::deque<PendingCall> afterFirstFrame_;
};

// Runs fn once w's window has shown its first frame: through the window's
// afterFirstFrame() while the window is shown and not yet painted, otherwise from
// the main loop as soon as it turns (so a widget outside a window, as in tests,
// does not wait for a paint that may never come).
void afterFirstFrame(QWidget* w, QObject* context, std::function<void()> fn);

}  // namespace jl::ui

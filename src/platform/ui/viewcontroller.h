#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "orientation.h"

namespace jl::ui {

class NavigationController;
class Window;

// An item of a navigation bar or toolbar: a title (plain, bordered or the system
// Done style), a custom view (a spinner, a segmented control), or a flexible or
// fixed space; target-action on a press.
class BarButtonItem : public QObject {
    Q_OBJECT
public:
    enum class Style { Plain, Bordered, Done };
    enum class Kind { Title, Custom, FlexibleSpace, FixedSpace };

    BarButtonItem(const QString& title, Style style, std::function<void()> action,
                  QObject* parent = nullptr);
    // A custom view; the item takes ownership of it.
    explicit BarButtonItem(QWidget* customView, QObject* parent = nullptr);
    static BarButtonItem* systemDone(std::function<void()> action, QObject* parent = nullptr);
    static BarButtonItem* flexibleSpace(QObject* parent = nullptr);
    static BarButtonItem* fixedSpace(int width, QObject* parent = nullptr);
    // A spinning activity indicator as the item's view.
    static BarButtonItem* spinner(QObject* parent = nullptr);

    ~BarButtonItem() override;

    Kind kind() const { return kind_; }
    Style style() const { return style_; }
    QString title() const { return title_; }
    void setTitle(const QString& t);
    QWidget* customView() const { return customView_; }
    // Fixed spaces: their width; custom views: the width the bar gives them
    // (0: the view's own width).
    int width() const { return width_; }
    void setWidth(int w) {
        width_ = w;
        emit changed();
    }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on);
    void trigger();  // what a press does
    // The screen's confirming action: the Return key presses it (the system Done
    // item always is one).
    void setConfirmsOnReturn(bool on) { confirmsOnReturn_ = on; }
    bool confirmsOnReturn() const { return confirmsOnReturn_ || style_ == Style::Done; }
    // The screen's way back where it has no navigation bar (a toolbar's Back):
    // the Escape key presses it.
    void setCancelsOnEscape(bool on) { cancelsOnEscape_ = on; }
    bool cancelsOnEscape() const { return cancelsOnEscape_; }

signals:
    void changed();

private:
    Kind kind_ = Kind::Title;
    Style style_ = Style::Plain;
    QString title_;
    QPointer<QWidget> customView_;
    int width_ = 0;
    bool enabled_ = true;
    bool confirmsOnReturn_ = false;
    bool cancelsOnEscape_ = false;
    std::function<void()> action_;
};

// What a screen shows in the navigation bar while it is on top.
struct NavigationItem {
    QString title;
    QPointer<QWidget> titleView;       // replaces the title when set
    QPointer<BarButtonItem> leftItem;  // replaces the back button when set
    QPointer<BarButtonItem> rightItem;
    QString backTitle;  // what the next screen's back button says
    bool hidesBackButton = false;
};

// One screen: owns its view, made on first use by loadView() and viewDidLoad().
class ViewController : public QObject {
    Q_OBJECT
public:
    explicit ViewController(QObject* parent = nullptr);
    ~ViewController() override;

    QWidget* view();
    bool isViewLoaded() const { return view_ != nullptr; }

    QString title() const { return navigationItem_.title; }
    void setTitle(const QString& title);
    NavigationItem& navigationItem() { return navigationItem_; }
    // Tells the navigation bar that the navigation item changed.
    void navigationItemChanged();

    NavigationController* navigationController() const;
    ViewController* parentViewController() const { return parentController_; }
    void setParentViewController(ViewController* p) { parentController_ = p; }

    // Modal presentation: phones cover the window; a form sheet on the tablet is a
    // centred 540x620 panel.
    enum class ModalStyle { FullScreen, FormSheet };
    void setModalPresentationStyle(ModalStyle s) { modalStyle_ = s; }
    ModalStyle modalPresentationStyle() const { return modalStyle_; }
    void presentModalViewController(ViewController* vc, bool animated);
    // Dismisses the screen this one presents, or this one when it was presented.
    void dismissModalViewControllerAnimated(bool animated);
    ViewController* modalViewController() const { return modal_; }

    // The size a screen has when it is first made (320x416 under a phone bar).
    QSize preferredSize() const { return preferredSize_; }
    void setPreferredSize(const QSize& s) { preferredSize_ = s; }

    // Life cycle, called by containers.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) {}
    virtual void viewDidAppear(bool animated) {}
    virtual void viewWillDisappear(bool animated) {}
    virtual void viewDidDisappear(bool animated) {}

    // Rotation (tablet): the window offers its orientation to its root screen,
    // which passes it on to the screens it holds; a screen lays itself out for it
    // here and answers whether it turns with the device (by default only upright).
    virtual bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation o) {
        return o == InterfaceOrientation::Portrait;
    }

    // Escape and Return that nothing on the screen took. Answer whether the screen
    // acted; by default a screen passes them to the screen it presents.
    // Containers pass them to their screen on top and act themselves (a
    // navigation controller goes back on Escape and presses the top screen's
    // confirming bar item on Return).
    virtual bool handleEscapeKey();
    virtual bool handleReturnKey();

    void setView(QWidget* v);
    void setNavigationControllerRef(NavigationController* nav);

private:
    QPointer<QWidget> view_;
    NavigationItem navigationItem_;
    QPointer<QObject> nav_;  // the NavigationController holding this screen
    QPointer<ViewController> parentController_;
    QPointer<ViewController> modal_;
    QPointer<ViewController> presenter_;
    QPointer<QWidget> modalHost_;
    ModalStyle modalStyle_ = ModalStyle::FullScreen;
    QSize preferredSize_{320, 416};
};

}  // namespace jl::ui

#pragma once
#include <QList>
#include <QPointer>
#include <QPushButton>

#include "view.h"
#include "viewcontroller.h"

namespace jl::ui {

// The bar at the top of a navigation controller: tinted, with the top screen's
// title (or title view), a back button or left item, and a right item.
class NavigationBar : public QWidget {
    Q_OBJECT
public:
    explicit NavigationBar(QWidget* parent = nullptr);
    void setTint(const QColor& c);
    QColor tint() const { return tint_; }

    // What the bar shows now (tests read these).
    QString titleText() const;
    QPushButton* backButton() const { return back_; }
    QWidget* leftView() const { return left_; }
    QWidget* rightView() const { return right_; }

    void show(const NavigationItem& item, const QString& backTitle, bool showBack,
              std::function<void()> onBack);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    QWidget* makeItemView(BarButtonItem* item);
    void layoutItems();
    QColor tint_;
    Label* title_;
    QPointer<QWidget> titleView_;
    QPointer<QPushButton> back_;
    QPointer<QWidget> left_;
    QPointer<QWidget> right_;
};

class NavigationController;

// Told of every push and pop of a navigation controller.
class NavigationControllerDelegate {
public:
    virtual ~NavigationControllerDelegate() = default;
    // Before the screen that is about to be on top is shown (the old one still
    // shows).
    virtual void navigationControllerWillShowViewController(NavigationController*,
                                                            ViewController* shown, bool animated) {}
};

// A stack of screens under a navigation bar.
class NavigationController : public ViewController {
    Q_OBJECT
public:
    explicit NavigationController(ViewController* root, QObject* parent = nullptr);

    void pushViewController(ViewController* vc, bool animated);
    virtual ViewController* popViewControllerAnimated(bool animated);
    void popToRootViewControllerAnimated(bool animated);
    void setViewControllers(const QList<ViewController*>& stack, bool animated);

    ViewController* topViewController() const;
    ViewController* visibleViewController() const;
    QList<ViewController*> viewControllers() const;

    NavigationBar* navigationBar() const { return bar_; }
    void setNavigationBarHidden(bool hidden, bool animated = false);
    bool isNavigationBarHidden() const { return barHidden_; }
    void setBarTint(const QColor& c);

    void updateBar();

    void setDelegate(NavigationControllerDelegate* d) { delegate_ = d; }
    NavigationControllerDelegate* delegate() const { return delegate_; }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    bool handleEscapeKey() override;
    bool handleReturnKey() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutContent();
    // `forward`: the new screen comes in from the right (a push), else from the left.
    void transition(ViewController* from, ViewController* to, bool animated,
                    const QList<ViewController*>& removed, bool forward);

    QList<QPointer<ViewController>> stack_;
    NavigationBar* bar_ = nullptr;
    bool loadingTop_ = false;  // the top screen's view is being made: the bar waits
    QWidget* content_ = nullptr;
    bool barHidden_ = false;
    NavigationControllerDelegate* delegate_ = nullptr;
};

}  // namespace jl::ui

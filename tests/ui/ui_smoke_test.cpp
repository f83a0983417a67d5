/*
 * Checks the basic behaviour of the UI layer that screens rely on: window and bar layout, push and
 * pop, alerts, modal screens and images by name. Each window test builds a Window, and those with
 * screens give it a navigation controller as root and make it visible before checking anything.
 * Most results are read straight after the call, without running an event loop, so the tests also
 * require that animated pushes and dismissals have taken effect by the time they return.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "platform/foundation/device.h"
#include "platform/ui/alertview.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/window.h"

using namespace jl::ui;

namespace {

// Writes its title and the life cycle step to a log that the test owns. Two screens share one log,
// which is how the order of calls between them can be compared. The log must outlive the screens,
// so the test declares it before the window.
class RecordingScreen : public ViewController {
public:
    explicit RecordingScreen(const QString& name, std::vector<QString>* log) : log_(log) {
        setTitle(name);
    }
    void viewWillAppear(bool) override { log_->push_back(title() + ".willAppear"); }
    void viewDidAppear(bool) override { log_->push_back(title() + ".didAppear"); }
    void viewWillDisappear(bool) override { log_->push_back(title() + ".willDisappear"); }
    void viewDidDisappear(bool) override { log_->push_back(title() + ".didDisappear"); }

private:
    std::vector<QString>* log_;
};

}  // namespace

TEST(UiSmoke, BothFamiliesOpenWithTintedBar) {
    for (QSize size : {Window::phoneSize(), Window::tabletSize()}) {
        Window window(size);
        auto* nav = new NavigationController(new ViewController, &window);
        nav->topViewController()->setTitle("Root");
        window.setRootViewController(nav);
        window.makeKeyAndVisible();
        EXPECT_EQ(window.size(), size);
        // The status bar takes the top 20 points; the screen fills the rest.
        EXPECT_EQ(nav->view()->geometry(), QRect(0, 20, size.width(), size.height() - 20));
        EXPECT_EQ(nav->navigationBar()->titleText(), "Root");
        const QImage shot = window.grab().toImage();
        // The point lies 20 down for the status bar and 30 more into the navigation bar. The
        // limits on red and blue accept any clearly blue tint instead of one exact colour, and the
        // point at 200 is below the bar, on the white screen.
        const QColor bar = shot.pixelColor(3, 20 + 30);
        EXPECT_LT(bar.red(), 80) << "bar not drawn in its tint";
        EXPECT_GT(bar.blue(), 150) << "bar not drawn in its tint";
        EXPECT_EQ(shot.pixelColor(3, 200), QColor(Qt::white));
    }
}

TEST(UiSmoke, PushAndPopRunTheLifeCycleAndBackButton) {
    std::vector<QString> log;
    Window window(Window::phoneSize());
    auto* root = new RecordingScreen("Root", &log);
    auto* nav = new NavigationController(root, &window);
    window.setRootViewController(nav);
    window.makeKeyAndVisible();
    // Drops what Root logged while the window was being shown, leaving just the calls made by the
    // push.
    log.clear();

    // A QPointer turns null when its object is deleted, so the last check can ask about the screen
    // without touching freed memory.
    QPointer<ViewController> detail = new RecordingScreen("Detail", &log);
    nav->pushViewController(detail, true);
    EXPECT_EQ(nav->topViewController(), detail.data());
    EXPECT_EQ(log, (std::vector<QString>{"Root.willDisappear", "Detail.willAppear",
                                         "Root.didDisappear", "Detail.didAppear"}));
    ASSERT_NE(nav->navigationBar()->backButton(), nullptr);
    EXPECT_EQ(nav->navigationBar()->backButton()->text(), "Root");
    EXPECT_TRUE(detail->view()->isVisible());

    log.clear();
    QTest::mouseClick(nav->navigationBar()->backButton(), Qt::LeftButton);
    EXPECT_EQ(nav->topViewController(), root);
    EXPECT_EQ(log, (std::vector<QString>{"Detail.willDisappear", "Root.willAppear",
                                         "Detail.didDisappear", "Root.didAppear"}));
    EXPECT_EQ(nav->navigationBar()->backButton(), nullptr);
    // Deletions put off with deleteLater need an event loop or this explicit call; without it a
    // popped screen waiting for one would still exist at the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(detail.isNull()) << "a popped screen is released";
}

TEST(UiSmoke, AlertButtonReachesDelegateWithIndexAndTitle) {
    struct Delegate : AlertViewDelegate {
        // Starts at -1 because 0 is a real button index, so an uncalled delegate cannot pass for a
        // pressed Cancel.
        int index = -1;
        QString title;
        void alertViewClickedButtonAtIndex(AlertView* a, int i) override {
            index = i;
            title = a->buttonTitleAtIndex(i);
        }
    } delegate;
    Window window(Window::phoneSize());
    window.makeKeyAndVisible();
    auto* alert = new AlertView("", "Track this flight?", "Cancel", {"View"});
    alert->setDelegate(&delegate);
    alert->show();  // returns at once
    ASSERT_EQ(AlertView::visibleAlerts().size(), 1);
    EXPECT_EQ(AlertView::visibleAlerts().first()->message(), "Track this flight?");
    AlertView::visibleAlerts().first()->press("View");
    // Cancel takes index 0, so the first of the other buttons is 1.
    EXPECT_EQ(delegate.index, 1);
    EXPECT_EQ(delegate.title, "View");
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
}

TEST(UiSmoke, ModalPresentationCoversTheWindowAndDismisses) {
    Window window(Window::phoneSize());
    auto* nav = new NavigationController(new ViewController, &window);
    window.setRootViewController(nav);
    window.makeKeyAndVisible();
    auto* modal = new ViewController;
    nav->topViewController()->presentModalViewController(modal, true);
    EXPECT_EQ(nav->topViewController()->modalViewController(), modal);
    EXPECT_TRUE(modal->view()->isVisible());
    // Below the status bar, over the rest of the window.
    EXPECT_EQ(modal->view()->mapTo(&window, QPoint(0, 0)), QPoint(0, 20));
    // 460 high plus the 20 left to the status bar gives a window height of 480.
    EXPECT_EQ(modal->view()->size(), QSize(320, 460));
    // The modal screen dismisses itself and is still read two lines later, so dismissing must not
    // delete it at once.
    modal->dismissModalViewControllerAnimated(true);
    EXPECT_EQ(nav->topViewController()->modalViewController(), nullptr);
    EXPECT_FALSE(modal->view()->isVisible());
}

#include "platform/ui/image.h"

TEST(UiSmoke, ImagesByTheirPngNames) {
    // Without a size the image comes in its own, here 50x30; with one it comes in the size asked
    // for. An unknown name gives a null pixmap, which callers can test for.
    const QPixmap badge = imageNamed("fbg.png");
    ASSERT_FALSE(badge.isNull());
    EXPECT_EQ(badge.size(), QSize(50, 30));
    EXPECT_EQ(imageNamed("clock.png", QSize(64, 64)).size(), QSize(64, 64));
    EXPECT_TRUE(imageNamed("no-such-image.png").isNull());
}

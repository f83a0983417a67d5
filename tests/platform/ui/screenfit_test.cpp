// The window on a screen too small for it: shown whole, scaled down, and drawn
// whole at that scale; on a screen it fits, the window itself at its own size.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QTest>
#include <QWindow>
#include <QtMath>

#include <memory>

#include "platform/foundation/runloop.h"
#include "platform/system/webmodule.h"
#include "platform/ui/alertview.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"

using namespace jl::ui;

namespace {

// The area a window with its title bar and frame may take on a screen of
// `screen` pixels (a screen without panels: all of it).
QRect screenArea(int width, int height) { return QRect(0, 0, width, height); }

// How the window manager sees the window: the top-level's size.
QSize shownSize(Window& window) { return window.topLevel()->size(); }

bool fits(const QSize& shown, const QRect& available) {
    return shown.width() + Window::kFrameAllowanceWidth <= available.width() &&
           shown.height() + Window::kFrameAllowanceHeight <= available.height();
}

}  // namespace

TEST(ScreenFit, TheScaleFitsTheWindowAndItsFrameAndNeverGrowsIt) {
    struct Case {
        const char* what;
        QSize window;
        QSize available;
        double scale;
    };
    const Case cases[] = {
        {"portrait tablet, 1024 pixels high", {768, 1024}, {1280, 1024}, (1024.0 - 40) / 1024},
        {"landscape tablet there", {1024, 768}, {1280, 1024}, 1.0},
        {"portrait tablet under a panel", {768, 1024}, {1920, 1053}, (1053.0 - 40) / 1024},
        {"portrait tablet, 1200 pixels high", {768, 1024}, {1920, 1200}, 1.0},
        {"landscape tablet, 1024 pixels wide", {1024, 768}, {1024, 1000}, (1024.0 - 8) / 1024},
        {"phone, 768 pixels high", {320, 480}, {1366, 768}, 1.0},
        {"exactly room for the frame", {768, 1024}, {776, 1064}, 1.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(Window::fitScale(c.window, c.available), c.scale) << c.what;
}

TEST(ScreenFit, AWindowTooLargeForItsScreenIsShownScaledDownAndFollowsItsTurns) {
    struct Case {
        const char* what;
        QSize size;
        QRect available;
        bool scaled;
    };
    const Case cases[] = {
        {"portrait tablet on 1280x1024", Window::tabletSize(true), screenArea(1280, 1024), true},
        {"landscape tablet on 1280x1024", Window::tabletSize(false), screenArea(1280, 1024), false},
        {"portrait tablet on 1600x1280", Window::tabletSize(true), screenArea(1600, 1280), false},
        {"phone on 1366x768", Window::phoneSize(), screenArea(1366, 768), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Window window(c.size);
        window.fitInto(c.available);
        window.makeKeyAndVisible();
        EXPECT_EQ(window.size(), c.size) << "the window keeps the device's size";
        EXPECT_TRUE(fits(shownSize(window), c.available)) << shownSize(window).height();
        EXPECT_EQ(window.topLevel() != &window, c.scaled);
        EXPECT_EQ(window.scale() < 1, c.scaled);
        EXPECT_TRUE(window.topLevel()->isVisible());
        EXPECT_TRUE(window.isOnScreen());
        if (!c.scaled) {
            EXPECT_EQ(shownSize(window), c.size) << "today's window, unscaled";
        }

        // A turn keeps it within the screen, scaled or not as the new aspect needs.
        if (c.size == Window::phoneSize()) continue;
        window.setPortrait(!window.isPortrait());
        EXPECT_EQ(window.size(), c.size.transposed());
        EXPECT_TRUE(fits(shownSize(window), c.available)) << shownSize(window).height();
        EXPECT_TRUE(window.topLevel()->isVisible());
        EXPECT_TRUE(window.isOnScreen());
        if (window.scale() == 1) {
            EXPECT_EQ(shownSize(window), window.size());
        }
    }
}

TEST(ScreenFit, TheScaledWindowIsDrawnWholeAndTakesClicksWhereTheyShow) {
    // 0.75: the height left for the window is three quarters of its own.
    const QRect available = screenArea(1280, 1024 * 3 / 4 + Window::kFrameAllowanceHeight);
    Window window(Window::tabletSize(true));
    auto* root = new ViewController;
    window.setRootViewController(root);
    setBackgroundColor(root->view(), Qt::red);
    window.fitInto(available);
    window.makeKeyAndVisible();
    QApplication::setActiveWindow(window.topLevel());
    ASSERT_DOUBLE_EQ(window.scale(), 0.75);
    ASSERT_EQ(shownSize(window), QSize(576, 768));

    // Every pixel below the (scaled) status bar is the root screen's: nothing
    // is left undrawn or drawn at full size and cut. So after a turn too (to
    // landscape, which fits there at its own size).
    const auto redBelowStatusBar = [&window](const char* when) {
        SCOPED_TRACE(when);
        const QImage shown = window.topLevel()->grab().toImage();
        ASSERT_EQ(shown.size(), window.size() * window.scale());
        const int below = qCeil(Window::kStatusBarHeight * window.scale()) + 1;
        int notRed = 0;
        for (int y = below; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (shown.pixelColor(x, y) != QColor(Qt::red)) ++notRed;
        EXPECT_EQ(notRed, 0);
        // The status bar is drawn too, across the whole width.
        for (int x : {2, shown.width() / 2, shown.width() - 3})
            EXPECT_NE(shown.pixelColor(x, 5), QColor(Qt::red)) << x;
    };
    redBelowStatusBar("portrait, at 0.75");
    window.setPortrait(false);
    ASSERT_EQ(window.scale(), 1);
    redBelowStatusBar("landscape, at 1");
    window.setPortrait(true);
    ASSERT_DOUBLE_EQ(window.scale(), 0.75);

    // A click where the window shows a view reaches that view.
    auto* button = new QWidget(root->view());
    button->setGeometry(600, 900, 100, 60);
    button->show();
    struct Press : QObject {
        QPoint at{-1, -1};
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::MouseButtonPress)
                at = static_cast<QMouseEvent*>(e)->position().toPoint();
            return false;
        }
    } press;
    button->installEventFilter(&press);
    // Pressed as a person does: on the screen's window, where the view shows.
    QWindow* shownWindow = window.topLevel()->windowHandle();
    ASSERT_NE(shownWindow, nullptr);
    // (The root screen lies below the status bar: its (650, 930) is the window's
    // (650, 950).)
    QTest::mouseClick(shownWindow, Qt::LeftButton, {}, QPoint(650 * 3 / 4, 950 * 3 / 4));
    EXPECT_NEAR(press.at.x(), 50, 2);
    EXPECT_NEAR(press.at.y(), 30, 2);
}

// On a display (the xcb platform: tests/app/screen-fit.sh runs this on an X server
// in memory). The first web view in a scaled window makes Qt rebuild the window's
// own top-level, which Qt then maps: it must not stay on the screen beside the
// view that shows the window.
TEST(ScreenFitOnDisplay, TheWindowsOwnTopLevelStaysOffTheScreenWhenAWebViewComesIn) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X display (tests/app/screen-fit.sh gives it one)";
    if (jl::webEngineRefusesThisUser()) GTEST_SKIP() << "the web engine does not run here";
    Window window(Window::phoneSize());
    auto* root = new ViewController;
    window.setRootViewController(root);
    window.fitInto(screenArea(800, 480));
    window.makeKeyAndVisible();
    ASSERT_NE(window.topLevel(), &window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.topLevel()));

    QString error;
    jl::WebModule* web = jl::webModule(&error);
    ASSERT_NE(web, nullptr) << error.toStdString();
    const std::unique_ptr<jl::WebView> view = web->makeView(root->view(), {});
    view->widget()->setGeometry(0, 0, 320, 200);
    view->widget()->show();
    // Mapped, the window's own top-level would be exposed within a few turns.
    jl::runMainLoopUntil([] { return false; }, 2);
    QWindow* own = window.windowHandle();
    ASSERT_NE(own, nullptr);
    EXPECT_FALSE(own->isExposed());
    EXPECT_TRUE(window.topLevel()->windowHandle()->isExposed());
}

// An alert up when a turn first takes the window into its scaled view keeps the
// keys: Return presses its button there as it did before the turn.
TEST(ScreenFit, AnAlertUpWhenTheWindowIsFirstScaledKeepsTheKeys) {
    Window window(Window::tabletSize(false));
    window.setRootViewController(new ViewController);
    window.fitInto(screenArea(1280, 1024));
    window.makeKeyAndVisible();
    QApplication::setActiveWindow(window.topLevel());
    ASSERT_EQ(window.topLevel(), &window) << "landscape fits unscaled";

    auto* alert = new AlertView("Title", "Message", "OK");
    int pressed = -1;
    alert->setCallback([&](AlertView*, int index, const QString&) { pressed = index; });
    alert->show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(alert->isVisible());

    window.setPortrait(true);
    ASSERT_LT(window.scale(), 1);
    QApplication::setActiveWindow(window.topLevel());
    QCoreApplication::processEvents();
    // Pressed as a person does: on the screen's window, which is now the view's.
    QTest::keyClick(window.topLevel()->windowHandle(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(pressed, 0);
    AlertView::dismissAll();
}

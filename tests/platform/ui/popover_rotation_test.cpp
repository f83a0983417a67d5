/*
 * Drives real popovers, window turns and navigation changes through Qt widgets and checks what the
 * owner, the delegates and the pixels show for it. Small controllers and delegates count or list
 * the callbacks they get, and the tests compare those records with the state of the window after
 * each step. Clicks are synthetic Qt events, so presses travel through the widgets under them. The
 * last test needs no window: it paints popover frames into images and compares them. Several
 * objects hold plain pointers to one another, so the order of declaration and the detaching at the
 * end of a test matter.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QTest>

#include "platform/foundation/runloop.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/pendingtransition.h"
#include "platform/ui/popover.h"
#include "platform/ui/rotation.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/transitions.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"

using namespace jl;
using namespace jl::ui;

namespace {

class Content : public ViewController {
public:
    // Counts rather than flags, so a callback that came twice for one showing would fail the
    // comparison with 1.
    int appeared = 0, disappeared = 0;
    void viewWillAppear(bool) override { ++appeared; }
    void viewDidDisappear(bool) override { ++disappeared; }
};

class Listener : public PopoverControllerDelegate {
public:
    int dismissed = 0;
    void popoverControllerDidDismissPopover(PopoverController*) override { ++dismissed; }
};

class Root : public ViewController {
public:
    // Accepts every orientation, so the list is the plain order in which the turns were offered,
    // with no refusals mixed in.
    QList<InterfaceOrientation> offered;
    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation o) override {
        offered << o;
        return true;
    }
};

TEST(Popover, OnlyAUserDismissalIsReported) {
    Window window(Window::tabletSize());
    window.show();
    // Locals are destroyed in reverse order: the popover controller goes before the listener and
    // the content it was given, and the window goes last.
    Content content;
    Listener listener;
    PopoverController pop(&content);
    pop.setDelegate(&listener);
    pop.setPopoverContentSize(QSize(320, 450));
    pop.presentPopoverFromRect(QRect(320, 535, 1, 1), &window, PopoverArrowDirectionLeft, true);
    ASSERT_TRUE(pop.isPopoverVisible());
    EXPECT_EQ(content.appeared, 1);
    EXPECT_EQ(content.view()->size(), QSize(320, 450));
    EXPECT_EQ(pop.arrowDirection(), PopoverArrowDirectionLeft);
    // A left arrow sits on the panel's left side and points at the anchor, so the panel has to lie
    // to the right of x 320.
    EXPECT_GT(pop.panelFrame().left(), 320);
    EXPECT_TRUE(window.rect().contains(pop.panelFrame()));

    // A tap inside the content keeps it; one outside closes it and is reported.
    QTest::mouseClick(content.view(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(pop.isPopoverVisible());
    // childAt gives the deepest child at a point, or null where there is none. The click is sent
    // straight to that widget, so its position has to be mapped from the window's coordinates into
    // the widget's own.
    QWidget* outside = window.childAt(QPoint(900, 700));
    ASSERT_NE(outside, nullptr);
    QTest::mouseClick(outside, Qt::LeftButton, {}, outside->mapFrom(&window, QPoint(900, 700)));
    EXPECT_FALSE(pop.isPopoverVisible());
    EXPECT_EQ(listener.dismissed, 1);
    EXPECT_EQ(content.disappeared, 1);

    // The owner closing it is not reported.
    pop.presentPopoverFromRect(QRect(35, 44, 100, 10), &window, PopoverArrowDirectionUp, false);
    EXPECT_EQ(pop.arrowDirection(), PopoverArrowDirectionUp);
    // The anchor starts at y 44 and is 10 high, so it covers 44 to 53 and a panel hanging below it
    // starts at 54 or lower.
    EXPECT_GE(pop.panelFrame().top(), 54);
    pop.dismissPopoverAnimated(false);
    // Still the 1 from the tap outside; a report of this dismissal would make it 2.
    EXPECT_EQ(listener.dismissed, 1);
    EXPECT_TRUE(PopoverController::visiblePopovers().isEmpty());
    // The content keeps its view for another showing.
    EXPECT_EQ(content.view()->parentWidget(), nullptr);
}

TEST(Popover, PointsAtABarItemAndFollowsTheWindow) {
    Window window(Window::tabletSize(true));
    window.show();
    auto* bar = new Toolbar(QRect(20, 20, 726, 44), &window);
    auto* item = new BarButtonItem(QStringLiteral("Search"), BarButtonItem::Style::Bordered, [] {});
    bar->setItems({item, BarButtonItem::flexibleSpace()});
    bar->show();
    Content content;
    PopoverController pop(&content);
    pop.setPopoverContentSize(QSize(320, 640));
    pop.presentPopoverFromBarButtonItem(item, PopoverArrowDirectionUp, true);
    ASSERT_TRUE(pop.isPopoverVisible());
    // The button is a descendant of the window, not of the popover's coordinate space, so its
    // corner is mapped to the window before it is compared with the anchor.
    const QRect button(bar->viewForItem(item)->mapTo(&window, QPoint(0, 0)),
                       bar->viewForItem(item)->size());
    EXPECT_EQ(pop.anchorRect(), button);
    EXPECT_EQ(pop.arrowDirection(), PopoverArrowDirectionUp);
    EXPECT_GT(pop.panelFrame().top(), button.top());
}

TEST(Rotation, TheWindowOffersEachTurnToItsRoot) {
    Window window(Window::tabletSize());
    Root root;
    window.setRootViewController(&root);
    window.show();
    installRotateCommand(&window);
    // One offer has already been made before the first turn: the landscape orientation the window
    // starts in. It is the first entry of the longer list below.
    ASSERT_EQ(root.offered, QList<InterfaceOrientation>{InterfaceOrientation::LandscapeLeft});
    rotate(&window);
    rotate(&window);
    rotate(&window);
    rotate(&window);
    // Four turns make a full circle, one offer each: the starting entry plus four gives five, and
    // the last equals the first. That is why the window has its landscape size again afterwards.
    EXPECT_EQ(root.offered,
              (QList<InterfaceOrientation>{
                  InterfaceOrientation::LandscapeLeft, InterfaceOrientation::PortraitUpsideDown,
                  InterfaceOrientation::LandscapeRight, InterfaceOrientation::Portrait,
                  InterfaceOrientation::LandscapeLeft}));
    EXPECT_EQ(window.size(), Window::tabletSize(false));
    setInterfaceOrientation(&window, InterfaceOrientation::Portrait);
    EXPECT_EQ(window.size(), Window::tabletSize(true));
    EXPECT_EQ(interfaceOrientation(&window), InterfaceOrientation::Portrait);
    // The root is declared after the window and so is destroyed before it; detaching it keeps the
    // window from holding a pointer to a controller that is gone.
    window.setRootViewController(nullptr);
}

// The will-show delegate hears every push and pop before the change shows; a
// transition begun there covers the change that follows.
TEST(NavigationDelegate, WillShowComesFirstAndATransitionBegunThereCoversTheChange) {
    struct Delegate : NavigationControllerDelegate {
        QList<ViewController*> shown;
        QList<bool> topVisible;  // whether the new screen already showed when told
        void navigationControllerWillShowViewController(NavigationController*, ViewController* vc,
                                                        bool) override {
            shown << vc;
            // isViewLoaded is asked first, so the check itself does not call view() on a
            // controller whose view is not there yet.
            topVisible << (vc->isViewLoaded() && vc->view()->isVisible());
            beginTransition(nav->view(), 0.75, ViewAnimationTransition::CurlUp);
        }
        NavigationController* nav = nullptr;
    } delegate;
    Window window(Window::tabletSize());
    auto* first = new ViewController;
    auto* nav = new NavigationController(first, &window);
    // The callback uses this pointer to begin its transition, so it must be set before the
    // delegate is installed.
    delegate.nav = nav;
    window.setRootViewController(nav);
    window.show();
    // Installed after the first screen is up, so the lists hold just the push and the pop.
    nav->setDelegate(&delegate);
    auto* second = new ViewController;
    nav->pushViewController(second, false);
    nav->popViewControllerAnimated(false);
    EXPECT_EQ(delegate.shown, (QList<ViewController*>{second, first}));
    // The pushed screen has not been shown yet, and the first one, though shown earlier, is
    // covered by the second when the pop is announced.
    EXPECT_EQ(delegate.topVisible, (QList<bool>{false, false}));
    QCoreApplication::processEvents();
    // Counts visible overlays, not existing ones: an ended overlay that is hidden but not yet
    // deleted must not count.
    int playing = 0;
    for (auto* o : nav->view()->findChildren<TransitionOverlay*>())
        if (o->isVisible()) ++playing;
    EXPECT_EQ(playing, 1) << "the second transition ends the first";
    nav->setDelegate(nullptr);
    window.setRootViewController(nullptr);
}

// A popover's frame drawn rectangle by rectangle of its paint region has the
// pixels of the frame drawn once with that region as the clip, over a background
// that differs from pixel to pixel (the outline is translucent): the panel's ring
// around its content, the whole panel, and regions that cut through the corners
// and the arrow, for every arrow direction.
TEST(Popover, TheFrameDrawnByRectanglesIsTheFrameDrawnAtOnce) {
    struct Case {
        QSize size;
        PopoverArrowDirection arrow;
        int arrowAt;
    };
    const Case cases[] = {{{336, 446}, PopoverArrowDirectionUp, 120},
                          {{336, 209}, PopoverArrowDirectionDown, 301},
                          {{231, 300}, PopoverArrowDirectionLeft, 24},
                          {{250, 181}, PopoverArrowDirectionRight, 97}};
    for (const Case& c : cases) {
        const QRect whole(QPoint(0, 0), c.size);
        const QRect inner = whole.adjusted(22, 22, -22, -22);
        // The last region joins a corner block, a vertical and a horizontal band around arrowAt,
        // and the opposite corner, so one band meets the arrow whichever side it is on. In the
        // second case the horizontal band starts at 301 - 15 = 286, below the panel's 209, and the
        // vertical band does the work.
        const QRegion regions[] = {
            QRegion(whole) - QRegion(inner),
            QRegion(whole),
            QRegion(0, 0, 40, 30) + QRegion(c.arrowAt - 20, 0, 41, c.size.height()) +
                QRegion(whole.width() - 37, whole.height() - 19, 37, 19) +
                QRegion(0, c.arrowAt - 15, whole.width(), 31),
        };
        // Ten pixels larger each way, with the painter moved by 5, leaves a margin of 5 on every
        // side where painting outside the frame would show.
        QImage background(c.size + QSize(10, 10), QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < background.height(); ++y)
            for (int x = 0; x < background.width(); ++x)
                background.setPixel(x, y, qRgb((x * 7) % 256, (y * 5) % 256, (x * y) % 256));
        for (const QRegion& region : regions) {
            SCOPED_TRACE(testing::Message()
                         << c.size.width() << "x" << c.size.height() << " arrow " << int(c.arrow)
                         << ", " << region.rectCount() << " rectangles");
            const auto drawn = [&](bool byRectangles) {
                QImage out = background;
                QPainter p(&out);
                p.translate(5, 5);
                if (byRectangles) {
                    paintPopoverFrame(p, c.size, c.arrow, c.arrowAt, region);
                } else {
                    // Set after the translation, so the clip is in the frame's coordinates. The
                    // whole frame is then passed as the region, which leaves the clip alone to
                    // limit the drawing.
                    p.setClipRegion(region);
                    paintPopoverFrame(p, c.size, c.arrow, c.arrowAt, QRegion(whole));
                }
                return out;
            };
            const QImage once = drawn(false);
            // Without this, two drawings that painted nothing would pass as equal.
            EXPECT_NE(once, background);
            EXPECT_TRUE(drawn(true) == once);
        }
    }
}

}  // namespace

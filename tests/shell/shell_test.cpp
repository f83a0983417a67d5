/*
 * Drives the tablet shell's two navigation panes through turns, pushes, pops, popovers and key
 * presses, and checks the frames, stacks and stored maps that result. openShell() has to come
 * first, since left(), right(), form() and the shell pointer reach into the shell it opens. turn()
 * changes the orientation, and settle() is called before reading results that follow a load, a
 * dismissal or a key press. Where the detail screen is involved, the tests also set the shared
 * state and the device profile's version, which decide what ends up on the right pane's stack.
 */
#include "support/tabletfixture.h"

#include "platform/ui/imageview.h"

using namespace jl;
using ui::InterfaceOrientation;

namespace {

// A screen that records how it was told to go.
class Probe : public ui::ViewController {
public:
    // Starts true so that a later false can come only from a viewWillDisappear(false) call, not
    // from a screen that was never told.
    bool disappearedAnimated = true;
    // One entry for each time the screen is asked. The answer is yes for every orientation, so a
    // probe on a stack never objects to a turn.
    QList<InterfaceOrientation> offered;
    void viewWillDisappear(bool animated) override { disappearedAnimated = animated; }
    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation o) override {
        offered << o;
        return true;
    }
};

class Shell : public TabletTest {};

}  // namespace

TEST_F(Shell, LaysOutItsPanesForEachOrientation) {
    struct Case {
        InterfaceOrientation o;
        // In landscape the left pane spans x 20 to 340, a gap of 10 follows, and the right pane
        // runs from 350 to 1004, leaving 20 of the 1024 width. In portrait the right pane takes
        // the width alone: 20 + 726 = 746 of 768. The inner views start at 0,0 because they fill
        // their containers.
        QRect leftContainer, leftView, rightContainer, rightView, background;
        bool leftShown;
        const char* backgroundImage;
    };
    // Portrait and landscape alternate, so each turn from one case to the next changes the aspect
    // and has to lay everything out anew.
    const Case cases[] = {
        {InterfaceOrientation::Portrait,
         {0, 0, 320, 500},
         {0, 0, 320, 500},
         {20, 20, 726, 962},
         {0, 0, 726, 962},
         {0, 0, 768, 1004},
         false,
         "vbg.png"},
        {InterfaceOrientation::LandscapeLeft,
         {20, 20, 320, 706},
         {0, 0, 320, 706},
         {350, 20, 654, 706},
         {0, 0, 654, 706},
         {0, 0, 1024, 748},
         true,
         "hbg.png"},
        {InterfaceOrientation::PortraitUpsideDown,
         {0, 0, 320, 500},
         {0, 0, 320, 500},
         {20, 20, 726, 962},
         {0, 0, 726, 962},
         {0, 0, 768, 1004},
         false,
         "vbg.png"},
        {InterfaceOrientation::LandscapeRight,
         {20, 20, 320, 706},
         {0, 0, 320, 706},
         {350, 20, 654, 706},
         {0, 0, 654, 706},
         {0, 0, 1024, 748},
         true,
         "hbg.png"},
    };
    openShell();
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.o));
        turn(c.o);
        EXPECT_EQ(shell->isVertical(), ui::isPortrait(c.o));
        EXPECT_EQ(ui::frame(shell->leftContainer()), c.leftContainer);
        EXPECT_EQ(shell->leftContainer()->isVisible(), c.leftShown);
        EXPECT_EQ(ui::frame(shell->rightContainer()), c.rightContainer);
        EXPECT_EQ(ui::frame(right()->view()), c.rightView);
        // While the left container is hidden its pane's view may be elsewhere, such as in the
        // trips pane's popover, so its parent and frame are compared only when the container is
        // shown.
        if (c.leftShown) {
            EXPECT_EQ(left()->view()->parentWidget(), shell->leftContainer());
            EXPECT_EQ(ui::frame(left()->view()), c.leftView);
        }
        auto* bg = ui::viewWithTag<ui::ImageView>(shell->contentView(),
                                                  MainViewController::kBackgroundTag);
        ASSERT_NE(bg, nullptr);
        EXPECT_EQ(ui::frame(bg), c.background);
        EXPECT_EQ(bg->imageName(), c.backgroundImage);
        // The window's aspect is the orientation; the content lies below the status bar.
        EXPECT_EQ(window->isPortrait(), ui::isPortrait(c.o));
        EXPECT_EQ(shell->contentView()->height(), window->height() - 20);
    }
}

TEST_F(Shell, RotationReachesEveryScreenRightPaneFirst) {
    openShell();
    auto* r1 = new Probe;
    auto* l1 = new Probe;
    right()->pushViewController(r1, false);
    left()->pushViewController(l1, false);
    turn(InterfaceOrientation::Portrait);
    // The whole list is compared: an ask made by the push, or a second one during the turn, would
    // add an entry and fail.
    EXPECT_EQ(r1->offered, QList<InterfaceOrientation>{InterfaceOrientation::Portrait});
    EXPECT_EQ(l1->offered, QList<InterfaceOrientation>{InterfaceOrientation::Portrait});
    EXPECT_TRUE(shell->rview()->isVertical());
    EXPECT_TRUE(form()->isVertical());
    // Rotating back brings the left pane back with the same screens on its stack.
    turn(InterfaceOrientation::LandscapeLeft);
    EXPECT_EQ(left()->viewControllers(), (QList<ui::ViewController*>{form(), l1}));
    EXPECT_TRUE(l1->view()->isVisible());
    EXPECT_TRUE(shell->leftContainer()->isVisible());
}

TEST_F(Shell, PopsNeverAnimate) {
    openShell();
    for (ui::NavigationController* pane : {left(), right()}) {
        auto* probe = new Probe;
        pane->pushViewController(probe, false);
        // Asks for animation on purpose: the probe must still hear false, which shows that the
        // pane overrides the caller.
        pane->popViewControllerAnimated(true);
        EXPECT_FALSE(probe->disappearedAnimated);
    }
    // A return to the root keeps what the caller asked.
    auto* probe = new Probe;
    right()->pushViewController(probe, false);
    right()->popToRootViewControllerAnimated(true);
    EXPECT_TRUE(probe->disappearedAnimated);
}

TEST_F(Shell, PortraitHidesTheLeftPaneAndTheTripsPaneOffersIt) {
    openShell();
    turn(InterfaceOrientation::Portrait);
    EXPECT_FALSE(shell->leftContainer()->isVisible());
    RightViewController* trips = shell->rview();
    ASSERT_NE(trips->leftPaneItem(), nullptr);
    QWidget* button = trips->toolbar()->viewForItem(trips->leftPaneItem());
    ASSERT_NE(button, nullptr);
    // Clicks the toolbar's own widget for the item, so the popover opens by the path a user takes.
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_NE(trips->leftPopover(), nullptr);
    EXPECT_TRUE(trips->leftPopover()->isPopoverVisible());
    EXPECT_EQ(trips->leftPopover()->popoverContentSize(), QSize(320, 640));
    // The pane's view takes the popover's height of 640 here, not the 500 its container has in
    // portrait.
    EXPECT_EQ(left()->view()->size(), QSize(320, 640));
    EXPECT_TRUE(form()->view()->isVisible());
    // Landscape takes the pane back out of the popover into its container.
    turn(InterfaceOrientation::LandscapeRight);
    EXPECT_FALSE(trips->leftPopover()->isPopoverVisible());
    EXPECT_EQ(left()->view()->parentWidget(), shell->leftContainer());
    EXPECT_TRUE(form()->view()->isVisible());
    EXPECT_EQ(trips->leftPaneItem(), nullptr);
}

TEST_F(Shell, RotatingMovesTheTripEditorPopoverToItsAnchor) {
    openShell();
    form()->AddTrip();
    ui::PopoverController* pop = form()->popCont();
    ASSERT_NE(pop, nullptr);
    ASSERT_TRUE(pop->isPopoverVisible());
    EXPECT_EQ(pop->arrowDirection(), ui::PopoverArrowDirectionLeft);
    // The anchor's y is 535 in the content, plus 20 for the status bar above it, so 555 in the
    // window.
    EXPECT_EQ(pop->anchorRect(), QRect(320, 535 + 20, 1, 1));  // window coordinates
    EXPECT_EQ(pop->popoverContentSize(), QSize(320, 450));

    turn(InterfaceOrientation::Portrait);
    // The same popover object is moved to the new anchor; a close and reopen would give another
    // pointer or none.
    ASSERT_EQ(form()->popCont(), pop);
    EXPECT_TRUE(pop->isPopoverVisible());
    EXPECT_EQ(pop->arrowDirection(), ui::PopoverArrowDirectionUp);
    EXPECT_EQ(pop->anchorRect(), QRect(35, 44 + 20, 100, 10));
    EXPECT_TRUE(window->rect().contains(pop->panelFrame()));

    // Done closes it; no user dismissal is reported for that.
    form()->Dismiss();
    settle();
    EXPECT_EQ(form()->popCont(), nullptr);
    EXPECT_TRUE(ui::PopoverController::visiblePopovers().isEmpty());
}

TEST_F(Shell, StoredMapOfTheQueryKindLiesUnderTheDetailScreen) {
    openShell();
    state.selectedFlightObject = makeFlight({});
    struct Case {
        double version;
        int kind;
        QStringList expected;
    };
    // Only a by-route map (4.0 and later) is stored.
    auto* routeMap = new ByRouteMapView_4(services());
    shell->setRouteMap_4(routeMap);
    // The map is expected only for kind 1 at 4.2. The last case repeats the first after three
    // loads without the map, to show that it can be pushed again.
    const Case cases[] = {
        {4.2, 1, {"RightViewController", "ByRouteMapView_4", "JetloreDetails"}},
        {3.1, 1, {"RightViewController", "JetloreDetails"}},
        {4.2, 0, {"RightViewController", "JetloreDetails"}},
        {4.2, 2, {"RightViewController", "JetloreDetails"}},
        {4.2, 1, {"RightViewController", "ByRouteMapView_4", "JetloreDetails"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.version << " kind " << c.kind);
        DeviceProfile::current().systemVersion = c.version;
        state.StatusQuery = c.kind;
        // Cleared each round, so the check below proves that this load set it.
        state.isFlightSelected = false;
        shell->loadFlightDetails();
        settle();
        // Each load starts again from the root: the second case expects two screens although the
        // first left three.
        EXPECT_EQ(stack(right()), c.expected);
        EXPECT_TRUE(state.isFlightSelected);
        auto* details = qobject_cast<JetloreDetails*>(right()->topViewController());
        ASSERT_NE(details, nullptr);
        EXPECT_EQ(details->flight(), state.selectedFlightObject);
    }
    // The stored map survived being popped and pushed again, unchanged.
    EXPECT_EQ(shell->routeMap_4(), routeMap);
}

TEST_F(Shell, ScreensReachTheRunningShellAndItKeepsTheirMapsByKind) {
    // Has to run before openShell(), while no shell is registered.
    EXPECT_EQ(TabletPanes::current(), nullptr) << "no shell yet";
    openShell();
    TabletPanes* panes = TabletPanes::current();
    ASSERT_EQ(panes, static_cast<TabletPanes*>(shell));
    EXPECT_EQ(panes->rightRoot(), shell->rview());
    struct Case {
        int kind;
        bool fourOh;
        double version;
    };
    const Case cases[] = {{0, false, 3.1}, {0, true, 4.2},  {1, false, 3.1},
                          {1, true, 4.2},  {2, false, 3.1}, {2, true, 4.2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " 4.0 " << c.fourOh);
        // storedMap() is given the kind alone, so the version is set to agree with the flag: 3.1
        // for false, 4.2 for true.
        DeviceProfile::current().systemVersion = c.version;
        auto* map = new ByRouteMapView_4(services());
        panes->keepResultMap(c.kind, c.fourOh, map);
        EXPECT_EQ(shell->storedMap(c.kind), map);
        EXPECT_EQ(map->parent(), shell) << "the shell keeps it";
    }
    // The shell goes with its window, so the plain pointer to it is cleared next, before anything
    // can follow it.
    window.reset();
    shell = nullptr;
    EXPECT_EQ(TabletPanes::current(), nullptr) << "a shell that went is not reached";
}

TEST_F(Shell, EscapeGoesBackInThePaneOrClosesThePopover) {
    openShell();
    state.selectedFlightObject = makeFlight({});
    shell->loadFlightDetails();
    // Opened last, over a right pane that already has the detail screen to go back from, so the
    // first Escape has two things it could close.
    form()->AddTrip();
    ASSERT_TRUE(form()->popCont()->isPopoverVisible());
    QTest::keyClick(window.get(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(form()->popCont(), nullptr) << "a user's closing: the pane drops it";
    // The left pane has nothing to go back to; the right pane goes back to the trips.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(stack(right()), QStringList{"RightViewController"});
}

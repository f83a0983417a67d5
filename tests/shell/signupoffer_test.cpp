// The trip-sync sign-up offer as the application wires it: the first activation
// offers it, and the family's trips screen answers its buttons.
#include <gtest/gtest.h>

#include "platform/foundation/device.h"
#include "platform/foundation/runloop.h"
#include "platform/foundation/userdefaults.h"
#include "platform/ui/alertview.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/popover.h"
#include "platform/ui/window.h"
#include "settings/plenkosetview.h"
#include "shell/appdelegate.h"
#include "shell/mainviewcontroller.h"
#include "support/startedapp.h"
#include "trips/jetloreviewcontroller.h"
#include "trips/rightviewcontroller.h"
#include "trips/tripsneighbour.h"

using namespace jl;

namespace {

// The application started as `main` starts it, by a user who has not met the
// offer yet.
class SignUpOffer : public jltest::StartedAppTest {
protected:
    void SetUp() override {
        StartedAppTest::SetUp();
        useKeys();
        newcomer = true;
    }

    static ui::AlertView* offer() {
        for (auto* a : ui::AlertView::visibleAlerts())
            if (a->message() == "PlenkoRegOffer") return a;
        return nullptr;
    }
};

// The account screen the family shows after "Yes": the phone's over its trips
// screen with a Close button, the tablet's as the trips pane's settings popover.
PlenkoSetView* shownAccountScreen(AppDelegate& delegate) {
    if (auto* phone = dynamic_cast<AppDelegate_iPhone*>(&delegate)) {
        auto* trips = qobject_cast<JetloreViewController*>(phone->viewController.data());
        auto* nav =
            trips ? qobject_cast<ui::NavigationController*>(trips->modalViewController()) : nullptr;
        auto* account = nav ? qobject_cast<PlenkoSetView*>(nav->topViewController()) : nullptr;
        if (account) {
            EXPECT_TRUE(account->navigationItem().leftItem &&
                        account->navigationItem().leftItem->title() == "Close");
        }
        return account;
    }
    auto& tablet = dynamic_cast<AppDelegate_iPad&>(delegate);
    auto* shell = qobject_cast<MainViewController*>(tablet.mainView.data());
    RightViewController* pane = shell ? shell->rview() : nullptr;
    if (!pane || !pane->settingsPop() || !pane->settingsPop()->isPopoverVisible()) return nullptr;
    return qobject_cast<PlenkoSetView*>(pane->settingsNav()->topViewController());
}

TEST_F(SignUpOffer, YesOpensTheAccountScreenOnBothFamiliesAndLaterNothing) {
    for (const bool tablet : {false, true}) {
        SCOPED_TRACE(tablet ? "tablet" : "phone");
        UserDefaults::standard().setInteger(QStringLiteral("isPlenkoRegCount"), 0);
        startApp(tablet ? DeviceFamily::Tablet : DeviceFamily::Phone);

        // The first activation (the window on screen) offers it 0.3 s later,
        // signed out as we are.
        ASSERT_TRUE(runMainLoopUntil([] { return offer() != nullptr; }, 5));
        jltest::clickAlertButton(offer(), "Later");
        runMainLoopFor(0.1);
        EXPECT_EQ(shownAccountScreen(delegate()), nullptr) << "Later opens nothing";

        start->tripsNeighbour().showPlenkoRegDialog();
        ASSERT_NE(offer(), nullptr);
        jltest::clickAlertButton(offer(), "Yes");
        runMainLoopFor(0.1);
        EXPECT_NE(shownAccountScreen(delegate()), nullptr) << "Yes opens the account screen";
        ui::AlertView::dismissAll();

        endApp();
    }
}

}  // namespace

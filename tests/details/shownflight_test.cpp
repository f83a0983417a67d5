// What a detail screen files, sends and notes is the flight it shows, whatever the
// application's other screens selected since it opened.
#include "details/addtripspopover.h"
#include "details/jetloredetails.h"
#include "details/qzdetailstatusviewcontroller.h"
#include "details/sharing/popovershareviewcontroller.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/strings.h"
#include "platform/ui/actionsheet.h"
#include "platform/ui/popover.h"
#include "platform/ui/segmentedcontrol.h"
#include "platform/ui/textfield.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/transitions.h"
#include "screenkit/addtripspanel.h"
#include "screenkit/markers.h"
#include "search/leftviewcontroller.h"
#include "search/qzlistflights.h"
#include "search/searchflightviewcontroller.h"
#include "services/services.h"
#include "services/trips/tripsservice.h"
#include "services/wifi/wifiexchange.h"
#include "support/foundflight.h"
#include "trips/jetloreviewcontroller.h"

using namespace jl;

namespace {

class ShownFlight : public jltest::FoundFlightTest {
protected:
    // Shows AA 100 in its detail screen, then asks for AA 200, which does not
    // operate: the alert says so and goes.
    void showThenSearchANonOperatingFlight() {
        ASSERT_NO_FATAL_FAILURE(search("100", "A"));
        ASSERT_NE(shownFlight(), nullptr) << alertMessages().join(",").toStdString();
        ASSERT_EQ(shownFlight()->FlightNumber, "100");
        ASSERT_NO_FATAL_FAILURE(search("200", "NO"));
        ASSERT_EQ(alertMessages(), QStringList{tr_("notoperational")});
        ui::AlertView::visibleAlerts().first()->press(0);
        settle();
    }

    // The flight numbers of the user's trips.
    QStringList filedNumbers() {
        QStringList out;
        for (const auto& trip : delegate().services().trips().trips())
            for (const auto& f : trip->tripFlights) out << f->FlightNumber;
        return out;
    }
};

// Search AA 100 (its details on the right pane), then AA 200, which does not
// operate: the details still show AA 100, and "AddtoTrip", a new trip and Save
// file AA 100.
TEST_F(ShownFlight, TheTabletsAddToTripPopoverFilesTheFlightTheDetailsShow) {
    startApp(DeviceFamily::Tablet);
    ASSERT_NO_FATAL_FAILURE(showThenSearchANonOperatingFlight());
    auto* details = qobject_cast<JetloreDetails*>(detailNav()->topViewController());
    ASSERT_NE(details, nullptr) << stack(detailNav()).join(",").toStdString();
    EXPECT_EQ(details->flight()->FlightNumber, "100");

    ui::BarButtonItem* add = nullptr;
    for (auto* item : details->toolBar()->items())
        if (item->title() == tr_("AddtoTrip")) add = item;
    ASSERT_NE(add, nullptr) << details->toolbarItemNames().join(",").toStdString();
    jltest::clickInWindow(details->toolBar()->viewForItem(add));
    settle();
    ASSERT_NE(details->popview(), nullptr);
    auto* popover = qobject_cast<AddTripsPopOver*>(details->popview()->contentViewController());
    ASSERT_NE(popover, nullptr);
    AddTripsPanel* panel = popover->panel();
    ASSERT_EQ(panel->tripType(), 1) << "no trips yet: a new one";
    jltest::clickInWindow(panel->tripName());
    QTest::keyClicks(panel->tripName(), "Holiday");
    ui::BarButtonItem* save = nullptr;
    for (auto* item : panel->toolbar()->items())
        if (item->title() == tr_("Save")) save = item;
    ASSERT_NE(save, nullptr);
    jltest::clickInWindow(panel->toolbar()->viewForItem(save));
    settle();

    EXPECT_EQ(filedNumbers(), QStringList{"100"});
}

// The phone's details of AA 100, opened from the map of a route's flights after
// the row of AA 200 (not operating) was tapped: "AddtoTrip", a new trip and Done
// file AA 100.
TEST_F(ShownFlight, ThePhonesAddToTripPanelFilesTheFlightTheDetailsShow) {
    startApp(DeviceFamily::Phone);
    SearchFlightViewController* search = form();
    ASSERT_NE(search, nullptr) << "no trips: the form opens over the trips screen";
    ui::NavigationController* nav = search->navigationController();
    ui::SegmentedControl* kinds = search->segmentedControl();
    jltest::clickInWindow(kinds, kinds->rectForSegment(1).center());
    ASSERT_EQ(appDelegate().StatusQuery, 1);
    AppDelegateState& app = appDelegate();
    app.history->DepartureCode = app.history->DepartureCodeDesc = QStringLiteral("JFK");
    app.history->ArrivalCode = app.history->ArrivalCodeDesc = QStringLiteral("LAX");
    serviceAnswers(answerXml(flightCoded("100", "A") + flightCoded("200", "NO")));
    search->flightTable()->reloadData();
    search->flightTable()->scrollToRowAtIndexPath({3, 0}, ui::TableView::ScrollPosition::Middle,
                                                  false);
    jltest::clickInWindow(jltest::reachableButton(window.get(), tr_("Status")));
    ASSERT_TRUE(runMainLoopUntil([&] { return nav->topViewController() != search; }, 10))
        << alertMessages().join(",").toStdString();
    settle();
    auto* list = qobject_cast<QZListFlights*>(nav->topViewController());
    ASSERT_NE(list, nullptr) << stack(nav).join(",").toStdString();

    // The row of AA 200: it does not operate.
    int row200 = -1;
    for (int r = 0; r < list->flightObjects().size(); ++r)
        if (list->flightObjects().at(r)->FlightNumber == "200") row200 = r;
    ASSERT_GE(row200, 0);
    jltest::clickCell(list->myTableView(), {0, row200});
    ASSERT_EQ(alertMessages(), QStringList{tr_("notoperational")});
    ui::AlertView::visibleAlerts().first()->press(0);
    settle();

    // AA 100's aircraft on the map, and its callout's button.
    jltest::clickInWindow(list->titleSegment(), list->titleSegment()->rectForSegment(1).center());
    settle();
    ASSERT_NE(list->FMap(), nullptr);
    ASSERT_TRUE(jltest::clickAircraft(list->FMap(), [](const FlightAnotation& a) {
        return a.flightObj && a.flightObj->FlightNumber == "100";
    }));
    settle();
    jltest::clickInWindow(list->FMap(), list->FMap()->calloutAccessoryFrame().center().toPoint());
    settle();
    auto* details = qobject_cast<QZDetailStatusViewController*>(nav->topViewController());
    ASSERT_NE(details, nullptr) << stack(nav).join(",").toStdString();
    ASSERT_EQ(details->qzObj()->FlightNumber, "100");

    jltest::clickInWindow(nav->navigationBar()->rightView());  // "AddtoTrip"
    settle();
    AddTripsPanel* panel = details->addTripsPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->tripType(), 1) << "no trips yet: a new one";
    jltest::clickInWindow(panel->tripName());
    QTest::keyClicks(panel->tripName(), "Holiday");
    QAbstractButton* done = jltest::reachableButton(window.get(), tr_("Done"));
    ASSERT_NE(done, nullptr);
    jltest::clickInWindow(done);
    settle();

    EXPECT_EQ(filedNumbers(), QStringList{"100"});
}

// A resolve of a chosen peer that answers when the test says.
struct HeldResolve : DnsSdOperation {};

// A Wi-Fi send chosen on AA 100's details, whose peer resolves only after the user
// asked for AA 200 (not operating) meanwhile, sends AA 100.
TEST_F(ShownFlight, AWifiSendGoesWithTheFlightItWasChosenOn) {
    for (const DeviceFamily family : {DeviceFamily::Phone, DeviceFamily::Tablet}) {
        SCOPED_TRACE(family == DeviceFamily::Tablet ? "tablet" : "phone");
        startApp(family);
        wifi::WifiExchange receiver;
        ASSERT_TRUE(receiver.listen(QStringLiteral("127.0.0.1"), 0));
        wifi::WifiExchange& exchange = delegate().services().wifi();
        QString resolving;
        DnsSdResolveHandlers resolved;
        exchange.setResolver([&](const QString& name, DnsSdResolveHandlers h, QString*) {
            resolving = name;
            resolved = std::move(h);
            return std::make_unique<HeldResolve>();
        });

        ASSERT_NO_FATAL_FAILURE(search("100", "A"));
        ASSERT_NE(shownFlight(), nullptr) << alertMessages().join(",").toStdString();
        ui::ViewController* details = detailNav()->topViewController();
        // The share choices, and the receiver found meanwhile among the peers.
        if (auto* d = qobject_cast<JetloreDetails*>(details))
            jltest::clickInWindow(d->moreOptionsButton());
        else if (auto* d = qobject_cast<QZDetailStatusViewController*>(details))
            jltest::clickInWindow(d->toolbarView(), QPoint(298, 24));
        settle();
        ASSERT_NE(exchange.browser(), nullptr) << "the share choices browse for peers";
        exchange.browser()->serviceFound(QStringLiteral("Receiver"), false);
        QAbstractButton* peer = nullptr;
        ASSERT_TRUE(runMainLoopUntil(
            [&] { return (peer = jltest::reachableButton(window.get(), "Receiver")) != nullptr; },
            5));
        jltest::clickInWindow(peer);
        settle();
        ASSERT_EQ(resolving, "Receiver");

        ASSERT_NO_FATAL_FAILURE(search("200", "NO"));
        ASSERT_EQ(alertMessages(), QStringList{tr_("notoperational")});
        ui::AlertView::visibleAlerts().first()->press(0);

        resolved.resolved(QStringLiteral("127.0.0.1"), receiver.port());
        ASSERT_TRUE(runMainLoopUntil([&] { return receiver.receivedBytes() == 10; }, 5));
        Clock::advance(1);  // the pause after the frame's header
        exchange.checkStalls();
        ASSERT_TRUE(runMainLoopUntil([&] { return receiver.wifiFlightObject() != nullptr; }, 5));
        EXPECT_EQ(receiver.wifiFlightObject()->FlightNumber, "100");
        endApp();
    }
}

}  // namespace

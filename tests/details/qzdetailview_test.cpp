// The tablet map's flight popover: its card, how a map presents it (directly and
// inside a navigation controller), and filing the flight from it.
#include <QTest>

#include "core/tripstore.h"
#include "details/detailfixture.h"
#include "details/flightcardviews.h"
#include "details/qzdetailview.h"
#include "platform/foundation/strings.h"
#include "platform/ui/imageview.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/popover.h"
#include "platform/ui/textfield.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/transitions.h"
#include "screenkit/addtripspanel.h"
#include "services/trips/triphooks.h"
#include "support/cuttext.h"

using namespace jl;

namespace {

class MapPopover : public DetailTest {
protected:
    void SetUp() override {
        DetailTest::SetUp();
        ASSERT_TRUE(tripStore().tripsTableMigration());
        DeviceProfile::current().family = DeviceFamily::Tablet;
        window = std::make_unique<ui::Window>(ui::Window::tabletSize());
        root = new ui::ViewController(window.get());
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        auto& alerts = trips::AlertHooks::shared();
        savedAlerts_ = alerts;
        alerts.registerFlight = [this](const std::shared_ptr<FlightObject>& f) {
            registered << f->FlightNumber;
        };
    }
    void TearDown() override {
        trips::AlertHooks::shared() = savedAlerts_;
        delete popover.data();
        DetailTest::TearDown();
    }

    QZDetailView* present(std::shared_ptr<FlightObject> flight, bool inNavigation) {
        popover = QZDetailView::presentFromMap(services(), std::move(flight), root->view(),
                                               QPoint(300, 200), inNavigation, root, nullptr);
        QCoreApplication::processEvents();
        if (!popover) return nullptr;
        ui::ViewController* content = popover->contentViewController();
        if (auto* nav = qobject_cast<ui::NavigationController*>(content))
            return qobject_cast<QZDetailView*>(nav->topViewController());
        return qobject_cast<QZDetailView*>(content);
    }
    static QString stripText(QZDetailView* v, int tag) {
        return ui::viewWithTag<ui::Label>(v->strip(), tag)->text();
    }

    ui::animations::ScopedZeroDuration instant;
    ui::ViewController* root = nullptr;
    QPointer<ui::PopoverController> popover;
    QStringList registered;
    trips::AlertHooks savedAlerts_;
};

// Presented directly the card has no bar (the "AddtoTrip" button it made cannot be
// reached); inside a navigation controller the title and the button show, unless
// the flight comes from TripIt.
TEST_F(MapPopover, SizesAndTheBarFollowHowTheMapPresentsIt) {
    struct Case {
        bool inNavigation;
        QSize size;
    };
    for (const Case& c : {Case{false, {320, 376}}, Case{true, {320, 410}}}) {
        SCOPED_TRACE(c.inNavigation);
        QZDetailView* card = present(parseOne(answerXml(todaysFlight())), c.inNavigation);
        ASSERT_NE(card, nullptr);
        EXPECT_TRUE(popover->isPopoverVisible());
        EXPECT_EQ(popover->popoverContentSize(), c.size);
        EXPECT_TRUE(
            popover->anchorRect().contains(root->view()->mapTo(window.get(), QPoint(305, 205))));
        EXPECT_EQ(card->title(), "American Airlines 100");
        EXPECT_EQ(card->navigationController() != nullptr, c.inNavigation);
        EXPECT_TRUE(card->hasAddTripButton());
        // The card: rows of 145 points under the strip, the source line below them.
        ASSERT_NE(card->myTableView(), nullptr);
        EXPECT_EQ(card->myTableView()->geometry(), QRect(0, 55, 320, 316));
        EXPECT_EQ(card->myTableView()->numberOfSections(), 2);
        EXPECT_EQ(card->myTableView()->rectForRowAtIndexPath({0, 0}).height(), 145);
        delete popover.data();
    }
    // From TripIt: no "AddtoTrip".
    auto* card = new QZDetailView(services());
    card->setQzObj(parseOne(answerXml(todaysFlight())));
    card->setIsFromTripIt(true);
    card->view();
    EXPECT_FALSE(card->hasAddTripButton());
    delete card;
}

// The strip's arrow follows the status code; a flight without its departure city
// takes both cities from the airport table; the rows take the popover's backgrounds.
TEST_F(MapPopover, CardShowsTheFlightWithTheAirportTablesCities) {
    struct Case {
        const char* code;
        const char* arrow;
    };
    for (const Case& c : {Case{"C", "redarrow.png"}, Case{"U", "redarrow.png"},
                          Case{"A", "bluearrow.png"}, Case{"S", "bluearrow.png"}}) {
        SCOPED_TRACE(c.code);
        auto flight = parseOne(answerXml(todaysFlight(c.code)));
        ASSERT_NE(flight, nullptr);
        ASSERT_TRUE(flight->City.isEmpty());
        QZDetailView* card = present(flight, false);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(
            ui::viewWithTag<ui::ImageView>(card->strip(), details::kStripArrowTag)->imageName(),
            c.arrow);
        EXPECT_EQ(stripText(card, details::kStripRouteTag), "New York To Los Angeles");
        EXPECT_EQ(stripText(card, details::kStripFlightTag), "American Airlines 100");
        ui::TableViewCell* dep = card->myTableView()->cellForRowAtIndexPath({0, 0});
        ASSERT_NE(dep, nullptr);
        QStringList images;
        for (auto* iv : dep->findChildren<ui::ImageView*>()) images << iv->imageName();
        EXPECT_TRUE(images.contains("popschcell.png") || images.contains("popdetailCellbg.png"))
            << images.join(',').toStdString();
        delete popover.data();
    }
}

// The compact card shows no overnight badge, whatever the flight's days.
// The card of a landed flight: its stamps lie over no text, and the data credit
// under the cards reads against what it is drawn on.
TEST_F(MapPopover, StampsCoverNoTextAndTheCreditReads) {
    StringTable::shared().setKeysMode(false);  // the texts a person reads
    QZDetailView* card = present(
        parseOne(answerXml(flightXml(
            "StatusCode=\"L\" Status=\"Landed\" ScheduledGateDepartureDate=\"2011-06-15T06:00:00\" "
            "ScheduledGateArrivalDate=\"2011-06-15T09:10:00\" "
            "ActualGateDepartureDate=\"2011-06-15T06:04:00\" "
            "ActualGateArrivalDate=\"2011-06-15T09:02:00\" "
            "EstimatedGateDepartureDate=\"2011-06-15T06:04:00\" "
            "EstimatedGateArrivalDate=\"2011-06-15T09:02:00\" DepartureTerminal=\"8\" "
            "DepartureGate=\"B3\" ArrivalTerminal=\"4\" ArrivalGate=\"47A\" BaggageClaim=\"C7\""))),
        false);
    ASSERT_NE(card, nullptr);
    int stamps = 0;
    for (int section : {0, 1}) {
        ui::TableViewCell* cell = card->myTableView()->cellForRowAtIndexPath({section, 0});
        ASSERT_NE(cell, nullptr);
        for (auto* image : cell->findChildren<ui::ImageView*>()) {
            if (!image->isVisible() || !image->imageName().contains(QLatin1String("stamp")))
                continue;
            ++stamps;
            EXPECT_EQ(jltest::textsUnder(image, cell), QStringList())
                << image->imageName().toStdString();
        }
    }
    EXPECT_EQ(stamps, 2);
    ui::Label* credit = nullptr;
    for (auto* l : card->myTableView()->findChildren<ui::Label*>())
        if (l->isVisible() && l->text() == tr_(QStringLiteral("DSQZ"))) credit = l;
    ASSERT_NE(credit, nullptr);
    EXPECT_GE(jltest::contrastBehind(credit), 4.5);
}

TEST_F(MapPopover, TheCardHasNoOvernightBadge) {
    auto flight = parseOne(
        answerXml(flightXml("FlightHistoryId=\"502\" StatusCode=\"S\" Status=\"Scheduled\" "
                            "ScheduledGateDepartureDate=\"2011-06-15T23:00:00\" "
                            "ScheduledGateArrivalDate=\"2011-06-16T06:10:00\"")));
    ASSERT_NE(flight, nullptr);
    ASSERT_TRUE(details::isOvernight(*flight)) << "the detail card would show the badge";
    QZDetailView* card = present(flight, false);
    ASSERT_NE(card, nullptr);
    for (int section : {0, 1}) {
        ui::TableViewCell* row = card->myTableView()->cellForRowAtIndexPath({section, 0});
        ASSERT_NE(row, nullptr);
        for (auto* iv : row->findChildren<ui::ImageView*>())
            EXPECT_FALSE(iv->imageName() == "overnight.png" && iv->isVisible()) << section;
    }
}

// "AddtoTrip" slides the panel up to 160 points; a save files the flight without
// its answer and without a date-line flag, closes the panel, takes the button
// away and registers the flight when alerts are on by default. A flight already
// in the trip ends the same way after its alert, and registers nothing.
TEST_F(MapPopover, AddToTripFilesTheFlightAndClosesThePanel) {
    alertsOn();
    // Offsets of +9 and -8 hours would make the date-line flag YES.
    ASSERT_TRUE(TripStore::isTimeStampFor(9, -8));
    QByteArray farAway = todaysFlight();
    farAway.replace("FlightHistoryId=",
                    "DepartureAirportTimeZoneOffset=\"9\" "
                    "ArrivalAirportTimeZoneOffset=\"-8\" FlightHistoryId=");
    auto flight = parseOne(answerXml(farAway));
    ASSERT_NE(flight, nullptr);
    ASSERT_EQ(flight->DepartureAirportTimeZoneOffset, "9");
    QZDetailView* card = present(flight, true);
    ASSERT_NE(card, nullptr);
    card->addTripAction();
    AddTripsPanel* panel = card->addTripsPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->tripView()->geometry(), QRect(0, 160, 320, 280));
    EXPECT_EQ(panel->tripType(), 1);  // no trips yet: a new one
    panel->tripName()->setText(QStringLiteral("Holiday"));
    EXPECT_EQ(panel->saveToTrip(), trips::FileResult::Saved);
    QCoreApplication::processEvents();
    EXPECT_FALSE(panel->tripView()->isVisible());
    EXPECT_FALSE(card->hasAddTripButton());
    EXPECT_EQ(registered, QStringList{"100"});
    ASSERT_EQ(tripStore().tripList().size(), 1);
    ASSERT_EQ(tripStore().tripList().first()->tripFlights.size(), 1);
    EXPECT_EQ(tripStore().tripList().first()->tripName, "Holiday");
    EXPECT_EQ(tripStore().tripList().first()->tripFlights.first()->qzobj, nullptr);
    ASSERT_NE(panel->selectedTrip(), nullptr);
    ASSERT_EQ(panel->selectedTrip()->tripFlights.size(), 1);
    EXPECT_FALSE(panel->selectedTrip()->tripFlights.first()->isTimeStamp);
    delete popover.data();

    // The same flight again, into the same trip: refused, then the same ending.
    registered.clear();
    card = present(parseOne(answerXml(farAway)), true);
    card->addTripAction();
    panel = card->addTripsPanel();
    EXPECT_EQ(panel->tripType(), 0);
    panel->didSelectRowAtIndexPath(panel->myTripsTableView(), {0, 0});
    EXPECT_EQ(panel->saveToTrip(), trips::FileResult::Duplicate);
    ui::AlertView::dismissAll();
    QCoreApplication::processEvents();
    EXPECT_FALSE(panel->tripView()->isVisible());
    EXPECT_FALSE(card->hasAddTripButton());
    EXPECT_TRUE(registered.isEmpty());
    EXPECT_EQ(tripStore().tripList().first()->tripFlights.size(), 1);
}

}  // namespace

#include <QPainter>
#include <QTest>
#include <functional>

#include "core/flightcard.h"
#include "core/queryformat.h"
#include "details/addtripspopover.h"
#include "details/infopopover.h"
#include "details/pushnotificationcell.h"
#include "details/tabletdetailsfixture.h"
#include "flightmaps/showfullmapview.h"
#include "platform/foundation/device.h"
#include "platform/system/openurl.h"
#include "platform/ui/activityindicator.h"
#include "platform/ui/switch.h"
#include "platform/ui/toolbar.h"
#include "screenkit/markers.h"
#include "screenkit/noteseditors.h"
#include "services/trips/tripsservice.h"
#include "support/dialcases.h"
#include "support/widgetclicks.h"

using namespace jl;

namespace {

using Names = QStringList;

}  // namespace

// ---------------------------------------------------------------- tool bar

TEST_F(TabletDetailsTest, ToolBarOrders) {
    struct Case {
        const char* name;
        // fromTrips means the screen is opened from the trip flight; filed means the flight is in
        // a trip but the selection does not say so, as after a search for it.
        bool fromTrips, filed;
        int flights;
        bool portrait;
        Names items;
    };
    const Case cases[] = {
        {"trip flight, portrait",
         true,
         false,
         2,
         true,
         {"Trips", "fixed", "Flights", "flexible", "title", "flexible", "fixed", "settings"}},
        {"trip flight, landscape",
         true,
         false,
         2,
         false,
         {"Trips", "flexible", "title", "flexible", "settings"}},
        {"filed, portrait",
         false,
         true,
         2,
         true,
         {"Trips", "fixed", "Flights", "flexible", "title", "flexible", "fixed", "settings"}},
        {"not filed, portrait",
         false,
         false,
         2,
         true,
         {"Trips", "fixed", "Flights", "fixed", "Map", "flexible", "title", "flexible", "settings",
          "fixed", "AddtoTrip"}},
        {"not filed, landscape",
         false,
         false,
         2,
         false,
         {"Trips", "fixed", "Map", "fixed", "flexible", "title", "flexible", "settings", "fixed",
          "AddtoTrip"}},
        {"one flight",
         false,
         false,
         1,
         true,
         {"Trips", "fixed", "flexible", "title", "flexible", "settings", "fixed", "AddtoTrip"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The trip and the selection of the previous case would otherwise make a flight that is
        // not filed look filed.
        tripStore().tripList().clear();
        state.selectedTripFlight = nullptr;
        state.isFromTrips = false;
        // The "Flights" and "Map" items depend on the answer holding more than one flight, so the
        // last case parses a single one and expects neither.
        const FlightList flights =
            parse(c.flights == 2 ? todays("501") + todays("502", "S", {}, "200") : todays("501"));
        const auto f = flights.first();
        if (c.fromTrips) fromTrips(f);
        // fromTrips() also selects the trip flight, so the selection is undone here and only the
        // entry in the trip store remains. The screen must find that entry by itself, leave out
        // "AddtoTrip" and report isExists().
        if (c.filed) {
            fromTrips(f);
            state.selectedTripFlight = nullptr;
            state.isFromTrips = false;
        }
        openShell(c.portrait);
        show(f);
        EXPECT_EQ(details->isExists(), c.fromTrips || c.filed);
        EXPECT_EQ(details->toolbarItemNames(), c.items);
        // The shell belongs to the window of this case, so its pointer is cleared with it before
        // the next case opens a window in its own orientation.
        window.reset();
        shell = nullptr;
        settle();
    }
}

// The flight list hangs on the "Flights" button, which only the portrait bar carries. The turn
// therefore has to close the popover and forget it, since its anchor is gone afterwards.
TEST_F(TabletDetailsTest, TurningToLandscapeClosesTheFlightListAndDropsItsButton) {
    const FlightList flights = parse(todays("501") + todays("502", "S", {}, "200"));
    show(flights.first(), true);
    details->statusButAction();
    ASSERT_TRUE(details->flightsPopView());
    EXPECT_TRUE(details->flightsPopView()->isPopoverVisible());
    EXPECT_EQ(details->flightsPopView()->popoverContentSize(), QSize(320, 640));
    EXPECT_EQ(details->flightsPopView()->arrowDirection(), ui::PopoverArrowDirectionUp);
    details->statusButAction();  // a second tap while it is open does nothing
    EXPECT_EQ(ui::PopoverController::visiblePopovers().size(), 1);

    turn(ui::InterfaceOrientation::LandscapeLeft);
    EXPECT_FALSE(details->flightsPopView());
    EXPECT_TRUE(ui::PopoverController::visiblePopovers().isEmpty());
    EXPECT_FALSE(details->toolbarItemNames().contains("Flights"));
    // The orientation is kept twice, in the screen and in the state shared between screens, and
    // the turn must update both.
    EXPECT_TRUE(details->isVertical() == false && screens.isVertical == false);
}

// ---------------------------------------------------------------- cards

TEST_F(TabletDetailsTest, RunningPositionsOfTheNotesAndTheAlertRow) {
    struct Case {
        const char* name;
        bool alerts, trip;
        // Expected tops within the column; -1 stands for a card that is not there.
        int alertRow, addNotes;
    };
    // The column stands at 915 below the fixed cards and the button sits 10 lower, at 925. The
    // alert row adds 128 (925 to 1053), a trip flight adds 40 (925 to 965), and both together give
    // 925 + 128 + 40 = 1093.
    const Case cases[] = {
        {"searched", false, false, -1, 925},
        {"searched with alerts", true, false, 915, 1053},
        {"trip flight without booking data", false, true, -1, 965},
        {"trip flight with alerts", true, true, 915, 1093},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh(c.alerts);
        const auto f = parse(todays()).first();
        if (c.trip) fromTrips(f);
        show(f);
        EXPECT_EQ(top("alertRow"), c.alertRow);
        EXPECT_EQ(top("addNotesButton"), c.addNotes);
        // The button's offset of 10 is taken off again and 70 added below the running position: a
        // searched flight without alerts gives 925 - 10 + 70 = 985.
        EXPECT_EQ(details->contentHeight(), c.addNotes - 10 + 70);
        // The two tickets and the map come before the optional cards, so their places are the same
        // in all four cases.
        EXPECT_EQ(top("departureTicket"), 25);
        EXPECT_EQ(top("arrivalTicket"), 280);
        EXPECT_EQ(top("mapCard"), 534);
    }
}

TEST_F(TabletDetailsTest, AlertRowOnlyForFlightsThatCanStillChange) {
    alertsOn();
    struct Case {
        const char* shown;       // the flight's status code
        const char* tripAnswer;  // the trip flight's stored answer's, or none
        bool row;
    };
    // With no stored answer the shown status decides: "S" and "A" have the row, "L" and "C" do
    // not. In the last two cases the shown flight is still "S", but the trip flight's stored
    // answer says "L" or "C", and the stored answer wins.
    const Case cases[] = {{"S", nullptr, true}, {"L", nullptr, false}, {"C", nullptr, false},
                          {"A", nullptr, true}, {"S", "L", false},     {"S", "C", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shown) + "/" + (c.tripAnswer ? c.tripAnswer : "-"));
        tripStore().tripList().clear();
        state.selectedTripFlight = nullptr;
        state.isFromTrips = false;
        const FlightList flights = parse(todays("501", c.shown) + todays("502", "S", {}, "200"));
        const auto f = flights.first();
        if (c.tripAnswer) {
            // The trip flight's stored answer tells another state than the shown one.
            auto stored = flights.last();
            stored->StatusCode = QLatin1String(c.tripAnswer);
            fromTrips(f)->qzobj = stored;
        }
        show(f);
        // card() gives null for a card that was not laid out, so the presence of the row is
        // compared directly with the expectation.
        EXPECT_EQ(details->card("alertRow") != nullptr, c.row);
    }
}

TEST_F(TabletDetailsTest, ConfirmationCardHeightsAndTheRunningPosition) {
    struct Case {
        const char* supplier;
        const char* booking;
        // The card's height is not the step to the next card. The booking number alone makes a
        // card 51 high but moves the column by 44, and both numbers make one 93 high but move it
        // by 54 + 44 = 98. A change to one value must not be derived from the other.
        int height, notesAt;  // the card's height; where "Add Notes" then sits
    };
    // 915 + the confirmation rows (54 airline, 44 booking) + 40, the button 10 lower.
    const Case cases[] = {
        {"AA7Q2K", "", 54, 1019}, {"", "B-1", 51, 1009}, {"AA7Q2K", "B-1", 93, 1063}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.supplier) + "/" + c.booking);
        tripStore().tripList().clear();
        const auto f = parse(todays()).first();
        auto tf = fromTrips(f);
        // The two numbers are read through airObj and its reserveObject, so both objects must
        // exist before show() builds the card.
        tf->airObj = std::make_shared<AirObject>();
        tf->airObj->reserveObject = std::make_shared<ReservationObject>();
        tf->airObj->reserveObject->supplier_conf_num = QLatin1String(c.supplier);
        tf->airObj->reserveObject->booking_site_conf_num = QLatin1String(c.booking);
        show(f);
        QWidget* card = details->card("confirmationCard");
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->y(), 915);
        EXPECT_EQ(card->height(), c.height);
        EXPECT_EQ(top("addNotesButton"), c.notesAt);
    }
}

TEST_F(TabletDetailsTest, TripCardsFollowEachOther) {
    const auto f = parse(todays()).first();
    auto tf = fromTrips(f);
    tf->airlineConfirmationNumber = "QX7TZL";
    std::vector<ArchiveValue> people;
    // The second passenger has an empty name and still takes a row, which is why the card is
    // expected to be 2 x 44 + 20 = 108 high.
    for (const char* name : {"Ada", ""}) {
        auto p = ArchiveValue::dictionary();
        p.insert("passenger_name", ArchiveValue::string(QLatin1String(name)));
        people.push_back(p);
    }
    tf->passengers = people;
    auto res = ArchiveValue::dictionary();
    res.insert("reservation_site", ArchiveValue::string(""));  // empty counts as missing
    res.insert("reservation_site_phone", ArchiveValue::string("555-0199"));
    tf->reservations = res;
    // ConfNumber holds the user's note, not a confirmation number; the confirmation card takes its
    // text from airlineConfirmationNumber set above.
    tf->ConfNumber = "Aisle seat";
    show(f);
    // 915: confirmation (54) -> 969; passengers 40 below, 2 x 44 + 20 high, +138 -> 1107;
    // booking 20 below, +175 -> 1282; +40 -> the notes at 1322.
    EXPECT_EQ(top("confirmationCard"), 915);
    EXPECT_EQ(top("passengersCard"), 1009);
    EXPECT_EQ(details->card("passengersCard")->height(), 108);
    // The passengers list fills the passengers card, and no travellers card is laid out beside it.
    EXPECT_EQ(top("travellersCard"), -1);
    EXPECT_EQ(top("bookingCard"), 1127);
    EXPECT_EQ(top("notesCard"), 1322);
    EXPECT_EQ(details->noteText(), "Aisle seat");
    // A flight with a note shows the notes card in place of the button, so the two are never
    // expected together.
    EXPECT_EQ(top("addNotesButton"), -1);
}

TEST_F(TabletDetailsTest, RotationKeepsTheScrollPositionAndTheAlertRow) {
    alertsOn();
    show(parse(todays()).first(), true);
    // Kept to compare identity after the turn: a row made anew would lose the state of a
    // registration that is still running.
    PushNotificationCell* row = details->pushCellInfo();
    ASSERT_NE(row, nullptr);
    details->setScrollOffset(300);
    // Makes sure that 300 is within the scroll range before the turn; if the offset had been cut
    // to a smaller value, the comparison after the turn would prove nothing.
    ASSERT_EQ(details->scrollOffset(), 300);
    QScrollArea* before = details->scrollView();
    turn(ui::InterfaceOrientation::LandscapeLeft);
    EXPECT_EQ(details->scrollView(), before) << "the column is kept and moved";
    EXPECT_EQ(details->scrollOffset(), 300);
    EXPECT_EQ(details->pushCellInfo(), row) << "the alert row is made once";
    EXPECT_EQ(details->card("alertRow"), row);
    // The row is the same object, so it has to be told of the new orientation; it does not learn
    // it by being built again.
    EXPECT_FALSE(row->isVertical());
    EXPECT_EQ(top("departureTicket"), 25);
    EXPECT_EQ(details->card("departureTicket")->x(), 55);
}

namespace {

// Every view of the screen that shows, depth first in stacking order: its class,
// name and frame, and for a label its text as drawn and its font.
QStringList shownViews(QWidget* root) {
    QStringList out;
    const std::function<void(QWidget*, const QString&)> walk = [&](QWidget* w,
                                                                   const QString& indent) {
        // Qt keeps child widgets in stacking order, so walking children() also catches two views
        // that have swapped which one lies on top. Children that are not widgets, such as layouts
        // or timers, fall out at the cast.
        for (QObject* o : w->children()) {
            auto* v = qobject_cast<QWidget*>(o);
            if (!v || !v->isVisibleTo(root)) continue;
            // The frame is relative to the parent, so a card that has moved changes its own line
            // and not those of the views inside it.
            const QRect r = v->geometry();
            QString line =
                QStringLiteral("%1%2 '%3' %4,%5 %6x%7")
                    .arg(indent, QLatin1String(v->metaObject()->className()), v->objectName())
                    .arg(r.x())
                    .arg(r.y())
                    .arg(r.width())
                    .arg(r.height());
            if (auto* l = qobject_cast<ui::Label*>(v))
                line += QStringLiteral(" \"%1\" %2").arg(l->displayedText(), l->font().toString());
            // The view's line is added before the walk goes into its children, and each level is
            // indented by one more space, so equal lines at different depths stay distinct.
            out << line;
            walk(v, indent + QLatin1Char(' '));
        }
    };
    walk(root, QString());
    return out;
}

}  // namespace

// The rule is that a turn leaves no trace: the turned screen must match, view by view and pixel by
// pixel, one that was opened in that orientation. Each case opens the screen in both orientations
// for reference, then opens it a third time and turns it there and back.
TEST_F(TabletDetailsTest, ATurnedScreenIsTheScreenOpenedInThatOrientation) {
    struct Case {
        const char* name;
        bool portrait;  // where the screen opens before its turns
        bool alerts, trip, note;
    };
    const Case cases[] = {
        {"searched, alerts on, portrait", true, true, false, false},
        {"trip flight with cards and a note, landscape", false, true, true, true},
        {"trip flight without alerts, portrait", true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAfresh(c.alerts);
        const auto f = parse(todays()).first();
        // The cards come from the trip flight, so the note flag has an effect only in a case that
        // also sets trip.
        if (c.trip) {
            auto tf = fromTrips(f);
            tf->airlineConfirmationNumber = "QX7TZL";
            auto p = ArchiveValue::dictionary();
            p.insert("passenger_name", ArchiveValue::string("Ada Lovelace"));
            tf->passengers = {p};
            auto res = ArchiveValue::dictionary();
            res.insert("reservation_site", ArchiveValue::string("Travel Desk"));
            res.insert("reservation_site_phone", ArchiveValue::string("555-0199"));
            tf->reservations = res;
            if (c.note) tf->ConfNumber = "Window seat, aisle for the return.";
        }
        // The screen as it shows after the paints of a settled window: what a turn
        // or an opening starts to run later (the popovers' new places, the scroll
        // indicators' fading) has run.
        const auto looks = [&] {
            runMainLoopFor(1.5);
            window->repaint();
            settle();
            // The view list says which view differs, while the picture also catches what is
            // painted without a view of its own. Both are taken from the same settled moment.
            return std::make_pair(shownViews(details->view()), details->view()->grab().toImage());
        };
        // Opens a new shell each time, so nothing of an earlier layout can carry over into a
        // reference.
        const auto opened = [&](bool portrait) {
            openShell(portrait);
            show(f);
            return looks();
        };
        const auto first = opened(c.portrait);
        // The reference for the turn: the same flight in the orientation that the screen below is
        // turned to.
        const auto other = opened(!c.portrait);
        openShell(c.portrait);
        show(f);
        // Called for its waiting and painting only, so that the turn starts from a settled screen
        // like the two references.
        looks();
        turn(c.portrait ? ui::InterfaceOrientation::LandscapeLeft
                        : ui::InterfaceOrientation::Portrait);
        const auto turned = looks();
        EXPECT_EQ(turned.first, other.first);
        EXPECT_TRUE(turned.second == other.second) << "the turned screen's pixels differ";
        // Turning back is checked apart from the first turn, since a view left over or moved by
        // both turns may show only now.
        turn(c.portrait ? ui::InterfaceOrientation::Portrait
                        : ui::InterfaceOrientation::LandscapeLeft);
        const auto back = looks();
        EXPECT_EQ(back.first, first.first);
        EXPECT_TRUE(back.second == first.second) << "the screen turned back differs";
        window.reset();
        shell = nullptr;
        settle();
    }
}

TEST_F(TabletDetailsTest, ATurnShowsWhatChangedSinceTheScreenWasBuilt) {
    struct Case {
        const char* name;
        // Changes the trip flight or the settings directly and tells the screen nothing, so the
        // turn has to read them again.
        std::function<void(TripFlight&)> change;  // made after the screen opened
        const char* card;                         // the card that comes or goes
        // Before the change the card's presence must be the opposite, which the first check in the
        // loop confirms.
        bool shownAfter;
    };
    const Case cases[] = {
        {"alerts switched off",
         [](TripFlight&) {
             jl::UserDefaults::standard().removeObject(QStringLiteral("DefaultNotification"));
         },
         "alertRow", false},
        {"a note written", [](TripFlight& tf) { tf.ConfNumber = "Aisle seat"; }, "notesCard", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Switched on anew for each case, because the first case removes the setting and the later
        // one would inherit that.
        alertsOn();
        tripStore().tripList().clear();
        const auto f = parse(todays()).first();
        auto tf = fromTrips(f);
        openShell(true);
        show(f);
        EXPECT_EQ(details->card(QLatin1String(c.card)) != nullptr, !c.shownAfter);
        c.change(*tf);
        turn(ui::InterfaceOrientation::LandscapeLeft);
        EXPECT_EQ(details->card(QLatin1String(c.card)) != nullptr, c.shownAfter);
        // Taken as text before the shell is replaced, since openShell() below puts another screen
        // in the place of this one.
        const QStringList turned = shownViews(details->view());
        openShell(false);
        show(f);
        // The turned screen must also match one opened after the change, so the other cards have
        // to make room for the card that came, or close the gap of the one that went.
        EXPECT_EQ(turned, shownViews(details->view()));
        window.reset();
        shell = nullptr;
        settle();
    }
}

// ---------------------------------------------------------------- popovers

TEST_F(TabletDetailsTest, PopoverSizesAndReshowingAfterATurn) {
    show(parse(todays()).first(), true);
    details->settingsAction();
    ASSERT_TRUE(details->settingsPop());
    EXPECT_EQ(details->settingsPop()->popoverContentSize(), QSize(320, 416));
    // The controller and its anchor are kept from before the turn, to tell a popover that was
    // moved from one that was closed and opened again.
    ui::PopoverController* settings = details->settingsPop();
    const QRect before = settings->anchorRect();

    turn(ui::InterfaceOrientation::LandscapeLeft);
    // The popover is shown at its new place some time after the turn, so the main loop has to run.
    // The result is not checked here because the comparison of the anchors below fails if it never
    // moved.
    runMainLoopUntil([&] { return settings->anchorRect() != before; }, 2);
    EXPECT_EQ(details->settingsPop(), settings) << "the settings survive the rebuild";
    EXPECT_TRUE(settings->isPopoverVisible());
    EXPECT_NE(settings->anchorRect(), before);
    // Closed before the next popover opens, so that the count of visible popovers below can be
    // exactly one.
    details->dismissPopoverSetting();

    details->saveAction();
    ASSERT_TRUE(details->popview());
    EXPECT_EQ(details->popview()->popoverContentSize(), QSize(320, 450));
    details->saveAction();  // open: nothing more
    EXPECT_EQ(ui::PopoverController::visiblePopovers().size(), 1);
    details->cancelSaveTrip();
    EXPECT_FALSE(details->popview());

    // The notes popover points down at its button from above, unlike the flight list, whose arrow
    // points up at the tool bar.
    details->addNotesAction();
    ASSERT_TRUE(details->notesPop());
    EXPECT_EQ(details->notesPop()->popoverContentSize(), QSize(320, 200));
    EXPECT_EQ(details->notesPop()->arrowDirection(), ui::PopoverArrowDirectionDown);

    details->dismissAllPopOvers();
    EXPECT_TRUE(ui::PopoverController::visiblePopovers().isEmpty());
}

TEST_F(TabletDetailsTest, ShareButtonOpensTheSharePopover) {
    show(parse(todays()).first(), true);
    QTest::mouseClick(details->moreOptionsButton(), Qt::LeftButton);
    ASSERT_TRUE(details->SCont());
    EXPECT_TRUE(details->SCont()->isPopoverVisible());
    ASSERT_TRUE(details->shareCont());
    // The popover must come with choices to share by; an open but empty one would not do.
    EXPECT_FALSE(details->shareCont()->sharers().isEmpty());
    EXPECT_EQ(details->SCont()->arrowDirection(), ui::PopoverArrowDirectionDown);
    details->dismissPopoverShare();
    EXPECT_FALSE(details->SCont());
}

TEST_F(TabletDetailsTest, SavedToTripsSaysSoAndReturnsToTheTrips) {
    show(parse(todays()).first());
    details->saveAction();
    ASSERT_TRUE(details->popview());
    // savedToTrips() takes the screen off the right pane, so it is held by a pointer that Qt
    // clears when the screen is destroyed. The checks follow directly, before the test lets the
    // main loop run again.
    QPointer<JetloreDetails> screen(details);
    details->savedToTrips("Trip");
    EXPECT_EQ(screen->lastUpdatedTime()->text(), "Flight added Successfully!");
    EXPECT_FALSE(screen->popview());
    // Only the trips screen may be left on the right pane's stack.
    EXPECT_EQ(stack(right()), QStringList{"RightViewController"});
}

// ---------------------------------------------------------------- notes

TEST_F(TabletDetailsTest, ANoteOfATripFlightIsSavedUnderItsOwnTrip) {
    // The trip tables must be in place before the first trip is filed.
    tripStore().tripsTableMigration();
    TripsService& trips = services().trips();
    const auto f = parse(todays()).first();
    auto tf = trips.tripFlightFromFlight(f);
    trips::TripPtr own;
    ASSERT_EQ(trips.fileIntoNewTrip("Own", tf, &own), trips::FileResult::Saved);
    trips::TripPtr other;
    ASSERT_EQ(trips.fileIntoNewTrip(
                  "Other", trips.tripFlightFromFlight(parse(todays("9", "S", {}, "900")).first()),
                  &other),
              trips::FileResult::Saved);
    // After a reload the trips hold the flights as stored, so the trip flight is looked up again
    // by its number instead of using the object that was filed.
    trips.reload();
    for (const auto& t : trips.trips())
        for (const auto& x : t->tripFlights)
            if (x->FlightNumber == "100") tf = x;
    // This is the selection the screen takes over in show(). The trip picked below is set as well,
    // to prove that a note does not follow it.
    state.selectedTripFlight = tf;
    state.isFromTrips = true;
    // Another screen picked the other trip meanwhile.
    for (const auto& t : trips.trips())
        if (t->tripName == "Other") state.selTrip = t;
    const auto picked = state.selTrip;
    ASSERT_TRUE(picked);
    // Remembered because saving a note may change the status of the trip it belongs to; the picked
    // trip must keep the one it had.
    const int pickedStatus = picked->Status;
    show(f);
    details->updateNotes("Gate change likely");
    EXPECT_EQ(details->noteText(), "Gate change likely");
    EXPECT_EQ(picked->Status, pickedStatus) << "the other trip is not touched";

    // Reads the trips back from the store, since the text on the screen would look right even if
    // nothing had been written.
    trips.reload();
    QString stored;
    QString storedIn;
    // The value -1 is no expected status, so the last check also fails when the flight is not
    // found at all.
    int status = -1;
    for (const auto& t : trips.trips())
        for (const auto& x : t->tripFlights)
            if (x->FlightNumber == "100") {
                stored = x->ConfNumber;
                storedIn = t->tripName;
                status = x->Status;
            }
    EXPECT_EQ(stored, "Gate change likely");
    EXPECT_EQ(storedIn, "Own");
    // Never sent to the trip-sync service: the note leaves it new, to go up as an add.
    EXPECT_EQ(status, kTripStatusAdded);
}

// The note typed on a trip flight's screen goes to that trip flight, whatever other
// screens selected since it opened (another trips row, a search on the left pane).
TEST_F(TabletDetailsTest, ANoteGoesToTheTripFlightShownWhateverIsSelectedSince) {
    tripStore().tripsTableMigration();
    TripsService& trips = services().trips();
    const auto f = parse(todays()).first();
    const auto elsewhere = parse(todays("9", "S", {}, "900")).first();
    ASSERT_EQ(trips.fileIntoNewTrip("Own", trips.tripFlightFromFlight(f), nullptr),
              trips::FileResult::Saved);
    ASSERT_EQ(trips.fileIntoNewTrip("Other", trips.tripFlightFromFlight(elsewhere), nullptr),
              trips::FileResult::Saved);
    trips.reload();
    // Searches the trips as they are at the time of the call, so after a reload it finds the newly
    // loaded flight. It returns null when no flight has the number.
    auto flightNumbered = [&](const char* number) {
        std::shared_ptr<TripFlight> found;
        for (const auto& t : trips.trips())
            for (const auto& x : t->tripFlights)
                if (x->FlightNumber == QLatin1String(number)) found = x;
        return found;
    };
    state.selectedTripFlight = flightNumbered("100");
    state.isFromTrips = true;
    show(f);
    // Changed only after show(), so a note that looked up the selection when it is saved would
    // land on flight 900.
    state.selectedTripFlight = flightNumbered("900");
    state.isFromTrips = false;

    ASSERT_NE(details->card("addNotesButton"), nullptr);
    // The button lies far down the column, at 965 for such a flight, and the click is aimed
    // through the window, so it must be scrolled into view first.
    details->scrollView()->ensureWidgetVisible(details->card("addNotesButton"));
    jltest::clickInWindow(details->card("addNotesButton"));
    ASSERT_TRUE(details->notesPop());
    auto* nav =
        qobject_cast<ui::NavigationController*>(details->notesPop()->contentViewController());
    ASSERT_NE(nav, nullptr);
    auto* editor = qobject_cast<NotesEditorBase*>(nav->topViewController());
    ASSERT_NE(editor, nullptr);
    // The note is typed and saved through the editor itself, so its way back to the screen is
    // covered too, not just updateNotes().
    QTest::keyClicks(editor->notes(), "Gate B7");
    jltest::clickInWindow(nav->navigationBar()->rightView());  // Save
    EXPECT_EQ(details->noteText(), "Gate B7");

    trips.reload();
    // Both flights are checked after the reload: the shown one has the note and the one selected
    // since has none.
    EXPECT_EQ(flightNumbered("100")->ConfNumber, "Gate B7");
    EXPECT_EQ(flightNumbered("900")->ConfNumber, "");
}

TEST_F(TabletDetailsTest, ANoteOfASearchedFlightStaysWithTheRecord) {
    const auto f = parse(todays()).first();
    show(f);
    ASSERT_NE(details->card("addNotesButton"), nullptr);
    details->updateNotes("Meet Bob");
    // Without a trip flight there is nothing to store the note in, so it is kept on the flight
    // record itself.
    EXPECT_EQ(f->notes, "Meet Bob");
    EXPECT_NE(details->card("notesCard"), nullptr);
    // The layout follows at once: the notes card takes the place of the button without a turn or a
    // new show().
    EXPECT_EQ(details->card("addNotesButton"), nullptr);
}

// ---------------------------------------------------------------- reservation popover

class InfoPopOverTest : public TabletDetailsTest {
protected:
    void SetUp() override {
        TabletDetailsTest::SetUp();
        // Records each address instead of handing it to the system, and answers true as if it had
        // been opened.
        setOpenURLHandler([this](const QUrl& u) {
            opened << u.toString();
            return true;
        });
    }
    void TearDown() override {
        // The handler holds this fixture, so it is removed before the base teardown and cannot be
        // called on a test that has ended.
        setOpenURLHandler({});
        TabletDetailsTest::TearDown();
    }
    // Fills the trip flight before show(), since the screen is built from it, then opens the
    // reservation popover. The result is null when the click opened no popover, so callers assert
    // it before use.
    InfoPopOver* openInfo(const std::function<void(TripFlight&)>& fill) {
        const auto f = parse(todays()).first();
        fill(*fromTrips(f));
        show(f);
        details->reservationClick();
        return details->webPopView()
                   ? qobject_cast<InfoPopOver*>(details->webPopView()->contentViewController())
                   : nullptr;
    }
    QStringList opened;
};

TEST_F(InfoPopOverTest, RowsWebFirstAndTheTripItValueWins) {
    // A null argument leaves its entry out altogether, which is not the same as an entry with an
    // empty text.
    auto dict = [](const char* url, const char* phone) {
        auto res = ArchiveValue::dictionary();
        res.insert("reservation_site", ArchiveValue::string("Desk"));
        if (url) res.insert("reservation_site_url", ArchiveValue::string(QLatin1String(url)));
        if (phone) res.insert("reservation_site_phone", ArchiveValue::string(QLatin1String(phone)));
        return res;
    };
    InfoPopOver* info = openInfo([&](TripFlight& tf) { tf.reservations = dict("a.com", "555"); });
    ASSERT_NE(info, nullptr);
    // Two rows of 45 make the popover 90 high, with the web button above the telephone.
    EXPECT_EQ(details->webPopView()->popoverContentSize(), QSize(320, 90));
    EXPECT_EQ(info->webButton()->geometry(), QRect(0, 0, 320, 45));
    EXPECT_EQ(info->phoneButton()->geometry(), QRect(0, 45, 320, 45));

    // An empty TripIt address: no web button, whatever the device entry says.
    tripStore().tripList().clear();
    info = openInfo([&](TripFlight& tf) {
        tf.reservations = dict("a.com", nullptr);
        tf.airObj = std::make_shared<AirObject>();
        tf.airObj->reserveObject = std::make_shared<ReservationObject>();
        tf.airObj->reserveObject->booking_site_name = "Site";
        // Set but empty: this hides the web button even though the device entry has "a.com". The
        // telephone then moves up to the top and the popover shrinks to one row of 45.
        tf.airObj->reserveObject->booking_site_url = "";
        tf.airObj->reserveObject->booking_site_phone = "1-800";
    });
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->webButton(), nullptr);
    EXPECT_EQ(info->phoneButton()->geometry(), QRect(0, 0, 320, 45));
    EXPECT_EQ(details->webPopView()->popoverContentSize(), QSize(320, 45));
}

TEST_F(InfoPopOverTest, OnlyWebAddressesAndDialCharactersLeave) {
    struct Case {
        const char* website;
        // Null means that the address is refused even though the user pressed "Continue".
        const char* opened;  // after "Continue"; none: nothing
    };
    const Case cases[] = {
        {"https://x.example", "https://x.example"},
        {"http://x.example/p", "http://x.example/p"},
        {"www.example.com/trips", "http://www.example.com/trips"},
        {"javascript:alert(1)", nullptr},
        {"file:///etc/passwd", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.website);
        opened.clear();
        InfoPopOver info;
        info.setWebsite(QLatin1String(c.website));
        // Builds the popover's view before webClick() is called on it directly, as no screen shows
        // it in this test.
        info.view();
        info.webClick();
        // Nothing may open before the user agrees, so the question must be up first; button 0 is
        // "Continue".
        ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1);
        ui::AlertView* alert = ui::AlertView::visibleAlerts().first();
        EXPECT_EQ(alert->message(), "This will open the website in Safari.");
        EXPECT_EQ(alert->buttonTitles(), (QStringList{"Continue", "No Thanks"}));
        alert->press(0);
        // A web address opens once it has been screened.
        if (c.opened) runMainLoopUntil([&] { return !opened.isEmpty(); }, 10);
        EXPECT_EQ(opened, c.opened ? QStringList{QLatin1String(c.opened)} : QStringList{});
    }
    // "No Thanks" opens nothing.
    opened.clear();
    InfoPopOver info;
    info.setWebsite("www.example.com");
    info.view();
    info.webClick();
    ui::AlertView::visibleAlerts().first()->press("No Thanks");
    EXPECT_TRUE(opened.isEmpty());

    // The telephone dials, then tells the delegate.
    int told = 0;
    // The blanks are dropped, while the plus sign, the brackets and the hyphen stay, so this
    // becomes "tel:+1(800)555-0199".
    info.setPhone("+1 (800) 555-0199");
    info.setDelegate([&] { ++told; });
    info.phoneClick();
    EXPECT_EQ(opened, QStringList{"tel:+1(800)555-0199"});
    EXPECT_EQ(told, 1);
}

// The popover's telephone button dials as every screen that dials does: the
// number as written, or an alert that it cannot be.
TEST_F(InfoPopOverTest, ThePhoneButtonDialsTheNumberAsWritten) {
    for (const jltest::DialCase& c : jltest::kDialCases) {
        SCOPED_TRACE(c.written);
        opened.clear();
        // Each number needs a newly filed flight; the trip of the previous case would still carry
        // the earlier number.
        tripStore().tripList().clear();
        InfoPopOver* info = openInfo([&](TripFlight& tf) {
            auto res = ArchiveValue::dictionary();
            res.insert("reservation_site_phone",
                       ArchiveValue::string(QString::fromUtf8(c.written)));
            tf.reservations = res;
        });
        ASSERT_NE(info, nullptr);
        ASSERT_NE(info->phoneButton(), nullptr);
        EXPECT_EQ(info->phoneButton()->title(), QString::fromUtf8(c.written));
        QTest::mouseClick(info->phoneButton(), Qt::LeftButton);
        // Exactly one of two things happens: the number is dialled, or nothing is opened and the
        // alert says that it cannot be dialled.
        EXPECT_EQ(opened, c.dialled ? QStringList{QLatin1String(c.dialled)} : QStringList{});
        EXPECT_EQ(jltest::saidCannotDial(c), !c.dialled);
    }
}

// ---------------------------------------------------------------- detail map

TEST_F(TabletDetailsTest, MapStateDateLineAndProgress) {
    struct Case {
        const char* dep;
        const char* arr;
        // Whether the screen must set the shared flag for this pair of time zone offsets.
        bool timeStamp;
    };
    // Offsets 15 apart set the flag in either direction (-10 to 5, 0 to -15), while 10 apart (-5
    // to 5) or 1 apart (10 to 9) clear it.
    const Case cases[] = {
        {"-10", "5", true}, {"0", "-15", true}, {"-5", "5", false}, {"10", "9", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dep) + "/" + c.arr);
        const auto f = parse(todays("501", "A",
                                    QByteArray("DepartureAirportTimeZoneOffset=\"") + c.dep +
                                        "\" ArrivalAirportTimeZoneOffset=\"" + c.arr + "\""))
                           .first();
        // Starts from the opposite value, so that a screen which never writes the flag fails in
        // every case.
        screens.timeStamp = !c.timeStamp;
        show(f);
        EXPECT_EQ(screens.timeStamp, c.timeStamp);
        EXPECT_TRUE(state.isFlightSelected);
        EXPECT_FALSE(screens.isAsded);
        EXPECT_EQ(screens.airLineName, f->AirlineName + " 100");
        ASSERT_NE(details->map(), nullptr);
        EXPECT_EQ(details->map()->size(), QSize(500, 280));
    }
}

TEST_F(TabletDetailsTest, MapProgressIsThePercentCompletedInHundredths) {
    // Departed 10:00, arriving 20:00, it is 13:42 of the pinned day: 37 %.
    pinNow(QDateTime(QDate(2011, 6, 15), QTime(13, 42), Qt::UTC));
    // Both airports have offset 0, so the local times in the answer can be compared with the
    // pinned UTC time as they stand.
    const auto f =
        parse(DetailTest::flightXml(
                  "FlightHistoryId=\"7\" StatusCode=\"A\" Status=\"En Route\" "
                  "ScheduledGateDepartureDate=\"2011-06-15T10:00:00\" "
                  "ScheduledGateArrivalDate=\"2011-06-15T20:00:00\" "
                  "ActualGateDepartureDate=\"2011-06-15T10:00:00\" "
                  "DepartureAirportTimeZoneOffset=\"0\" ArrivalAirportTimeZoneOffset=\"0\""))
            .first();
    show(f);
    // From 10:00 to 13:42 are 222 of the 600 minutes, 37 percent, which the map keeps as the
    // fraction 0.37.
    EXPECT_NEAR(screens.flightPosition, 0.37, 1e-6);
}

TEST_F(TabletDetailsTest, AMissingAirportFallsBackToTheFlightsOwn) {
    // The state still holds the airports of an earlier flight.
    auto stale = std::make_shared<AggregatedAirport>();
    // An airport far from this route, so that a value left over from the earlier flight is easy to
    // tell from the right one.
    stale->AirportCode = "SYD";
    stale->Latitude = "-33.9";
    stale->Longitude = "151.2";
    screens.sourceAirport = stale;
    screens.destAirport = stale;
    // The answer describes only LAX, so the departure airport has no entry of its own and must be
    // made from what the flight says about it.
    const auto f = parse(todays(),
                         "<Airport AirportCode=\"LAX\" Name=\"Los Angeles\" Latitude=\"33.94\" "
                         "Longitude=\"-118.4\"/>")
                       .first();
    show(f);
    ASSERT_TRUE(screens.sourceAirport && screens.destAirport);
    EXPECT_EQ(screens.sourceAirport->AirportCode, "JFK");
    // Checked besides the code, because an old airport with just its code replaced would still put
    // the route's start in the wrong place.
    EXPECT_NE(screens.sourceAirport->Latitude, "-33.9");
    EXPECT_EQ(screens.sourceAirport->Latitude, f->Latitude) << "the flight's completed place";
    EXPECT_EQ(screens.destAirport->AirportCode, "LAX");
}

// The route draws the aircraft and the map carries it as an annotation of its
// own: a plain 70 x 40 view that shows a callout with the flight's name, added
// once however often the map paints.
TEST_F(TabletDetailsTest, TheMapCarriesTheAircraftItDrawsWithACallout) {
    show(parse(todays("501", "A")).first());
    map::MapView* map = details->map();
    ASSERT_NE(map, nullptr);
    // The map also holds annotations of other kinds, so only those of the aircraft's type are
    // collected.
    auto aircraft = [map] {
        QList<std::shared_ptr<FlightAnotation>> out;
        for (const auto& a : map->annotations())
            if (auto f = std::dynamic_pointer_cast<FlightAnotation>(a)) out << f;
        return out;
    };
    // Draws the map into a picture, which makes it paint exactly when the test wants, without
    // waiting for the window.
    auto paint = [map] {
        QImage image(map->size(), QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        map->render(p);
    };
    // The first paint leads to the annotation, which appears only after the main loop has run. The
    // second paint and settle() then give a duplicate the chance to appear before the count is
    // taken.
    paint();
    ASSERT_TRUE(runMainLoopUntil([&] { return !aircraft().isEmpty(); }, 5));
    paint();
    settle();
    ASSERT_EQ(aircraft().size(), 1);
    const auto plane = aircraft().first();
    // The shared state must point to the same object as the map, not to an equal copy.
    EXPECT_EQ(plane, screens.selectedFlightAnotation);
    map::AnnotationView* v = map->viewForAnnotation(plane);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->reuseIdentifier(), "FlightAnotationIdentifier");
    EXPECT_EQ(v->size(), QSizeF(70, 40));
    EXPECT_TRUE(v->canShowCallout());
    map->selectAnnotation(plane);
    EXPECT_FALSE(map->calloutFrame().isEmpty());
}

TEST_F(TabletDetailsTest, FullMapVariantAndTheAirportItOpensOn) {
    // Systems up to and including 4.0 get the plain screen; from 4.1 on the name carries the "_4"
    // ending.
    EXPECT_EQ(JetloreDetails::fullMapClassName(4.0), "ShowFullMapView");
    EXPECT_EQ(JetloreDetails::fullMapClassName(3.2), "ShowFullMapView");
    EXPECT_EQ(JetloreDetails::fullMapClassName(4.1), "ShowFullMapView_4");

    struct Case {
        double version;
        const char* card;
        const char* screen;
        // Which place the full map opens on: 0 for the map card, 1 for the departure ticket, 2 for
        // the arrival ticket.
        int ticket;
    };
    const Case cases[] = {{4.0, "mapCard", "ShowFullMapView", 0},
                          {4.1, "departureTicket", "ShowFullMapView_4", 1},
                          {4.2, "arrivalTicket", "ShowFullMapView_4", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.card);
        // Set before the screen is shown and clicked, because the version decides which full map
        // screen opens.
        DeviceProfile::current().systemVersion = c.version;
        show(parse(todays()).first());
        QWidget* card = details->card(QLatin1String(c.card));
        ASSERT_NE(card, nullptr);
        // The click goes to the card's place in the window, so a card below the visible part of
        // the column must be scrolled up first.
        details->scrollView()->ensureWidgetVisible(card, 0, 0);
        jltest::clickInWindow(card);
        auto* screen = qobject_cast<ShowFullMapView*>(right()->topViewController());
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screenClassName(screen), c.screen);
        EXPECT_EQ(screen->isTickectSelected(), c.ticket);
        EXPECT_EQ(screen->qzObj(), details->qzObj());
    }
}

// ---------------------------------------------------------------- refresh

class TabletRefresh : public TabletDetailsTest {
protected:
    void SetUp() override {
        TabletDetailsTest::SetUp();
        startStandin();
        // In this mode the service answers with whatever setFixture() was given last, so a test
        // decides what the next refresh brings.
        flightData().setMode(standin::FlightDataService::Mode::Fixture);
        // The last query of the application, as the search left it.
        queryURL =
            query::byFlightURL(QStringLiteral("AA"), QStringLiteral("100"), QDate(2011, 6, 15));
    }
    // Presses the refresh button and lets the poll run until it stops.
    void refresh() {
        ASSERT_TRUE(details->refreshBut()->isVisible());
        QTest::mouseClick(details->refreshBut(), Qt::LeftButton);
        // The button is hidden for as long as the poll runs, which stops a second refresh from
        // starting; its return is the sign of the end that the wait below relies on.
        EXPECT_FALSE(details->refreshBut()->isVisible());
        // A guarded pointer, since a successful answer can delete the bar and the spinner in it
        // while the main loop runs.
        QPointer<ui::ActivityIndicator> spinner = ui::viewWithTag<ui::ActivityIndicator>(
            details->toolBarView(), JetloreDetails::kSpinnerTag);
        ASSERT_FALSE(spinner.isNull());
        EXPECT_EQ(spinner->geometry(),
                  QRect(details->refreshBut()->pos() + QPoint(10, 10), QSize(20, 20)));
        ASSERT_TRUE(runMainLoopUntil([&] { return details->refreshBut()->isVisible(); }, 10));
        // An answer lays the screen out again: the old bottom bar, spinner and all, is
        // deleted later, so it may already be gone here. Let it go now, and check the
        // spinner that is left, whichever bar it is in.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (spinner) {
            EXPECT_FALSE(spinner->isAnimating());
        }
        // Looked up again in the bar that is there now, which may be a new one. No spinner at all
        // is as good as one that stands still.
        const auto* now = ui::viewWithTag<ui::ActivityIndicator>(details->toolBarView(),
                                                                 JetloreDetails::kSpinnerTag);
        EXPECT_FALSE(now && now->isAnimating());
    }
};

TEST_F(TabletRefresh, AnAnswerRebuildsTheScreenAndAFailureSaysSo) {
    const auto f = parse(todays()).first();
    fromTrips(f);
    // The selection still names the trip flight, but the store no longer holds it. The refresh has
    // to notice this and turn the screen back into one of a flight that is not filed.
    tripStore().tripList().clear();  // the flight left the trips meanwhile
    show(f, true);
    QScrollArea* column = details->scrollView();
    // The shown flight is second in the answer, so the screen must pick it by its history id 501
    // and not take the first one.
    flightData().setFixture(DetailTest::answerXml(todays("400", "L") + todays("501", "L")));
    Clock::advance(200);  // past the history cache
    refresh();
    EXPECT_TRUE(alertMessages().isEmpty());
    EXPECT_EQ(details->qzObj()->FlightHistoryId, "501");
    EXPECT_EQ(details->qzObj()->StatusCode, "L");
    EXPECT_NE(details->scrollView(), column) << "laid out again";
    EXPECT_FALSE(state.isFromTrips) << "in no trip any more";
    EXPECT_EQ(state.selectedTripFlight, nullptr);
    EXPECT_TRUE(details->toolbarItemNames().contains("AddtoTrip"));
    EXPECT_TRUE(details->lastUpdatedTime()->text().startsWith("lastupdated"));

    // The clock moves past the cache once more, because a cached answer would hide that the
    // service is gone.
    server->stop();
    Clock::advance(200);
    refresh();
    EXPECT_EQ(alertMessages(), QStringList{"NetworkUnavailable"});
    // A failed refresh shows the alert and leaves the flight as it was.
    EXPECT_EQ(details->qzObj()->FlightHistoryId, "501") << "the flight is kept";
}

// Only an answer that holds the shown flight is news of it: one without it leaves
// the last-updated time as it was; one with it says when it left the service,
// also when the history cache serves it again later.
TEST_F(TabletRefresh, TheLastUpdateTimeMovesOnlyWithTheFlight) {
    const auto f = parse(todays()).first();
    show(f);
    const QString shownAtFirst = details->lastUpdatedTime()->text();
    const QString storedAtFirst = state.LUTime;
    struct Case {
        const char* answer;  // history id of the answer's one flight
        int advance;         // seconds since the last refresh (180: the cache's freshness)
        bool fetched;        // a new request reached the service
        bool news;
    };
    // The first answer lacks flight 501, so it is fetched but moves no time. The second holds it
    // and sets the time. The third comes 90 s later, within the 180 s of the cache, so no request
    // is sent and the time stays that of the second fetch.
    const Case cases[] = {
        {"999", 200, true, false},
        {"501", 200, true, true},
        {"501", 90, false, true},
    };
    QDateTime fetchedAt;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.answer << " after " << c.advance << " s");
        flightData().setFixture(DetailTest::answerXml(todays(c.answer, "L")));
        Clock::advance(c.advance);
        // Requests are counted from here, so that an answer from the cache shows as a difference
        // of 0.
        const int sent = flightRequests();
        refresh();
        EXPECT_TRUE(alertMessages().isEmpty());
        EXPECT_EQ(flightRequests(), sent + (c.fetched ? 1 : 0));
        // Not updated for a cached answer, so the last case is compared with the time of the fetch
        // before it and not with the present time.
        if (c.fetched) fetchedAt = Clock::now();
        if (!c.news) {
            EXPECT_EQ(details->lastUpdatedTime()->text(), shownAtFirst);
            EXPECT_EQ(state.LUTime, storedAtFirst);
            continue;
        }
        EXPECT_EQ(details->lastUpdatedTime()->text(), details::lastUpdatedText(fetchedAt));
        // The text kept in the shared state must move together with the label.
        EXPECT_EQ(state.LUTime, details->lastUpdatedTime()->text());
    }
}

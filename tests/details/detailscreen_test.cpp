/*
 * Drives the flight detail screen through taps, settings, saved notes and notifications, then
 * reads back its sections, heights, navigation and the trip records it changes. Flights are parsed
 * from XML; tripFlightFor() puts a matching trip flight into the store, and tests set
 * state.selectedTripFlight before open(), which itself passes on just the flight and the
 * from-trips flag. Sections 0 and 1 are the two cards; the optional rows start at section 2 and
 * the notes row comes last, so section numbers shift with the rows present. Tests that need
 * several fresh screens call SetUp() and TearDown() themselves.
 */
#include <QTest>

#include "airport/airportdetails.h"
#include "core/flightcard.h"
#include "core/notificationnames.h"
#include "core/tripstore.h"
#include "details/detailfixture.h"
#include "details/neighbourscreens.h"
#include "platform/foundation/notifications.h"
#include "platform/ui/actionsheet.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/view.h"
#include "screenkit/noteseditors.h"

using namespace jl;
using Kind = QZDetailStatusViewController::RowKind;

namespace {

class DetailScreen : public DetailTest {};

// The arrival is fixed, so the cases differ in status code and departure alone. It can be a free
// function because flightXml() is a public static member of the fixture.
QByteArray withDeparture(const char* code, const char* dep) {
    return DetailTest::flightXml(QByteArray("FlightHistoryId=\"9\" StatusCode=\"") + code +
                                 "\" ScheduledGateDepartureDate=\"" + dep +
                                 "\" ScheduledGateArrivalDate=\"2011-06-16T01:00:00\"");
}

}  // namespace

// The alert row needs alerts switched on, a device token, a flight neither landed nor cancelled,
// and a departure no earlier than yesterday. The notes row is there in each case.
TEST_F(DetailScreen, SectionsOfASearchedFlightFollowTheAlertSettingsAndStatus) {
    struct Case {
        const char* name;
        bool alerts, token;
        const char* code;
        const char* departure;
        std::vector<int> kinds;
    };
    const std::vector<int> notesOnly{Kind::kNotesRow};
    const std::vector<int> alertAndNotes{Kind::kAlertRow, Kind::kNotesRow};
    // The last two rows sit on either side of the age limit: with the 15th as today, 00:10 on the
    // 14th keeps the alert row and 23:50 on the 13th loses it.
    const Case cases[] = {
        {"alerts off", false, false, "S", "2011-06-15T16:00:00", notesOnly},
        {"alerts on, scheduled", true, true, "S", "2011-06-15T16:00:00", alertAndNotes},
        {"alerts on, airborne", true, true, "A", "2011-06-15T10:00:00", alertAndNotes},
        {"alerts on, no device token", true, false, "S", "2011-06-15T16:00:00", notesOnly},
        {"landed", true, true, "L", "2011-06-15T06:00:00", notesOnly},
        {"cancelled", true, true, "C", "2011-06-15T16:00:00", notesOnly},
        {"departed yesterday", true, true, "S", "2011-06-14T00:10:00", alertAndNotes},
        {"departed before yesterday", true, true, "S", "2011-06-13T23:50:00", notesOnly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp() removes the stored alert setting and token, so a round with alerts does not leak
        // into the next one.
        SetUp();
        if (c.alerts) alertsOn(c.token);
        open(parseOne(answerXml(withDeparture(c.code, c.departure))));
        EXPECT_EQ(kinds(), c.kinds);
        // kinds() starts at section 2, so the two card sections are added back here.
        EXPECT_EQ(detail->tableView()->numberOfSections(), int(c.kinds.size()) + 2);
        // the card rows and their spaces
        EXPECT_EQ(detail->heightForRowAtIndexPath(detail->tableView(), {0, 0}), 145);
        EXPECT_EQ(detail->heightForRowAtIndexPath(detail->tableView(), {1, 0}), 145);
        EXPECT_EQ(detail->heightForHeaderInSection(detail->tableView(), 0), 10);
        EXPECT_EQ(detail->heightForHeaderInSection(detail->tableView(), 1), 0);
        TearDown();
    }
}

// Fills in the booking data of a trip flight and expects one section per kind in a fixed order,
// then empties the data and expects those sections to go.
TEST_F(DetailScreen, SectionsOfATripFlightShowItsBookingRowsInOrder) {
    alertsOn();
    auto flight = parseOne(answerXml(todaysFlight()));
    auto tf = tripFlightFor(flight);
    tf->airlineConfirmationNumber = QStringLiteral("QX7TZL");
    auto res = ArchiveValue::dictionary();
    // The site is present but empty, so it is the telephone number that earns the booking row.
    res.insert(QStringLiteral("reservation_site"), ArchiveValue::string(QStringLiteral("")));
    res.insert(QStringLiteral("reservation_site_phone"),
               ArchiveValue::string(QStringLiteral("(800) 555-0199")));
    tf->reservations = res;
    std::vector<ArchiveValue> people;
    for (const char* name : {"Ada", "Charles", "Grace"}) {
        auto p = ArchiveValue::dictionary();
        p.insert(QStringLiteral("passenger_name"), ArchiveValue::string(QLatin1String(name)));
        people.push_back(p);
    }
    tf->passengers = people;
    // Set before opening: open() doesn't pass the trip flight, and the screen is expected to hold
    // this very object.
    state.selectedTripFlight = tf;
    open(flight, true);

    EXPECT_EQ(detail->selectedTripFlight(), tf);
    EXPECT_TRUE(detail->isExists());
    EXPECT_EQ(kinds(), (std::vector<int>{Kind::kAlertRow, Kind::kConfirmationRow, Kind::kBookingRow,
                                         Kind::kPassengersRow, Kind::kNotesRow}));
    ui::TableView* t = detail->tableView();
    EXPECT_EQ(detail->heightForRowAtIndexPath(t, {2, 0}), 105);
    EXPECT_EQ(detail->heightForRowAtIndexPath(t, {3, 0}), 44);  // one confirmation number
    EXPECT_EQ(detail->heightForRowAtIndexPath(t, {4, 0}), 145);
    EXPECT_EQ(detail->heightForRowAtIndexPath(t, {5, 0}), 152);  // three passengers
    EXPECT_EQ(detail->heightForRowAtIndexPath(t, {6, 0}), 44);   // no note yet
    EXPECT_EQ(detail->heightForHeaderInSection(t, 2), 5);
    // The first row under the cards has a smaller gap, 5, than the rows after it, so the loop
    // starts one section later.
    for (int s = 3; s <= 6; ++s) EXPECT_EQ(detail->heightForHeaderInSection(t, s), 17) << s;

    // An empty confirmation number and empty booking values count as absent.
    tf->airlineConfirmationNumber = QStringLiteral("");
    auto empty = ArchiveValue::dictionary();
    empty.insert(QStringLiteral("reservation_site_url"), ArchiveValue::string(QStringLiteral("")));
    tf->reservations = empty;
    tf->passengers = std::vector<ArchiveValue>{};
    // kinds() reloads the table first, so the open screen takes up the emptied values. The alert
    // row stays because it doesn't depend on booking data.
    EXPECT_EQ(kinds(), (std::vector<int>{Kind::kAlertRow, Kind::kNotesRow}));
}

// Here the booking details come from airObj's reservation instead of the trip flight's own fields.
// Alerts are off, so the confirmation row is section 2 and the booking row section 3.
TEST_F(DetailScreen, TripItFlightWithOnlyABookingConfirmationShowsBothRowsAndItsTapOpensNothing) {
    auto flight = parseOne(answerXml(todaysFlight()));
    auto tf = tripFlightFor(flight);
    tf->airObj = std::make_shared<AirObject>();
    tf->airObj->reserveObject = std::make_shared<ReservationObject>();
    tf->airObj->reserveObject->booking_site_conf_num = QStringLiteral("B-123");
    state.selectedTripFlight = tf;
    open(flight, true);
    EXPECT_EQ(kinds(),
              (std::vector<int>{Kind::kConfirmationRow, Kind::kBookingRow, Kind::kNotesRow}));
    EXPECT_EQ(detail->heightForRowAtIndexPath(detail->tableView(), {2, 0}), 44);
    // A confirmation number gives the row something to show but nothing to call or open, so the
    // tap must neither push a screen nor raise a sheet.
    clickCell(detail->tableView(), {3, 0});
    EXPECT_EQ(nav->topViewController(), detail);
    EXPECT_TRUE(ui::ActionSheet::visibleSheets().isEmpty());

    // With a telephone number the booking sheet opens, the number before Cancel.
    tf->airObj->reserveObject->booking_site_phone = QStringLiteral("(800) 555-0199");
    detail->tableView()->reloadData();
    clickCell(detail->tableView(), {3, 0});
    // The list must hold a sheet before first() is used on it.
    ASSERT_EQ(ui::ActionSheet::visibleSheets().size(), 1);
    ui::ActionSheet* sheet = ui::ActionSheet::visibleSheets().first();
    EXPECT_EQ(sheet->title(), "Additional Information");
    EXPECT_EQ(sheet->buttonTitles(), (QStringList{"(800) 555-0199", "Cancel"}));
    // Closed through Cancel and without animation, so that the sheet is not left open after the
    // test.
    sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex(), false);
}

TEST_F(DetailScreen, CardTapsOpenTheAirportOfTheAnswerOrNothing) {
    const QByteArray airports =
        "<AggregatedAirport AirportCode=\"LAX\" Name=\"Los Angeles International\" City=\"Los "
        "Angeles\"/>";
    open(parseOne(answerXml(todaysFlight(), airports)));
    // The answer describes LAX alone, so the first card has no airport record to open and the tap
    // leaves the detail screen on top.
    clickCell(detail->tableView(), {0, 0});  // JFK: not in the answer
    EXPECT_EQ(nav->topViewController(), detail);

    clickCell(detail->tableView(), {1, 0});
    auto* airport = qobject_cast<AirportDetails*>(nav->topViewController());
    ASSERT_NE(airport, nullptr);
    EXPECT_EQ(airport->recent()->AirportCode, "LAX");
    EXPECT_EQ(airport->qzObject(), detail->qzObj());
    EXPECT_EQ(airport->selectedSegment(), 2);
    EXPECT_EQ(detail->navigationItem().backTitle, "Back");
}

// Starts from a trip flight that matches in every way and lets each case spoil some of the
// matches, so that one way is left, or none. Absent values need their own cases because two null
// QStrings compare equal and would otherwise count as a match.
TEST_F(DetailScreen, IsExistsMatchesByIdTrackingIdOrTheFiveFieldsAndNeverOnAbsentValues) {
    struct Case {
        const char* name;
        std::function<void(TripFlight&, FlightObject&)> edit;
        bool exists;
    };
    const Case cases[] = {
        {"same flight", [](TripFlight&, FlightObject&) {}, true},
        {"by history id only",
         [](TripFlight& t, FlightObject&) {
             // Spoils the tracking id and, through the flight number, the five-field match; the
             // history id is what remains.
             t.trackingId = QStringLiteral("other");
             t.FlightNumber = QStringLiteral("1");
         },
         true},
        {"by tracking id only",
         [](TripFlight& t, FlightObject&) {
             // With another history id and no qzobj to supply a departure date, the tracking id
             // has to make the match.
             t.FlightHistoryId = QStringLiteral("777");
             t.qzobj.reset();
         },
         true},
        {"by the five fields",
         [](TripFlight& t, FlightObject&) {
             t.FlightHistoryId = QStringLiteral("777");
             t.trackingId = QStringLiteral("other");
         },
         true},
        {"five fields, another departure date",
         [](TripFlight& t, FlightObject&) {
             t.FlightHistoryId = QStringLiteral("777");
             t.trackingId = QStringLiteral("other");
             // The replacement record carries just a departure date one day later, which is enough
             // to break the last way of matching.
             auto other = std::make_shared<FlightObject>();
             other->DepartureDate = QStringLiteral("2011-06-16 16:00:00");
             t.qzobj = other;
         },
         false},
        {"absent ids on both sides",
         [](TripFlight& t, FlightObject& f) {
             t.FlightHistoryId = QString();
             f.FlightHistoryId = QString();
             t.trackingId = QStringLiteral("other");
             t.qzobj.reset();
         },
         false},
        {"absent departure dates on both sides",
         [](TripFlight& t, FlightObject& f) {
             t.FlightHistoryId = QStringLiteral("777");
             t.trackingId = QStringLiteral("other");
             f.DepartureDate = QString();
             t.qzobj = std::make_shared<FlightObject>();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // tripFlightFor() appends a trip each time, so a trip left from an earlier round could
        // match in place of the one under test.
        tripStore().tripList().clear();
        auto flight = parseOne(answerXml(todaysFlight()));
        flight->DepartureDate = QStringLiteral("2011-06-15 16:00:00");
        auto tf = tripFlightFor(flight);
        // tripFlightFor() makes qzobj point at the flight itself. A separate record lets a case
        // change one side's date without changing the other's.
        tf->qzobj = parseOne(answerXml(todaysFlight()));  // an equal record of its own
        tf->qzobj->DepartureDate = flight->DepartureDate;
        c.edit(*tf, *flight);
        EXPECT_EQ(details::isInTrips(*flight, tripStore().tripList()), c.exists);
    }
    // A trip flight without a tracking id gets one on the way.
    tripStore().tripList().clear();
    auto flight = parseOne(answerXml(todaysFlight()));
    auto tf = tripFlightFor(flight);
    tf->trackingId = QString();
    // With another history id and no qzobj, the tracking id is the one way left to match, and it
    // is null. The call succeeds because it fills the id in first, so isInTrips() can modify the
    // trips it is given.
    tf->FlightHistoryId = QStringLiteral("777");
    tf->qzobj.reset();
    EXPECT_TRUE(details::isInTrips(*flight, tripStore().tripList()));
    EXPECT_EQ(tf->trackingId, flight->trackingId());
}

// Three parts, each on a fresh environment: a searched flight in no trip gets the button, one
// already in a trip does not, and one opened from the trips list does not.
TEST_F(DetailScreen, AddToTripButtonOnlyForASearchedFlightInNoTrip) {
    auto flight = parseOne(answerXml(todaysFlight()));
    open(flight);
    EXPECT_FALSE(detail->isExists());
    ASSERT_TRUE(detail->navigationItem().rightItem);
    EXPECT_EQ(detail->navigationItem().rightItem->title(), "AddtoTrip");
    detail->navigationItem().rightItem->trigger();
    ASSERT_NE(detail->addTripsPanel(), nullptr);  // the add-to-trip panel slides in over the screen
    EXPECT_EQ(detail->addTripsPanel()->tripView()->parentWidget(), detail->view());
    EXPECT_EQ(nav->topViewController(), detail);
    TearDown();

    SetUp();
    flight = parseOne(answerXml(todaysFlight()));
    tripFlightFor(flight);
    open(flight);
    EXPECT_TRUE(detail->isExists());
    EXPECT_FALSE(detail->navigationItem().rightItem);
    TearDown();

    SetUp();
    // No trip is made for this flight, so it is the from-trips flag that keeps the button away.
    open(parseOne(answerXml(todaysFlight())), true);  // from the trips list
    EXPECT_FALSE(detail->navigationItem().rightItem);
}

// Style 0 stands for no stored setting: the key is left unset and opening the screen is expected
// to store 1. Styles 1 to 3 bring up a FullMapView when the Map segment is clicked; style 4 brings
// up none.
TEST_F(DetailScreen, TitleControlFlipsToTheAirportMapOrTheImageMapByStyle) {
    for (int style : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(style);
        SetUp();
        if (style) UserDefaults::standard().setInteger(QStringLiteral("SelectMapStyle"), style);
        open(parseOne(answerXml(todaysFlight())));
        EXPECT_EQ(UserDefaults::standard().integerForKey(QStringLiteral("SelectMapStyle")),
                  style ? style : 1);
        ui::SegmentedControl* seg = detail->segCntl();
        ASSERT_NE(seg, nullptr);
        EXPECT_EQ(seg->titleForSegmentAtIndex(0), "Details");
        EXPECT_EQ(seg->titleForSegmentAtIndex(1), "Map");
        // Clicks the middle of the segment's own rectangle, so the test goes through real mouse
        // handling and does not depend on the control's width.
        QTest::mouseClick(seg, Qt::LeftButton, {}, seg->rectForSegment(1).center());
        const auto panes = detail->view()->findChildren<FullMapView*>();
        EXPECT_EQ(panes.size(), style == 4 ? 0 : 1);
        if (!panes.isEmpty()) {
            EXPECT_EQ(panes.first()->className(), "FullMapView_4");
            EXPECT_TRUE(panes.first()->isVisible());
            QTest::mouseClick(seg, Qt::LeftButton, {}, seg->rectForSegment(0).center());
            // Going back to Details hides the pane and keeps it alive, which is why the pointer
            // found earlier can still be asked.
            EXPECT_FALSE(panes.first()->isVisible());
        }
        TearDown();
    }
    // The loop ended with a TearDown(), and the framework calls it once more after the test, so an
    // environment is set up again for it.
    SetUp();
}

TEST_F(DetailScreen, TripSyncNotificationsAreHeardOnlyWhileVisible) {
    auto flight = parseOne(answerXml(todaysFlight()));
    auto tf = tripFlightFor(flight);
    state.selectedTripFlight = tf;
    open(flight, true);
    auto& center = NotificationCenter::defaultCenter();

    // The trip list is rebuilt with new objects: the screen follows the tracking id.
    tripStore().tripList().clear();
    // Made from the same flight, the new object gets the same tracking id, which is how the screen
    // can find it in the rebuilt list.
    auto newTf = tripFlightFor(flight);
    center.post(QLatin1String(kUpdateTripsSyncingNotification));
    EXPECT_EQ(detail->selectedTripFlight(), newTf);
    EXPECT_EQ(state.selectedTripFlight, newTf);
    // The selected trip is renewed along with the flight; otherwise the state would still point at
    // a trip that has left the list.
    EXPECT_EQ(state.selTrip, tripStore().tripList().first());

    // Another screen on top: not heard.
    nav->pushViewController(new details::NeighbourScreen(QStringLiteral("X"), {}), false);
    // Emptying the list while the screen is covered makes the difference visible: had it heard the
    // post, it would have dropped the trip flight.
    tripStore().tripList().clear();
    center.post(QLatin1String(kUpdateTripsSyncingNotification));
    EXPECT_EQ(detail->selectedTripFlight(), newTf);

    // Back on top: the flight left the trips, so the screen belongs to none.
    nav->popViewControllerAnimated(false);
    // Posted again because the earlier one went unheard. Now the tracking id is found nowhere, so
    // the screen's trip flight and both selections in the state are cleared.
    center.post(QLatin1String(kUpdateTripsSyncingNotification));
    EXPECT_EQ(detail->selectedTripFlight(), nullptr);
    EXPECT_EQ(state.selectedTripFlight, nullptr);
    EXPECT_EQ(state.selTrip, nullptr);
}

// Follows a note from the row into the editor and back: clearing the text and saving must close
// the editor, empty the flight's note and shrink the row to its 44-pixel height.
TEST_F(DetailScreen, NotesRowOpensTheEditorAndKeepsWhatIsSaved) {
    auto flight = parseOne(answerXml(todaysFlight()));
    flight->notes = QStringLiteral("Seat 14C");
    open(flight);
    const int notes = detail->tableView()->numberOfSections() - 1;
    // A row with a note is at least 44 + 65 = 109 high; the comparison is strict, hence the - 1.
    EXPECT_GT(detail->heightForRowAtIndexPath(detail->tableView(), {notes, 0}), 44 + 65 - 1);
    clickCell(detail->tableView(), {notes, 0});
    auto* editor = qobject_cast<NotesEditViewController*>(nav->topViewController());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->navTitle(), "Notes");
    EXPECT_EQ(editor->notes()->text(), "Seat 14C");
    editor->notes()->setText(QString());
    editor->saveNotesAction();
    // Pending events are run before checking that the editor has closed and the detail screen is
    // on top again.
    QCoreApplication::processEvents();
    EXPECT_EQ(nav->topViewController(), detail);
    EXPECT_TRUE(flight->notes.isEmpty());
    EXPECT_EQ(detail->heightForRowAtIndexPath(detail->tableView(), {notes, 0}), 44);
}

// The notes card, empty or not, stands on the table's ground beside its
// rounded edge, as the cards above it: it is no wider than they are.
TEST_F(DetailScreen, TheNotesCardStandsOnTheTableGround) {
    for (const char* notes : {"", "Seat 14C"}) {
        SCOPED_TRACE(notes);
        auto flight = parseOne(answerXml(todaysFlight()));
        flight->notes = QString::fromLatin1(notes);
        open(flight);
        const int section = detail->tableView()->numberOfSections() - 1;
        // The notes row is the last one, below the cards, so it is scrolled into view before its
        // cell is fetched and drawn.
        detail->tableView()->scrollToRowAtIndexPath({section, 0},
                                                    ui::TableView::ScrollPosition::Bottom, false);
        ui::TableViewCell* cell = detail->tableView()->cellForRowAtIndexPath({section, 0});
        ASSERT_NE(cell, nullptr);
        const QImage image = cell->grab().toImage();
        // Samples one pixel in from each side, at half height and so away from the corners: for a
        // cell 320 wide, x = 1 and x = 318. A card that was too wide would cover these points with
        // its own colour.
        for (int x : {1, image.width() - 2})
            EXPECT_EQ(image.pixelColor(x, image.height() / 2), QColor(84, 99, 124)) << x;
    }
}

// For a trip flight made on the device the note lives in ConfNumber. Saving writes it there and to
// the shown flight, marks both the trip flight and its trip, and stores both.
TEST_F(DetailScreen, NoteOfATripFlightGoesIntoTheTripFlightAndItsStore) {
    // Saving writes to the trip tables, so they have to be in place first.
    ASSERT_TRUE(tripStore().tripsTableMigration());
    auto flight = parseOne(answerXml(todaysFlight()));
    auto tf = tripFlightFor(flight);
    tf->ConfNumber = QStringLiteral("Old note");
    state.selectedTripFlight = tf;
    // The save also marks and stores the selected trip, so the state must name it beforehand.
    state.selTrip = tripStore().tripList().first();
    open(flight, true);
    EXPECT_EQ(flight->notes, "Old note");  // the row copies the trip flight's note
    detail->saveNotesAction(QStringLiteral("New note"));
    EXPECT_EQ(tf->ConfNumber, "New note");
    EXPECT_EQ(tf->Status, 2);
    EXPECT_EQ(state.selTrip->Status, 2);
    EXPECT_EQ(flight->notes, "New note");
    // SetUp() removes this key, so the value found here was written during this test.
    EXPECT_EQ(UserDefaults::standard().stringForKey(QStringLiteral("isDatabaseQuery")), "yes");
    EXPECT_GT(state.selTrip->tripid, 0);  // both stored
    EXPECT_GT(tf->rowId, 0);
}

// A TripIt flight without its object's ids (the notes store's key) keeps its note
// with the shown record rather than dropping it.
TEST_F(DetailScreen, NoteOfATripItFlightIsNotLost) {
    auto flight = parseOne(answerXml(todaysFlight()));
    auto tf = tripFlightFor(flight);
    // An airObj marks the flight as a TripIt one. It is left without ids, so the note has no key
    // to be stored under.
    tf->airObj = std::make_shared<AirObject>();
    state.selectedTripFlight = tf;
    open(flight, true);
    detail->saveNotesAction(QStringLiteral("Lounge pass in the blue folder"));
    EXPECT_EQ(flight->notes, "Lounge pass in the blue folder");
    EXPECT_TRUE(tf->ConfNumber.isNull());  // the TripIt flight's own field is not the note's place
    EXPECT_EQ(tf->Status, 0);
    const int notes = detail->tableView()->numberOfSections() - 1;
    // The height shows that the row really displays the kept note; without one it would be 44.
    EXPECT_GT(detail->heightForRowAtIndexPath(detail->tableView(), {notes, 0}), 44);
}

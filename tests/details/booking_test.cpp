// The booking, passenger, confirmation and notes rows of the detail screen, and
// the row contents the detail screens share.
#include "core/contactlinks.h"
#include "core/customnotes.h"
#include "core/tripstore.h"
#include "details/bookingrows.h"
#include "details/detailfixture.h"
#include "platform/sqlite/statement.h"
#include "platform/system/openurl.h"
#include "platform/ui/actionsheet.h"
#include "platform/ui/view.h"
#include "screenkit/noteseditors.h"
#include "support/dialcases.h"
#include "support/widgetclicks.h"

using namespace jl;
using Kind = QZDetailStatusViewController::RowKind;

namespace {

// Opens the detail screen on a flight of today and checks its booking, confirmation, passenger and
// notes rows. The booking data comes from one of two places: the TripIt objects hung on the trip
// flight by tripItFlight(), or the trip flight's own reservations dictionary. Tests fill these
// first, open the screen, find the row with section(), click it and read the sheet or editor that
// appears. URLs the screen opens end up in `opened`, and notes are checked both on the objects and
// in the database.
class BookingRows : public DetailTest {
protected:
    void SetUp() override {
        DetailTest::SetUp();
        store.migrationforAddingNotes();
        // Stands in for the system's URL opening: the address is noted and reported as opened, so
        // no browser or dialler starts.
        setOpenURLHandler([this](const QUrl& u) {
            opened << u.toString();
            return true;
        });
    }
    void TearDown() override {
        // The handler holds this fixture's pointer, so it has to be gone before the fixture is.
        setOpenURLHandler({});
        DetailTest::TearDown();
    }

    // A TripIt trip flight (trip 77, object `objid`) for a flight of today.
    std::shared_ptr<TripFlight> tripItFlight(const std::shared_ptr<FlightObject>& flight,
                                             qint64 objid = 88) {
        // The trip id is the same for every flight made here and storedNotes() counts on it; tests
        // that need separate notes vary `objid`.
        auto tf = tripFlightFor(flight);
        tf->airObj = std::make_shared<AirObject>();
        tf->airObj->objObject = std::make_shared<ObjectData>();
        tf->airObj->objObject->trip_id = 77;
        tf->airObj->objObject->Objid = objid;
        tf->airObj->reserveObject = std::make_shared<ReservationObject>();
        return tf;
    }
    // Opens the screen for a TripIt trip flight as the trips list does.
    void openFromTrips(const std::shared_ptr<FlightObject>& flight,
                       const std::shared_ptr<TripFlight>& tf) {
        state.selectedTripFlight = tf;
        open(flight, true);
    }
    int section(Kind kind) {
        const int n = detail->tableView()->numberOfSections();
        // The search starts at section 2 and gives -1 for a missing row, which is why callers
        // check for more than 1 before they click.
        for (int s = 2; s < n; ++s)
            if (detail->kindOfSection(s) == kind) return s;
        return -1;
    }
    qint64 storedNotes(qint64 objid) {
        sql::Statement s(state.database(),
                         "select count(*) from flightNotes where tripid=77 and objectid=?");
        s.bindInt(1, objid);
        // -1 means the query gave no row at all, which keeps a failed query apart from a count of
        // 0.
        return s.next() ? s.integer(0) : -1;
    }

    QStringList opened;
};

ui::ActionSheet* onlySheet() {
    const auto sheets = ui::ActionSheet::visibleSheets();
    // Null stands for no sheet and also for several, so a non-null result proves that exactly one
    // is showing.
    return sheets.size() == 1 ? sheets.first() : nullptr;
}

}  // namespace

TEST(BookingURLs, WebAddressIsPrefixedOnlyWithoutASchemeAndOpensOnlyOverHttp) {
    const struct {
        const char* address;
        const char* url;  // "" = opens nothing
    } cases[] = {
        {"www.travelsite.example/booking", "http://www.travelsite.example/booking"},
        {"http://travelsite.example", "http://travelsite.example"},
        {"https://travelsite.example/b?x=1", "https://travelsite.example/b?x=1"},
        {"HTTPS://travelsite.example", "https://travelsite.example"},
        {"  travelsite.example:8080/b ", "http://travelsite.example:8080/b"},
        {"javascript:alert(1)", ""},
        {"file:///etc/passwd", ""},
        {"ftp://travelsite.example", ""},
        {"tel:5551234567", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        // A refused address becomes an invalid QUrl and compares as the empty string, matching the
        // "" entries. A host with a port, as in the address ending in :8080/b, must not be taken
        // for a scheme: it gets the http prefix, while "tel:" is refused.
        const QUrl url = links::webURL(QString::fromUtf8(c.address)).value_or(QUrl());
        EXPECT_EQ(url.isValid() ? url.toString() : QString(), QString::fromUtf8(c.url))
            << c.address;
    }
}

TEST(BookingNote, ShownNoteFollowsItsPreference) {
    const struct {
        std::optional<QString> tripIt;
        const char* conf;
        const char* record;
        const char* text;
        bool copied;
    } cases[] = {
        {QStringLiteral("tripit"), "conf", "record", "tripit", true},
        {QStringLiteral(""), "conf", "record", "conf", true},
        {std::nullopt, "", "record", "record", false},
        {std::nullopt, "", "", "", false},
    };
    for (const auto& c : cases) {
        TripFlight tf;
        tf.ConfNumber = QString::fromUtf8(c.conf);
        FlightObject record;
        record.notes = QString::fromUtf8(c.record);
        // The TripIt note comes first, then the trip flight's ConfNumber, then the record's own
        // notes, an empty text passing the choice on. With "" from TripIt and "conf" on the trip
        // flight the result is "conf", to be copied to the record; a note that came from the
        // record itself needs no copy.
        const details::NoteChoice n = details::chooseNote(c.tripIt, &tf, &record);
        EXPECT_EQ(n.text, QString::fromUtf8(c.text)) << c.text;
        EXPECT_EQ(n.copyToRecord, c.copied) << c.text;
    }
}

// The sheet's number dials as every screen that dials does: the number as
// written, or an alert that it cannot be.
TEST_F(BookingRows, TheSheetDialsTheNumberAsWritten) {
    for (const jltest::DialCase& c : jltest::kDialCases) {
        SCOPED_TRACE(c.written);
        opened.clear();
        auto flight = parseOne(answerXml(todaysFlight()));
        auto tf = tripItFlight(flight);
        tf->airObj->reserveObject->booking_site_phone = QString::fromUtf8(c.written);
        openFromTrips(flight, tf);
        const int booking = section(Kind::kBookingRow);
        ASSERT_GT(booking, 1);
        clickCell(detail->tableView(), {booking, 0});
        ui::ActionSheet* sheet = onlySheet();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->buttonTitleAtIndex(0), QString::fromUtf8(c.written));
        // Button 0 is the phone number here, as the booking has no web address.
        sheet->dismissWithClickedButtonIndex(0, false);
        // Deferred deletions wait for the event loop, which the test does not return to between
        // rounds; delivering them now removes the old sheet before the next one is looked for.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(opened, c.dialled ? QStringList{QLatin1String(c.dialled)} : QStringList{});
        // The alert and the dialling exclude each other: a case without a `dialled` text must
        // raise the alert, and one with it must not.
        EXPECT_EQ(jltest::saidCannotDial(c), !c.dialled);
    }
}

TEST_F(BookingRows, TripItBookingSheetDialsAndOpensByTheButtonPressed) {
    auto flight = parseOne(answerXml(todaysFlight()));
    auto tf = tripItFlight(flight);
    auto& r = *tf->airObj->reserveObject;
    r.booking_site_name = QStringLiteral("Travelsite");
    r.booking_site_url = QStringLiteral("https://travelsite.example/trip");
    r.booking_site_phone = QStringLiteral("(555) 123-4567");
    openFromTrips(flight, tf);
    const int booking = section(Kind::kBookingRow);
    ASSERT_GT(booking, 1);

    // The buttons run phone, web address, Cancel. The dialled number loses its space but keeps
    // brackets and dash: "(555) 123-4567" opens as "tel:(555)123-4567".
    const struct {
        int button;
        const char* opened;  // "" = nothing
    } presses[] = {
        {0, "tel:(555)123-4567"},
        {1, "https://travelsite.example/trip"},
        {2, ""},
    };
    for (const auto& p : presses) {
        opened.clear();
        clickCell(detail->tableView(), {booking, 0});
        ui::ActionSheet* sheet = onlySheet();
        ASSERT_NE(sheet, nullptr) << p.button;
        EXPECT_EQ(sheet->title(), "Travelsite");
        EXPECT_EQ(sheet->buttonTitles(),
                  (QStringList{"(555) 123-4567", "https://travelsite.example/trip", "Cancel"}));
        EXPECT_EQ(sheet->cancelButtonIndex(), 2);
        EXPECT_EQ(sheet->destructiveButtonIndex(), 2);
        sheet->dismissWithClickedButtonIndex(p.button, false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A web address opens once it has been screened.
        if (*p.opened) runMainLoopUntil([&] { return !opened.isEmpty(); }, 10);
        // Joining the list lets one comparison cover all cases: nothing opened gives "", and a
        // second opening would show up after a space.
        EXPECT_EQ(opened.join(QLatin1Char(' ')), QString::fromUtf8(p.opened)) << p.button;
        EXPECT_TRUE(ui::ActionSheet::visibleSheets().isEmpty());
    }
}

// A booking site from the TripIt answer that leads inside this machine or its
// network opens nothing; one out there opens. Each refused site is followed by
// one that opens: the two are screened in turn, so once the second has opened
// the first has been decided.
TEST_F(BookingRows, ABookingSiteLeadingInsideOpensNothing) {
    auto flight = parseOne(answerXml(todaysFlight()));
    // A numeric address, so no name has to be looked up before it can be screened.
    const QString outThere = QStringLiteral("https://93.184.216.34/trips");
    auto press = [&](const QString& site) {
        auto tf = tripItFlight(flight);
        auto& r = *tf->airObj->reserveObject;
        r.booking_site_name = QStringLiteral("Travelsite");
        r.booking_site_url = site;
        openFromTrips(flight, tf);
        clickCell(detail->tableView(), {section(Kind::kBookingRow), 0});
        ui::ActionSheet* sheet = onlySheet();
        // A failed ASSERT leaves just this lambda, not the test; the test goes on to its wait for
        // the outside address.
        ASSERT_NE(sheet, nullptr);
        // With no phone number set, the site takes button 0; value(0) gives an empty string rather
        // than failing if there are no buttons.
        ASSERT_EQ(sheet->buttonTitles().value(0), site);
        sheet->dismissWithClickedButtonIndex(0, false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    // Covers this machine by number, by name and over IPv6, a private network and a link-local
    // address. The one written without a scheme shows that the screening also applies once the
    // prefix has been added.
    for (const char* inside :
         {"http://127.0.0.1:8089/admin", "localhost:631/admin", "http://192.168.1.1/",
          "https://[::1]/", "http://169.254.169.254/"}) {
        SCOPED_TRACE(inside);
        opened.clear();
        press(QString::fromLatin1(inside));
        press(outThere);
        ASSERT_TRUE(runMainLoopUntil([&] { return opened.contains(outThere); }, 10));
        // Compares the whole list, so an inside address opened before or beside the outside one
        // fails the test.
        EXPECT_EQ(opened, QStringList{outThere});
    }
}

// An absent site name gives the title "Additional Information", while an empty one is taken as it
// is and leaves the title empty. A name alone has nothing to dial or open, so no sheet appears.
TEST_F(BookingRows, DeviceBookingSheetTakesItsTitleAndButtonsFromTheFilledValues) {
    const struct {
        const char* site;  // nullptr = absent
        const char* url;
        const char* phone;
        const char* title;  // nullptr = no sheet
        QStringList buttons;
    } cases[] = {
        {"", "travelsite.example", "", "", {"travelsite.example", "Cancel"}},
        {nullptr, nullptr, "555 0101", "Additional Information", {"555 0101", "Cancel"}},
        {"Travelsite", "", "", nullptr, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title ? c.title : "no sheet");
        auto flight = parseOne(answerXml(todaysFlight()));
        auto tf = tripFlightFor(flight);
        auto res = ArchiveValue::dictionary();
        const std::pair<const char*, const char*> values[] = {{"reservation_site", c.site},
                                                              {"reservation_site_url", c.url},
                                                              {"reservation_site_phone", c.phone}};
        // A null value leaves its key out of the dictionary and "" stores an empty string; the
        // first two cases depend on that difference.
        for (const auto& [key, value] : values)
            if (value)
                res.insert(QLatin1String(key), ArchiveValue::string(QString::fromUtf8(value)));
        tf->reservations = res;
        state.selectedTripFlight = tf;
        open(flight, true);
        clickCell(detail->tableView(), {section(Kind::kBookingRow), 0});
        ui::ActionSheet* sheet = onlySheet();
        if (!c.title) {
            EXPECT_EQ(sheet, nullptr);
        } else {
            ASSERT_NE(sheet, nullptr);
            EXPECT_EQ(sheet->title(), QString::fromUtf8(c.title));
            EXPECT_EQ(sheet->buttonTitles(), c.buttons);
            sheet->dismissWithClickedButtonIndex(0, false);
            // A web address opens once it has been screened.
            runMainLoopUntil([&] { return !opened.isEmpty(); }, 10);
            // Button 0 is the web address in one case and the phone number in the other, and
            // either press must open exactly one thing.
            EXPECT_EQ(opened.size(), 1);
        }
        // SetUp() does not empty this list, so it is cleared by hand before the next case.
        opened.clear();
        // Each case gets a fresh screen and store by running the fixture's steps again; the
        // SetUp() after the last case is matched by the framework's own TearDown().
        TearDown();
        SetUp();
    }
}

TEST_F(BookingRows, TripItConfirmationAndTravellerRows) {
    auto flight = parseOne(answerXml(todaysFlight()));
    auto tf = tripItFlight(flight);
    tf->airObj->reserveObject->supplier_conf_num = QStringLiteral("QX7TZL");
    tf->airObj->Traveler.emplace();
    using Name = std::tuple<const char*, const char*, const char*>;
    // The middle name is given, null and empty in turn. The parts are joined with a space whatever
    // they hold, so both missing forms leave two spaces: "Ben  Okafor".
    for (auto [first, middle, last] : {Name{"Anna", "M", "Lindqvist"},
                                       Name{"Ben", nullptr, "Okafor"}, Name{"Chen", "", "Wei"}}) {
        auto t = std::make_shared<Traveler>();
        t->first_name = QString::fromUtf8(first);
        t->middle_name = middle ? QString::fromUtf8(middle) : QString();
        t->last_name = QString::fromUtf8(last);
        tf->airObj->Traveler->append(t);
    }
    openFromTrips(flight, tf);
    EXPECT_EQ(kinds(),
              (std::vector<int>{Kind::kConfirmationRow, Kind::kPassengersRow, Kind::kNotesRow}));
    ui::TableView* t = detail->tableView();
    const int conf = section(Kind::kConfirmationRow), people = section(Kind::kPassengersRow);
    EXPECT_EQ(detail->heightForRowAtIndexPath(t, {conf, 0}), 44);
    EXPECT_EQ(detail->heightForRowAtIndexPath(t, {people, 0}), 152);

    // Asked for directly rather than through the table, so the cell belongs to the test, which
    // deletes it below.
    ui::TableViewCell* cell = detail->cellForRowAtIndexPath(t, {people, 0});
    QStringList names;
    int rules = 0;
    for (QWidget* w : cell->contentView()->findChildren<QWidget*>()) {
        if (auto* l = qobject_cast<ui::Label*>(w); l && !l->text().isEmpty()) names << l->text();
        // Dividing lines are known by their height of 1 and their grey. Three travellers have two
        // of them, one fewer than the names.
        if (w->height() == 1 && ui::backgroundColor(w) == QColor(221, 221, 221)) ++rules;
    }
    EXPECT_EQ(names, (QStringList{"Anna M Lindqvist", "Ben  Okafor", "Chen  Wei"}));
    EXPECT_EQ(rules, 2);
    delete cell;

    tf->airObj->reserveObject->booking_site_conf_num = QStringLiteral("B-123");
    // A second confirmation number doubles the height from 44 to 88. The table is not reloaded in
    // between, so the height must come from the data as it stands now.
    EXPECT_EQ(detail->heightForRowAtIndexPath(t, {section(Kind::kConfirmationRow), 0}), 88);
}

TEST_F(BookingRows, FirstTripItNoteIsStoredOnceAndEditsGoToTheNotesStore) {
    const struct {
        const char* segment;
        const char* reservation;
        const char* first;  // "" = none
    } cases[] = {
        {"Window seat", "Booked by phone", "Window seat"},
        {"", "Booked by phone", "Booked by phone"},
        {"", "", ""},
    };
    qint64 objid = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        // All cases share one database, so each takes its own object id, from 101 on, and does not
        // count the notes of an earlier case.
        ++objid;
        auto flight = parseOne(answerXml(todaysFlight()));
        auto tf = tripItFlight(flight, objid);
        auto seg = std::make_shared<AirSegment>();
        seg->notes = QString::fromUtf8(c.segment);
        // The null first entry and the index 1 show that the note is taken from the trip flight's
        // own segment and not from the start of the list.
        tf->airObj->Segment = QList<std::shared_ptr<AirSegment>>{nullptr, seg};
        tf->segmentIndex = 1;
        tf->airObj->reserveObject->notes = QString::fromUtf8(c.reservation);
        openFromTrips(flight, tf);
        const int notes = section(Kind::kNotesRow);
        EXPECT_EQ(detail->custNotes().value_or(QString()), QString::fromUtf8(c.first));
        EXPECT_EQ(CustomNotes(state, 77, objid).notes, QString::fromUtf8(c.first));
        // An empty note must not leave a row behind: the third case expects a count of 0.
        EXPECT_EQ(storedNotes(objid), *c.first ? 1 : 0);
        // 44 is the height without a note, and any note must make the row taller.
        EXPECT_EQ(detail->heightForRowAtIndexPath(detail->tableView(), {notes, 0}) > 44,
                  *c.first != 0);

        // Later changes at TripIt no longer replace the note; a second opening
        // stores nothing more.
        seg->notes = QStringLiteral("Aisle seat");
        tf->airObj->reserveObject->notes = QStringLiteral("Aisle seat");
        // The case without a first note has nothing stored that a second opening could keep, so it
        // skips this part.
        if (*c.first) {
            open(flight, true);
            EXPECT_EQ(detail->custNotes(), QString::fromUtf8(c.first));
            EXPECT_EQ(storedNotes(objid), 1);
        }

        // The user's edit is the flight's note in the notes store; the trip
        // flight's own field and status stay as they are.
        detail->saveNotesAction(QStringLiteral("Lounge pass in the blue folder"));
        EXPECT_EQ(CustomNotes(state, 77, objid).notes, "Lounge pass in the blue folder");
        // The edit replaces the stored row in the first two cases and creates it in the third, so
        // the count is 1 in each.
        EXPECT_EQ(storedNotes(objid), 1);
        // ConfNumber is where a note goes for a trip flight without TripIt objects; here it has to
        // stay null.
        EXPECT_TRUE(tf->ConfNumber.isNull());
        EXPECT_EQ(tf->Status, 0);
        open(flight, true);
        EXPECT_EQ(detail->custNotes(), "Lounge pass in the blue folder");
        // Opening the screen also copies the stored note to the flight record.
        EXPECT_EQ(flight->notes, "Lounge pass in the blue folder");
    }
}

// A note saved on a trip flight the trip-sync service has not had yet leaves it
// new, and its trip too: the next pass sends them as adds with the note (the
// service drops an update of a flight it does not know). A flight or trip the
// service has becomes changed.
TEST_F(BookingRows, ANoteLeavesAFlightTheServiceHasNotHadNew) {
    // The save writes flight and trip to their tables, which are read back below, so the tables
    // must be in place first.
    ASSERT_TRUE(tripStore().tripsTableMigration());
    struct Case {
        const char* name;
        int flight, trip;            // the statuses before the note
        int flightAfter, tripAfter;  // and after
    } cases[] = {
        {"a new flight in a new trip", kTripStatusAdded, kTripStatusAdded, kTripStatusAdded,
         kTripStatusAdded},
        {"a new flight in a synchronised trip", kTripStatusAdded, kTripStatusInStep,
         kTripStatusAdded, kTripStatusChanged},
        {"a synchronised flight", kTripStatusInStep, kTripStatusInStep, kTripStatusChanged,
         kTripStatusChanged},
        {"a flight changed before", kTripStatusChanged, kTripStatusChanged, kTripStatusChanged,
         kTripStatusChanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so that last() below finds the trip made for this case's flight.
        tripStore().tripList().clear();
        auto flight = parseOne(answerXml(todaysFlight()));
        auto tf = tripFlightFor(flight);
        // The statuses are set before the screen opens, as the starting point that the saved note
        // is measured against.
        tf->Status = c.flight;
        const auto trip = tripStore().tripList().last();
        trip->Status = c.trip;
        state.selectedTripFlight = tf;
        open(flight, true);

        // The notes row, the editor it opens, the note typed and saved.
        const int notes = detail->tableView()->numberOfSections() - 1;
        // The row is clicked through the window at a real position, so it has to be scrolled into
        // view first.
        detail->tableView()->scrollToRowAtIndexPath({notes, 0},
                                                    ui::TableView::ScrollPosition::Middle, false);
        ui::TableViewCell* row = detail->tableView()->cellForRowAtIndexPath({notes, 0});
        ASSERT_NE(row, nullptr);
        jltest::clickInWindow(row, QPoint(150, 20));
        auto* editor = qobject_cast<NotesEditViewController*>(nav->topViewController());
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor->notes(), QStringLiteral("keep me"));
        // The right-hand button of the navigation bar saves the note and leads back to the detail
        // screen, as the check on the top controller confirms.
        jltest::clickInWindow(nav->navigationBar()->rightView());
        QCoreApplication::processEvents();
        ASSERT_EQ(nav->topViewController(), detail);

        EXPECT_EQ(tf->ConfNumber, "keep me");
        // Flight and trip are judged separately: in the second case the flight stays added while
        // its synchronised trip becomes changed.
        EXPECT_EQ(tf->Status, c.flightAfter);
        EXPECT_EQ(trip->Status, c.tripAfter);
        // The same statuses must have reached the database. Each table is narrowed to one id, so
        // the query gives a row just when both the flight and the trip were written.
        sql::Statement stored(state.database(),
                              "select o.Status, t.Status from PLENKOOBJECTS o, PLENKOTRIPS t "
                              "where o.Objectid=? and t.TRIPID=?");
        stored.bindInt(1, tf->rowId).bindInt(2, trip->tripid);
        ASSERT_TRUE(stored.next());
        EXPECT_EQ(stored.integer(0), c.flightAfter);
        EXPECT_EQ(stored.integer(1), c.tripAfter);
    }
}

TEST_F(BookingRows, LocalNoteIsSavedWithTheFlightsOwnTripNotTheSelectedOne) {
    ASSERT_TRUE(tripStore().tripsTableMigration());
    auto flight = parseOne(answerXml(todaysFlight()));
    auto tf = tripFlightFor(flight);
    // The trip flight was filed in the last trip of the list; the pointer is taken now because
    // another trip is appended next.
    const auto own = tripStore().tripList().last();
    auto other = std::make_shared<TripObject>();
    other->tripName = QStringLiteral("Other");
    tripStore().tripList() << other;
    state.selectedTripFlight = tf;
    open(flight, true);
    // Set after the screen has opened, so a save that went by the current selection would reach
    // the wrong trip.
    state.selTrip = other;  // another screen picked another trip meanwhile

    detail->saveNotesAction(QStringLiteral("Gate change likely"));
    EXPECT_EQ(tf->ConfNumber, "Gate change likely");
    EXPECT_EQ(tf->Status, 2);
    EXPECT_EQ(own->Status, 2);
    // Ids above 0 show that trip and flight were written to the database; the other trip keeps id
    // 0 and status 0, so it was left alone.
    EXPECT_GT(own->tripid, 0);
    EXPECT_GT(tf->rowId, 0);
    EXPECT_EQ(other->Status, 0);
    EXPECT_EQ(other->tripid, 0);

    // A trip flight no trip of the list holds keeps its note without a trip write.
    tripStore().tripList().clear();
    detail->saveNotesAction(QStringLiteral("Seat 2A"));
    EXPECT_EQ(tf->ConfNumber, "Seat 2A");
    // The note still reaches both the trip flight and the shown record, and the selected trip,
    // which is also off the list by now, remains unwritten.
    EXPECT_EQ(flight->notes, "Seat 2A");
    EXPECT_EQ(other->tripid, 0);
}

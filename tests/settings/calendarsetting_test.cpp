/*
 * Checks that calendar export keeps one event per flight in step with the user's trips, from the
 * settings switch, from filing a flight, from a lookup and from a deletion. A calendar is a folder
 * below a root in the test's own directory, with its title in a displayname file and its events in
 * .ics files, so results are read straight from disk. The settings screen works through the
 * fixture's exporter, while filing goes through the shared CalendarExport, which a test has to
 * install first and clear afterwards. Switch runs are written in the background, and
 * FlightCalendar::wait() must come before the files are counted.
 */
#include <QDir>
#include <QFile>

#include "platform/ui/switch.h"
#include "platform/ui/tableview.h"
#include "services/calendar/flightcalendar.h"
#include "services/trips/tripfiling.h"
#include "services/trips/tripsservice.h"
#include "settings/calendarsettingview.h"
#include "support/widgetclicks.h"
#include "trips/tripscreenfixture.h"

using jl::calendar::CalendarStore;
using jl::calendar::FlightCalendar;

namespace {

class CalendarSettingTest : public TripScreenTest {
protected:
    void SetUp() override {
        TripScreenTest::SetUp();
        root = dir.filePath(QStringLiteral("calendars"));
        // The root is stored before the exporter is made, so the exporter finds the test's folder
        // whenever it reads the setting.
        jl::UserDefaults::standard().setString(QStringLiteral("calendar/root"), root);
        // The defaults outlive a single test, so a switch left on or a calendar chosen by an
        // earlier one would change what the screen shows first.
        for (const char* key : {"CalendarSync", "ChooseCalendar", "calendar/default"})
            jl::UserDefaults::standard().removeObject(QLatin1String(key));
        exporter = std::make_unique<FlightCalendar>();
    }
    void TearDown() override {
        jl::UserDefaults::standard().removeObject(QStringLiteral("calendar/root"));
        TripScreenTest::TearDown();
    }

    // Makes a calendar by hand: a folder below the root with its title in displayname. The title
    // is written before the write permission is taken away, since a read-only folder would not
    // accept the new file.
    void calendarFolder(const QString& folder, const QString& title, bool writable = true) {
        const QString path = root + QLatin1Char('/') + folder;
        ASSERT_TRUE(QDir().mkpath(path));
        QFile f(path + QStringLiteral("/displayname"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(title.toUtf8());
        f.close();
        if (!writable) QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    // The events of a calendar folder, read back.
    QList<jl::calendar::Event> read(const QString& folder) const {
        QList<jl::calendar::Event> out;
        const QDir d(root + QLatin1Char('/') + folder);
        for (const QString& name : d.entryList({QStringLiteral("*.ics")}, QDir::Files)) {
            QFile f(d.filePath(name));
            if (!f.open(QIODevice::ReadOnly)) continue;
            // Files that cannot be opened or parsed are skipped, so a damaged event shows up as a
            // missing one.
            if (auto e = CalendarStore::fromICalendar(f.readAll())) out << *e;
        }
        return out;
    }
    // Counts the files without opening them, so unlike read() it also counts an event that does
    // not parse.
    int events(const QString& folder) const {
        return int(QDir(root + QLatin1Char('/') + folder)
                       .entryList({QStringLiteral("*.ics")}, QDir::Files)
                       .size());
    }

    // Builds a new screen at each call, and screen points to the latest one. Defaults and folders
    // that a test wants shown have to be in place before this.
    jl::CalendarSettingView* open() {
        screen = new jl::CalendarSettingView(services().trips(), exporter.get());
        show(screen);
        QCoreApplication::processEvents();
        return screen;
    }
    // The switch, and the run it starts written to the end.
    void toggle() {
        auto* sw = screen->syncSwitch();
        ASSERT_NE(sw, nullptr);
        QTest::mouseClick(sw, Qt::LeftButton, {}, QPoint(40, 13));
        FlightCalendar::wait();
    }

    QString root;
    // The screen gets this as a plain pointer, so it has to stay alive as long as the screen is in
    // use.
    std::unique_ptr<FlightCalendar> exporter;
    jl::CalendarSettingView* screen = nullptr;
};

TEST_F(CalendarSettingTest, TheSwitchExportsOwnTripsToTheChosenCalendarAndRemovesThem) {
    // The read-only folder comes first by name, so a default of Home shows that the writable
    // calendars are picked out before one is chosen.
    calendarFolder("a-readonly", "Shared", false);
    calendarFolder("b-home", "Home");
    calendarFolder("c-work", "Work");
    storeTrip("Holiday", {tripFlight("10", "2011-06-20 09:00:00", "2011-06-20 12:00:00"),
                          tripFlight("11", "2011-06-25 18:00:00", "2011-06-25 21:30:00")});
    storeTrip("Meeting", {tripFlight("12", "2011-07-01 07:00:00", "2011-07-01 10:00:00")});
    // Stored as a TripIt trip and not one of the user's own, so its flight must not be exported:
    // the count below is 2 + 1 = 3, not 4.
    tripItTrip("Booked", {tripFlight("13", "2011-07-02 07:00:00", "2011-07-02 10:00:00")});

    open();
    EXPECT_EQ(screen->Caltitles(), (QStringList{"Home", "Work"})) << "read-only is not offered";
    EXPECT_EQ(screen->defCal(), "Home");
    EXPECT_EQ(jl::UserDefaults::standard().stringForKey("ChooseCalendar"), "Home");
    auto* table = screen->calTable();
    ASSERT_EQ(table->numberOfSections(), 1);
    EXPECT_EQ(table->numberOfRowsInSection(0), 1) << "only the switch while export is off";
    EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).height(), 44);

    toggle();
    EXPECT_TRUE(jl::UserDefaults::standard().boolForKey("CalendarSync"));
    // The switch in row 0, then one row per writable calendar: Home in row 1 and Work in row 2.
    EXPECT_EQ(table->numberOfRowsInSection(0), 3);
    EXPECT_EQ(events("b-home"), 3) << "one event per flight of the user's own trips";
    EXPECT_EQ(events("c-work"), 0);
    EXPECT_EQ(events("a-readonly"), 0);
    // The store keeps no identifier with a flight: a rebuilt list still finds
    // every event.
    tripStore().populateTripList();
    auto* home = table->cellForRowAtIndexPath({0, 1});
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->accessoryType(), jl::ui::TableViewCell::AccessoryType::Checkmark);

    // Choosing "Work" moves every event there.
    clickCell(table, {0, 2});
    FlightCalendar::wait();
    EXPECT_EQ(jl::UserDefaults::standard().stringForKey("ChooseCalendar"), "Work");
    EXPECT_EQ(events("b-home"), 0);
    EXPECT_EQ(events("c-work"), 3);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 2})->accessoryType(),
              jl::ui::TableViewCell::AccessoryType::Checkmark);

    toggle();
    EXPECT_FALSE(jl::UserDefaults::standard().boolForKey("CalendarSync"));
    EXPECT_EQ(events("c-work"), 0);
    EXPECT_EQ(table->numberOfRowsInSection(0), 1);
}

TEST_F(CalendarSettingTest, OneWritableCalendarShowsOnlyTheSwitchAndNoneShowsNothing) {
    // sections and syncAfter are what the screen shows and what the stored switch holds once it
    // has been opened.
    struct Case {
        const char* name;
        bool writable;
        int sections;
        bool syncAfter;
    };
    for (const Case& c :
         {Case{"one writable", true, 1, true}, Case{"read-only", false, 0, false}}) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty root, or the calendar of the case before would still be
        // offered.
        QDir(root).removeRecursively();
        calendarFolder("only", "Only", c.writable);
        // Stored as on before the screen opens: with no writable calendar, opening it has to turn
        // the setting off, and with one it has to leave it alone.
        jl::UserDefaults::standard().setBool("CalendarSync", true);
        open();
        EXPECT_EQ(screen->calTable()->numberOfSections(), c.sections);
        EXPECT_EQ(screen->isCalendar(), c.writable);
        EXPECT_EQ(jl::UserDefaults::standard().boolForKey("CalendarSync"), c.syncAfter);
        if (c.sections) {
            // Export is on here, yet there is only the switch row: with a single calendar there is
            // nothing to choose.
            EXPECT_EQ(screen->calTable()->numberOfRowsInSection(0), 1);
        }
        // Gives the folder its write permission back, without which its displayname file could not
        // be deleted by the next case or the final cleanup.
        QFile::setPermissions(root + "/only", QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner);
    }
}

TEST_F(CalendarSettingTest, FilingAFlightMakesItsEventAndTheIdentifierIsKept) {
    calendarFolder("home", "Home");
    jl::UserDefaults::standard().setBool("CalendarSync", true);
    auto saved = std::make_unique<FlightCalendar>();
    // setShared() takes over the exporter, and saved is empty from here on.
    jl::trips::CalendarExport::setShared(std::move(saved));
    auto flight = tripFlight("20", "2011-06-20 09:00:00", "2011-06-20 12:00:00");
    EXPECT_EQ(jl::trips::fileIntoNewTrip(tripStore(), "Trip", flight, nullptr),
              jl::trips::FileResult::Saved);
    // Cleared before the first ASSERT, which leaves the test when it fails and would otherwise
    // leave the shared exporter to the tests that follow.
    jl::trips::CalendarExport::setShared(nullptr);
    ASSERT_FALSE(flight->CalenadrIdentifier.isEmpty());
    EXPECT_EQ(events("home"), 1);
    // This is another FlightCalendar than the one that wrote the event, so the identifier has to
    // lead to the event through the stored calendar.
    EXPECT_TRUE(exporter->store().find(flight->CalenadrIdentifier).has_value());
    exporter->removeEvent(flight->CalenadrIdentifier);
    exporter->removeEvent(flight->CalenadrIdentifier);  // gone: no error
    EXPECT_EQ(events("home"), 0);
}

// A flight filed by hand without its arrival time has its event too: it starts at
// the departure and has no end (no DTEND), whether the switch exports it or the
// filing writes it.
TEST_F(CalendarSettingTest, AFlightWithoutAnArrivalHasAnEventAtItsDeparture) {
    calendarFolder("home", "Home");
    // The empty last argument is the missing arrival time. This flight gets its event from the
    // switch, the one below from being filed.
    storeTrip("Open", {tripFlight("30", "2011-06-20 09:00:00", "")});
    open();
    ASSERT_NE(screen->syncSwitch(), nullptr);
    jltest::clickInWindow(screen->syncSwitch());
    FlightCalendar::wait();
    ASSERT_TRUE(jl::UserDefaults::standard().boolForKey("CalendarSync"));

    auto flight = tripFlight("31", "2011-06-21 07:15:00", "");
    jl::trips::CalendarExport::setShared(std::make_unique<FlightCalendar>());
    EXPECT_EQ(jl::trips::fileIntoNewTrip(tripStore(), "Filed", flight, nullptr),
              jl::trips::FileResult::Saved);
    jl::trips::CalendarExport::setShared(nullptr);
    EXPECT_FALSE(flight->CalenadrIdentifier.isEmpty());

    const QDir home(root + QStringLiteral("/home"));
    const QStringList files = home.entryList({QStringLiteral("*.ics")}, QDir::Files);
    ASSERT_EQ(files.size(), 2);
    QStringList starts;
    for (const QString& name : files) {
        QFile f(home.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        // Calendar lines end in CRLF, so the leading line break ties the match to the start of a
        // line and not to text inside a value.
        EXPECT_TRUE(text.contains("\r\nDTSTART")) << text.constData();
        EXPECT_FALSE(text.contains("DTEND")) << text.constData();
        // An event can state its end as a DURATION in place of DTEND, so both have to be absent.
        EXPECT_FALSE(text.contains("DURATION")) << text.constData();
        const auto e = CalendarStore::fromICalendar(text);
        ASSERT_TRUE(e.has_value());
        EXPECT_FALSE(e->end.isValid());
        starts << e->start.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    }
    // The files come in the order of their names, which says nothing about the times; year-first
    // text sorts by time.
    starts.sort();
    EXPECT_EQ(starts, (QStringList{"2011-06-20 09:00", "2011-06-21 07:15"}));
}

// A flight has one event, and it follows the flight: filed, its times changed by
// a lookup (a single answer with other times, or the span of legs none of which
// is the flight's), the export switched off and on, the flight deleted.
TEST_F(CalendarSettingTest, AFlightsOneEventFollowsItsLookedUpTimes) {
    struct Case {
        const char* name;
        QByteArray answer;
        const char* starts;  // the event's start and end after the lookup
        const char* ends;
    };
    // Builds one flight of an answer from its airports and its scheduled gate times.
    auto leg = [](const char* from, const char* to, const char* dep, const char* arr) {
        return flightXml(QByteArray("StatusCode=\"S\" Status=\"Scheduled\" "
                                    "ScheduledGateDepartureDate=\"") +
                             dep + "\" ScheduledGateArrivalDate=\"" + arr + "\"",
                         from, to);
    };
    // In the second case neither leg is JFK to LAX, so the event runs from the first departure,
    // 08:00, to the last arrival, 13:50.
    const Case cases[] = {
        {"one answer, other times",
         answerXml(leg("JFK", "LAX", "2011-06-15T17:30:00", "2011-06-15T20:45:00")),
         "2011-06-15 17:30:00", "2011-06-15 20:45:00"},
        {"the span of two legs",
         answerXml(leg("JFK", "ORD", "2011-06-15T08:00:00", "2011-06-15T09:40:00") +
                   leg("ORD", "LAX", "2011-06-15T11:00:00", "2011-06-15T13:50:00")),
         "2011-06-15 08:00:00", "2011-06-15 13:50:00"},
    };
    calendarFolder("home", "Home");
    jl::trips::CalendarExport::setShared(std::make_unique<FlightCalendar>());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        jl::UserDefaults::standard().setBool("CalendarSync", true);
        // Gives "start to end" when there is exactly one event and a count such as "2 events"
        // otherwise, so a duplicate or a lost event fails the same comparison as a wrong time.
        auto times = [&] {
            const auto all = read("home");
            return all.size() == 1 ? all[0].start.toString("yyyy-MM-dd HH:mm:ss") + " to " +
                                         all[0].end.toString("yyyy-MM-dd HH:mm:ss")
                                   : QString::number(all.size()) + " events";
        };
        // The filed times differ from those of both answers, so an event that the lookup did not
        // reach cannot pass.
        auto filed = tripFlight("100", "2011-06-15 16:00:00", "2011-06-15 19:10:00");
        ASSERT_EQ(services().trips().fileIntoNewTrip("Trip", filed, nullptr, false),
                  jl::trips::FileResult::Saved);
        EXPECT_EQ(times(), "2011-06-15 16:00:00 to 2011-06-15 19:10:00") << "filed";

        useFixture(c.answer);
        // Each case's own answer, not the last one kept.
        services().status().bypassCacheOnce();
        openTrips();
        trips->dismissModalViewControllerAnimated(false);
        tapAndWait(0, 0);
        const QString lookedUp = QString(c.starts) + " to " + c.ends;
        EXPECT_EQ(times(), lookedUp) << "after the lookup";

        open();
        toggle();
        EXPECT_EQ(events("home"), 0) << "switched off";
        // The events were removed, so this run writes a new one from the stored trip; the
        // looked-up times show that the lookup changed the trip as well as the event.
        toggle();
        EXPECT_EQ(times(), lookedUp) << "switched on again";

        openTrips();
        trips->dismissModalViewControllerAnimated(false);
        auto* table = trips->tripsTableView();
        table->selectRowAtIndexPath({0, 0}, false);
        // Deleting the only trip also leaves the list and the calendar empty for the next case.
        QTest::keyClick(table, Qt::Key_Delete);
        EXPECT_TRUE(services().trips().isEmpty());
        EXPECT_EQ(events("home"), 0) << "deleted";
    }
    jl::trips::CalendarExport::setShared(nullptr);
}

}  // namespace

/*
 * Drives the calendar settings screen against calendars kept as folders on disk, where a
 * displayname file holds the title and the .ics files are counted as events. The fixture points
 * the calendar/root default at a folder of its own; a test then creates calendars, stores trips
 * and opens the screen. Switch and row clicks go through the screen, and their results are read
 * back from the user defaults and the folders. The last test leaves the screen out and files a
 * flight through the trips code with a shared exporter.
 */
#include <QDir>
#include <QFile>

#include "platform/ui/switch.h"
#include "services/calendar/flightcalendar.h"
#include "services/trips/tripfiling.h"
#include "trips/calendarsettingview.h"
#include "tripscreenfixture.h"

using jl::calendar::FlightCalendar;

namespace {

class CalendarSettingTest : public TripScreenTest {
protected:
    // The root is set and the old choices are removed before the exporter is built, so it finds
    // this test's settings whenever it reads them. A calendar choice left by an earlier test would
    // otherwise decide which folder gets the events.
    void SetUp() override {
        TripScreenTest::SetUp();
        root = dir.filePath(QStringLiteral("calendars"));
        jl::UserDefaults::standard().setString(QStringLiteral("calendar/root"), root);
        for (const char* key : {"CalendarSync", "ChooseCalendar", "calendar/default"})
            jl::UserDefaults::standard().removeObject(QLatin1String(key));
        exporter = std::make_unique<FlightCalendar>();
    }
    void TearDown() override {
        jl::UserDefaults::standard().removeObject(QStringLiteral("calendar/root"));
        TripScreenTest::TearDown();
    }

    // Write permission is taken away last, because the displayname file has to be created in the
    // folder first; read and execute stay, so the folder can still be listed. A failed ASSERT here
    // returns from this helper only and does not stop the test that called it.
    void calendarFolder(const QString& folder, const QString& title, bool writable = true) {
        const QString path = root + QLatin1Char('/') + folder;
        ASSERT_TRUE(QDir().mkpath(path));
        QFile f(path + QStringLiteral("/displayname"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(title.toUtf8());
        f.close();
        if (!writable) QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    // Counts the files directly in the folder, without asking the exporter. A folder that does not
    // exist counts as 0.
    int events(const QString& folder) const {
        return int(QDir(root + QLatin1Char('/') + folder)
                       .entryList({QStringLiteral("*.ics")}, QDir::Files)
                       .size());
    }

    // Each call replaces the screen that toggle() and the checks use, so a pointer taken from an
    // earlier screen does not follow along.
    jl::CalendarSettingView* open() {
        screen = new jl::CalendarSettingView(services().trips(), exporter.get());
        show(screen);
        QCoreApplication::processEvents();
        return screen;
    }
    void toggle() {
        auto* sw = screen->syncSwitch();
        ASSERT_NE(sw, nullptr);
        QTest::mouseClick(sw, Qt::LeftButton, {}, QPoint(40, 13));
    }

    QString root;
    std::unique_ptr<FlightCalendar> exporter;
    jl::CalendarSettingView* screen = nullptr;
};

TEST_F(CalendarSettingTest, TheSwitchExportsOwnTripsToTheChosenCalendarAndRemovesThem) {
    // The read-only folder has the name that sorts first, so Home as the default shows that it was
    // passed over and not just listed later.
    calendarFolder("a-readonly", "Shared", false);
    calendarFolder("b-home", "Home");
    calendarFolder("c-work", "Work");
    // Two flights here and one in Meeting make the 3 events expected below; the flight of the
    // TripIt trip would make it 4.
    storeTrip("Holiday", {tripFlight("10", "2011-06-20 09:00:00", "2011-06-20 12:00:00"),
                          tripFlight("11", "2011-06-25 18:00:00", "2011-06-25 21:30:00")});
    storeTrip("Meeting", {tripFlight("12", "2011-07-01 07:00:00", "2011-07-01 10:00:00")});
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
    // Row 0 is the switch, row 1 Home and row 2 Work, which are the index paths used from here on.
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
    struct Case {
        const char* name;
        bool writable;
        int sections;
        bool syncAfter;
    };
    // With one writable calendar the stored setting stays on, yet there is one row, as there is
    // nothing to choose between. With only a read-only one the table has no sections, and opening
    // the screen turns the stored setting off.
    for (const Case& c :
         {Case{"one writable", true, 1, true}, Case{"read-only", false, 0, false}}) {
        SCOPED_TRACE(c.name);
        QDir(root).removeRecursively();
        calendarFolder("only", "Only", c.writable);
        jl::UserDefaults::standard().setBool("CalendarSync", true);
        open();
        EXPECT_EQ(screen->calTable()->numberOfSections(), c.sections);
        EXPECT_EQ(screen->isCalendar(), c.writable);
        EXPECT_EQ(jl::UserDefaults::standard().boolForKey("CalendarSync"), c.syncAfter);
        if (c.sections) {
            EXPECT_EQ(screen->calTable()->numberOfRowsInSection(0), 1);
        }
        // Gives write permission back so that the next pass, or the cleanup after the test, can
        // delete what is inside the folder.
        QFile::setPermissions(root + "/only", QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner);
    }
}

TEST_F(CalendarSettingTest, FilingAFlightMakesItsEventAndTheIdentifierIsKept) {
    calendarFolder("home", "Home");
    jl::UserDefaults::standard().setBool("CalendarSync", true);
    auto saved = std::make_unique<FlightCalendar>();
    // The shared exporter takes ownership and is dropped again right after the filing, so it does
    // not reach other tests. The fixture's own exporter then finds the event by its identifier,
    // which shows that the event lives in the folder and not in the object that wrote it.
    jl::trips::CalendarExport::setShared(std::move(saved));
    auto flight = tripFlight("20", "2011-06-20 09:00:00", "2011-06-20 12:00:00");
    EXPECT_EQ(jl::trips::fileIntoNewTrip(tripStore(), "Trip", flight, nullptr),
              jl::trips::FileResult::Saved);
    jl::trips::CalendarExport::setShared(nullptr);
    ASSERT_FALSE(flight->CalenadrIdentifier.isEmpty());
    EXPECT_EQ(events("home"), 1);
    EXPECT_TRUE(exporter->store().find(flight->CalenadrIdentifier).has_value());
    exporter->removeEvent(flight->CalenadrIdentifier);
    exporter->removeEvent(flight->CalenadrIdentifier);  // gone: no error
    EXPECT_EQ(events("home"), 0);
}

}  // namespace

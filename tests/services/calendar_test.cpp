/*
 * Checks calendar export at three levels: the text of one event, the folders that hold event
 * files, and the export of a trip list into them. The text tests turn events into iCalendar and
 * back without touching a folder. The folder tests build calendars under the fixture's directory,
 * run a store over them and look at the files it leaves. The export tests go from flights in the
 * trip list through the exporter to such folders; each full export or removal is followed by a
 * wait before the files are examined. The last test kills child processes in the middle of a
 * batch.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <cmath>
#include <functional>

#include "core/tripfixture.h"
#include "platform/foundation/strings.h"
#include "platform/foundation/userdefaults.h"
#include "services/calendar/calendarstore.h"
#include "services/calendar/flightcalendar.h"
#include "services/trips/tripsservice.h"
#include "support/outsidenumbers.h"

using jl::calendar::CalendarStore;
using jl::calendar::Event;
using jl::calendar::FlightCalendar;

namespace {

// Builds a wall-clock time that is merely labelled UTC; the zone it belongs to travels separately
// in the event. Half past nine in Asia/Calcutta is therefore wallUtc(..., 9, 30), and comparisons
// do not depend on the device's zone.
QDateTime wallUtc(int y, int mo, int d, int h, int mi) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC);
}

// A calendar on disk is a folder under the root with a "displayname" file that holds its title in
// UTF-8. Folder name and title are separate, so tests can set the listing order and the title
// independently.
void makeCalendar(const QString& root, const QString& folder, const QString& title) {
    ASSERT_TRUE(QDir().mkpath(root + QLatin1Char('/') + folder));
    QFile f(root + QLatin1Char('/') + folder + QStringLiteral("/displayname"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(title.toUtf8());
}

// One byte is enough, since the tests that use this look at whether a name survives and not at
// what the file holds.
void writeFile(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

// Hidden files are left out because QDir::Hidden is not asked for, so a batch's temporaries never
// count as events here. The result is sorted by name and can be compared with a sorted list.
QStringList icsFiles(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.ics")}, QDir::Files, QDir::Name);
}

}  // namespace

// ---------------------------------------------------------------- the iCalendar text

TEST(CalendarText, TimesAreWrittenInTheAirportsZones) {
    struct Case {
        const char* name;
        QString startZone, endZone;
        QDateTime start, end;
        const char* startLine;
        const char* endLine;
    };
    // The zones with a half-hour or quarter-hour offset would reveal a conversion: the digits
    // written must equal the wall time given. In the last case an unknown start zone and an empty
    // end zone both give the "Z" form, again with the digits unchanged.
    const Case cases[] = {
        {"half-hour zone both ends", QStringLiteral("Asia/Calcutta"),
         QStringLiteral("Asia/Calcutta"), wallUtc(2026, 12, 15, 9, 30),
         wallUtc(2026, 12, 15, 11, 45), "DTSTART;TZID=Asia/Calcutta:20261215T093000",
         "DTEND;TZID=Asia/Calcutta:20261215T114500"},
        {"two zones", QStringLiteral("Australia/Adelaide"), QStringLiteral("Asia/Katmandu"),
         wallUtc(2026, 1, 2, 23, 5), wallUtc(2026, 1, 3, 4, 50),
         "DTSTART;TZID=Australia/Adelaide:20260102T230500",
         "DTEND;TZID=Asia/Katmandu:20260103T045000"},
        {"unknown zone is UTC", QStringLiteral("Nowhere/Atlantis"), QString(),
         wallUtc(2026, 3, 1, 8, 0), wallUtc(2026, 3, 1, 9, 0), "DTSTART:20260301T080000Z",
         "DTEND:20260301T090000Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The summary holds a comma and a semicolon on purpose. iCalendar escapes both in text
        // values, so the comparison after reading back covers the escaping and its undoing.
        Event e{QStringLiteral("abc@jetlore"),
                QStringLiteral("Delhi, Mumbai; AI 101"),
                QStringLiteral("note"),
                c.start,
                c.end,
                c.startZone,
                c.endZone};
        const QByteArray text = CalendarStore::toICalendar(e);
        // iCalendar folds a long line by inserting a line break and a space. Joining the pieces
        // again lets the searches below find a line that was split.
        const QString unfolded = QString::fromUtf8(text).remove(QStringLiteral("\r\n "));
        EXPECT_TRUE(unfolded.contains(QLatin1String(c.startLine))) << unfolded.toStdString();
        EXPECT_TRUE(unfolded.contains(QLatin1String(c.endLine))) << unfolded.toStdString();
        // A zone named by an event is defined in the file, under the same name.
        if (c.startZone.startsWith(QLatin1String("A"))) {
            // The two cases with known zones have start zones beginning with "A", which is how the
            // condition leaves out the unknown one, for which no definition is expected.
            EXPECT_TRUE(unfolded.contains(QStringLiteral("TZID:") + c.startZone));
        }

        // Reading starts from the text as written, folds included, and not from the joined copy
        // made for the searches.
        const auto back = CalendarStore::fromICalendar(text);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->uid, e.uid);
        EXPECT_EQ(back->summary, e.summary);
        EXPECT_EQ(back->start, c.start);
        EXPECT_EQ(back->end, c.end);
    }
}

// The last sample is a complete event apart from its missing uid, and that alone makes it
// unreadable: the uid is what names an event's file.
TEST(CalendarText, UnreadableTextIsNoEvent) {
    for (const char* text : {"", "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n", "garbage\n",
                             "BEGIN:VEVENT\r\nSUMMARY:no uid\r\nEND:VEVENT\r\n"})
        EXPECT_FALSE(CalendarStore::fromICalendar(QByteArray(text)).has_value()) << text;
}

// A uid becomes a file name, so an empty one, one with a path separator, a leading dot or a space
// is refused. Uids the store makes itself have to pass the same check.
TEST(CalendarText, OnlyPlainUidsNameFiles) {
    for (const char* uid : {"", "../evil", ".hidden", "a/b", "a b", "x\\y"})
        EXPECT_FALSE(CalendarStore::isSafeUid(QString::fromLatin1(uid))) << uid;
    EXPECT_TRUE(CalendarStore::isSafeUid(CalendarStore::newUid()));
}

// The event's stamp is the application clock's instant written in UTC, whatever
// the device's zone (late in the day, so that a zone's own date differs).
TEST(CalendarText, TheStampIsTheClocksInstantInUtc) {
    // At 23:30:05 UTC on the 15th it is already 08:30:05 on the 16th in Tokyo and still 18:30:05
    // in New York, so a stamp made from local time would differ in both.
    const jltest::ScopedNow now(QDateTime(QDate(2026, 12, 15), QTime(23, 30, 5), Qt::UTC));
    for (const char* tz : {"Asia/Tokyo", "America/New_York", "UTC"}) {
        SCOPED_TRACE(tz);
        const jltest::ScopedTimeZone zone(tz);
        const Event e{QStringLiteral("abc@jetlore"),
                      QStringLiteral("summary"),
                      QString(),
                      wallUtc(2026, 3, 1, 8, 0),
                      wallUtc(2026, 3, 1, 9, 0),
                      QString(),
                      QString()};
        const QString text = QString::fromUtf8(CalendarStore::toICalendar(e));
        // The line breaks on both sides make this a match of the whole line, so nothing may stand
        // before the property name or after the "Z".
        EXPECT_TRUE(text.contains(QLatin1String("\r\nDTSTAMP:20261215T233005Z\r\n")))
            << text.toStdString();
    }
}

// ---------------------------------------------------------------- the folders

class CalendarFolders : public jltest::AppTest {
protected:
    // The path is only computed here. The folder does not exist until a test makes a calendar in
    // it or the store does, which is what the first-run test needs.
    QString root() const { return dir.filePath(QStringLiteral("cal")); }
};

TEST_F(CalendarFolders, AFirstRunMakesOneWritableCalendar) {
    CalendarStore s(root());
    ASSERT_TRUE(s.ensureCalendar());
    ASSERT_EQ(s.calendars().size(), 1);
    EXPECT_TRUE(s.calendars()[0].writable);
    // In Qt's permission flags the mask 0x0077 covers the read, write and execute bits of group
    // and others; none of them may be set.
    EXPECT_EQ(QFileInfo(root()).permissions() & 0x0077, 0) << "the root is owner-only";
    // A second run keeps what is there.
    ASSERT_TRUE(s.ensureCalendar());
    // Still one calendar: the call makes one when there is none and otherwise leaves the root as
    // it is.
    EXPECT_EQ(s.calendars().size(), 1);
}

TEST_F(CalendarFolders, AReadOnlyCalendarIsNotOffered) {
    // The folder prefixes fix the order: the read-only calendar is listed first, so a default that
    // simply took the first calendar would pick the wrong one.
    makeCalendar(root(), QStringLiteral("a-shared"), QStringLiteral("Shared"));
    makeCalendar(root(), QStringLiteral("b-home"), QStringLiteral("Home"));
    makeCalendar(root(), QStringLiteral("c-work"), QStringLiteral("Work"));
    // Without the owner's write bit the folder can still be listed and read, but no file can be
    // created in it.
    QFile::setPermissions(root() + QStringLiteral("/a-shared"),
                          QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    CalendarStore s(root());
    QStringList titles;
    for (const auto& c : s.writableCalendars()) titles << c.title;
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Home"), QStringLiteral("Work")}));
    // With no stored preference the first writable calendar is the default. Further down, a title
    // stored under "calendar/default" takes precedence over that order.
    EXPECT_EQ(s.defaultCalendar()->title, QStringLiteral("Home"));
    EXPECT_FALSE(s.writableCalendarTitled(QStringLiteral("Shared")));
    jl::UserDefaults::standard().setString(QStringLiteral("calendar/default"),
                                           QStringLiteral("Work"));
    EXPECT_EQ(s.defaultCalendar()->title, QStringLiteral("Work"));
    // Nothing is written into it.
    auto shared = s.calendars()[0];
    // The calendar is handed over directly, past the lists that leave it out, so the save itself
    // has to report the failure.
    EXPECT_FALSE(s.save(Event{QStringLiteral("u1"),
                              QStringLiteral("t"),
                              {},
                              wallUtc(2026, 1, 1, 1, 0),
                              wallUtc(2026, 1, 1, 2, 0),
                              {},
                              {}},
                        shared));
    EXPECT_TRUE(icsFiles(shared.path).isEmpty());
}

TEST_F(CalendarFolders, OneEventPerUidAndRemovingAGoneEventIsNoError) {
    makeCalendar(root(), QStringLiteral("a"), QStringLiteral("A"));
    makeCalendar(root(), QStringLiteral("b"), QStringLiteral("B"));
    CalendarStore s(root());
    const auto cals = s.calendars();
    Event e{QStringLiteral("same"),
            QStringLiteral("t"),
            {},
            wallUtc(2026, 1, 1, 1, 0),
            wallUtc(2026, 1, 1, 2, 0),
            {},
            {}};
    // The same uid is saved into two calendars in turn. The second save has to take the file out
    // of the first one, or the event would appear twice.
    ASSERT_TRUE(s.save(e, cals[0]));
    ASSERT_TRUE(s.save(e, cals[1]));  // moves it
    EXPECT_TRUE(icsFiles(cals[0].path).isEmpty());
    EXPECT_EQ(icsFiles(cals[1].path), QStringList{QStringLiteral("same.ics")});
    // Removal names no calendar, so the store has to find the event wherever it is.
    EXPECT_TRUE(s.remove(QStringLiteral("same")));
    EXPECT_TRUE(icsFiles(cals[1].path).isEmpty());
    EXPECT_TRUE(s.remove(QStringLiteral("same")));
    // A uid that cannot name a file has no event, so removing it counts as done, just like
    // removing one that is already gone.
    EXPECT_TRUE(s.remove(QStringLiteral("../../etc/passwd")));
}

// A batch's caller may wait before its files are put in place (for the run's
// pending mark to be durable): by then every event's temporary is written, and no
// event file has been placed or replaced yet; it is asked once.
TEST_F(CalendarFolders, ABatchAsksBeforeItPutsItsFilesInPlace) {
    makeCalendar(root(), QStringLiteral("home"), QStringLiteral("Home"));
    CalendarStore s(root());
    const auto home = s.calendars().first();
    // Both rounds use the same three uids and differ only in the hour the events end, so the
    // second round replaces the files of the first and the end time tells old from new.
    auto eventsEnding = [](int hour) {
        QList<Event> out;
        for (const char* uid : {"one", "two", "three"})
            out << Event{QString::fromLatin1(uid),
                         QStringLiteral("t"),
                         {},
                         wallUtc(2026, 1, 1, 1, 0),
                         wallUtc(2026, 1, 1, hour, 0),
                         {},
                         {}};
        return out;
    };
    // A temporary is named with a dot, the event's file name, another dot and six more characters,
    // for example ".one.ics.Ab3dE9". Hidden files have to be asked for, or the list would be
    // empty.
    const auto temporaries = [&] {
        return QDir(home.path).entryList({QStringLiteral(".*.ics.??????")},
                                         QDir::Files | QDir::Hidden);
    };
    for (int hour : {2, 3}) {
        SCOPED_TRACE(hour == 2 ? "new files" : "files replaced");
        // Empty in the first round and three names in the second, where the names alone could not
        // show a replaced file; the end times read below do that.
        const QStringList before = icsFiles(home.path);
        const auto endOf = [&](const QString& name) {
            QFile f(QDir(home.path).filePath(name));
            return f.open(QIODevice::ReadOnly) ? CalendarStore::fromICalendar(f.readAll())->end
                                               : QDateTime();
        };
        int asked = 0;
        QStringList placedThen, temporariesThen;
        QList<QDateTime> endsThen;
        // The callback runs inside the batch, so it just records what it sees in the folder; the
        // checks follow once the batch has returned.
        const QStringList written = s.saveAll(eventsEnding(hour), home, nullptr, [&] {
            ++asked;
            placedThen = icsFiles(home.path);
            temporariesThen = temporaries();
            for (const QString& name : placedThen) endsThen << endOf(name);
        });
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(written.size(), 3);
        EXPECT_EQ(placedThen, before) << "a file was put in place before the ask";
        EXPECT_EQ(temporariesThen.size(), 3) << "the ask came before the temporaries were written";
        // In the first round there was nothing to read and the loop is empty. In the second, the
        // three files must still end at 2:00 although the batch is about to write 3:00.
        for (const QDateTime& end : endsThen) EXPECT_EQ(end, wallUtc(2026, 1, 1, 2, 0));
        EXPECT_EQ(icsFiles(home.path).size(), 3);
        EXPECT_TRUE(temporaries().isEmpty());
        // After the batch the new end is in place, which shows the wait delayed the replacement
        // and did not prevent it.
        EXPECT_EQ(endOf(QStringLiteral("one.ics")), wallUtc(2026, 1, 1, hour, 0));
    }
}

// A batch of more events than the files it makes ahead of their texts: every
// event is written whole into its own file, with its own text, once, also where
// the files are made faster than the texts (the first events' zones are new to
// the process, so the texts of both threads come into play). An event without a
// start, one whose uid names no file, and a second event under a uid already
// written get none, among the first files and beyond them.
TEST_F(CalendarFolders, EveryEventOfALargeBatchIsWrittenIntoItsOwnFile) {
    constexpr int kEvents = 300;
    const char* const zones[] = {"Pacific/Auckland", "America/Sao_Paulo",  "Africa/Cairo",
                                 "Asia/Tehran",      "Australia/Adelaide", "America/Santiago",
                                 "Europe/Dublin",    "America/Havana",     "Asia/Jerusalem",
                                 "Pacific/Chatham",  "America/St_Johns",   "Europe/Lisbon"};
    makeCalendar(root(), QStringLiteral("home"), QStringLiteral("Home"));
    CalendarStore s(root());
    const auto home = s.calendars().first();
    QList<Event> events;
    // Each event starts a minute after the one before, so e61 starts at 02:01. With its own
    // summary as well, a text that landed in another event's file is noticed.
    for (int i = 0; i < kEvents; ++i)
        events << Event{QStringLiteral("e%1").arg(i),
                        QStringLiteral("Event %1").arg(i),
                        {},
                        wallUtc(2026, 1, 1, 1, 0).addSecs(60 * i),
                        wallUtc(2026, 1, 1, 2, 0).addSecs(60 * i),
                        QString::fromLatin1(zones[i % std::size(zones)]),
                        QString::fromLatin1(zones[(i + 1) % std::size(zones)])};
    QMap<QString, int> expected;  // each file's uid and the event it holds
    for (int i = 0; i < kEvents; ++i) expected.insert(events[i].uid, i);
    // At 3, event 3 loses its start, event 4 gets the uid "../e4" and event 5 repeats "e2". The
    // same happens at 280 to 282, so six of the 300 events get no file and 294 remain.
    for (int at : {3, 280}) {
        events[at].start = QDateTime();
        events[at + 1].uid = QStringLiteral("../e%1").arg(at + 1);
        // The earlier event keeps its place in the expected list: "e2" must hold "Event 2" and not
        // "Event 5".
        events[at + 2].uid = events[at - 1].uid;
        for (int i : {at, at + 1, at + 2}) expected.remove(QStringLiteral("e%1").arg(i));
    }
    bool whole = false;
    const QStringList written = s.saveAll(events, home, &whole);
    // The flag starts as false and must be set by the batch. The six events that cannot be written
    // do not make the batch count as incomplete.
    EXPECT_TRUE(whole);
    EXPECT_EQ(written.size(), expected.size());
    QStringList names;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) names << it.key() + ".ics";
    names.sort();
    EXPECT_EQ(icsFiles(home.path), names);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        // Reading each event back through the store checks the content as well as the name, since
        // a cut-off or mixed-up file would still have the right name.
        const auto e = s.find(it.key());
        ASSERT_TRUE(e.has_value()) << qPrintable(it.key()) << " is not whole";
        EXPECT_EQ(e->summary, events[it.value()].summary) << qPrintable(it.key());
        EXPECT_EQ(e->start, events[it.value()].start) << qPrintable(it.key());
        EXPECT_EQ(e->startZone, events[it.value()].startZone) << qPrintable(it.key());
    }
    // Files that were made ahead but never received a text must be gone too, as must the
    // temporaries of the events that were written.
    EXPECT_TRUE(
        QDir(home.path).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden).isEmpty());
}

// Events removed by name, few (each looked for) or many (the folder listed once):
// exactly the named events go, a link at a name goes (not the file it leads to),
// and a name with no event is no error.
TEST_F(CalendarFolders, RemovingFewOrManyEventsTakesExactlyTheNamedOnes) {
    for (int count : {3, 40}) {
        SCOPED_TRACE(count);
        // Each count gets its own root, so the second pass starts without files from the first.
        const QString r = root() + QString::number(count);
        makeCalendar(r, QStringLiteral("home"), QStringLiteral("Home"));
        CalendarStore s(r);
        const auto home = s.calendars().first();
        QList<Event> events;
        QStringList uids, kept;
        // Even numbers are to go and odd ones to stay. With a count of 3 that gives gone-0, keep-1
        // and gone-2, so both kinds lie mixed in one folder.
        for (int i = 0; i < count; ++i) {
            const QString uid = QStringLiteral("%1-%2").arg(i % 2 ? "keep" : "gone").arg(i);
            events << Event{uid, uid, {}, wallUtc(2026, 1, 1, 1, 0), {}, {}, {}};
            (i % 2 ? kept : uids) << uid;
        }
        ASSERT_EQ(s.saveAll(events, home).size(), count);
        const QString outside = dir.filePath(QStringLiteral("outside%1.ics").arg(count));
        writeFile(outside);
        // The link sits in the calendar under an event's name and leads to a file outside it.
        // Removal must delete the link without following it.
        ASSERT_TRUE(QFile::link(outside, QDir(home.path).filePath(QStringLiteral("link.ics"))));
        uids << QStringLiteral("link") << QStringLiteral("absent");
        // The result is true even though "absent" never had a file.
        EXPECT_TRUE(s.removeAll(uids));
        for (QString& k : kept) k += QStringLiteral(".ics");
        kept.sort();
        EXPECT_EQ(icsFiles(home.path), kept);
        // Asking whether the entry is a link looks at the entry itself, whereas an existence check
        // would follow it to its target.
        EXPECT_FALSE(QFileInfo(QDir(home.path).filePath(QStringLiteral("link.ics"))).isSymLink());
        EXPECT_TRUE(QFile::exists(outside));
    }
}

// What a killed batch left in a calendar goes at the next batch, and only that: a
// hidden file that merely looks like one, a folder, or another name stays.
TEST_F(CalendarFolders, ABatchRemovesOnlyTheTemporariesABatchLeaves) {
    makeCalendar(root(), QStringLiteral("home"), QStringLiteral("Home"));
    CalendarStore s(root());
    const auto home = s.calendars().first();
    // A leftover needs a leading dot, then a name ending in ".ics" in either case, a dot and
    // exactly six characters. "..ics.xxxxxx" qualifies because ".ics" remains after the first dot;
    // ".ics.Ab3dE9" does not, because "ics" has no dot of its own. The others have five or seven
    // characters, no leading dot, no suffix, or a longer extension.
    const struct {
        const char* name;
        bool leftover;
    } cases[] = {
        {".one.ics.Ab3dE9", true}, {".one.ICS.Ab3dE9", true},   {"..ics.xxxxxx", true},
        {".one.ics.Ab3dE", false}, {".one.ics.Ab3dE9x", false}, {"one.ics.Ab3dE9", false},
        {".one.ics", false},       {".one.icsx.Ab3dE9", false}, {".ics.Ab3dE9", false},
    };
    for (const auto& c : cases) writeFile(QDir(home.path).filePath(QString::fromLatin1(c.name)));
    // The folder's name fits the pattern completely, so its being a folder is the one thing that
    // saves it.
    ASSERT_TRUE(QDir(home.path).mkdir(QStringLiteral(".dir.ics.Ab3dE9")));
    // A batch of a single event is enough to set off the clearing. It writes "one.ics", which is
    // not among the names checked below.
    ASSERT_EQ(s.saveAll({Event{QStringLiteral("one"),
                               QStringLiteral("t"),
                               {},
                               wallUtc(2026, 1, 1, 1, 0),
                               {},
                               {},
                               {}}},
                        home)
                  .size(),
              1);
    for (const auto& c : cases)
        EXPECT_EQ(QFile::exists(QDir(home.path).filePath(QString::fromLatin1(c.name))), !c.leftover)
            << c.name;
    EXPECT_TRUE(QFileInfo(QDir(home.path).filePath(QStringLiteral(".dir.ics.Ab3dE9"))).isDir());
}

// ---------------------------------------------------------------- the export

class FlightExport : public TripStoreTest {
protected:
    // The order matters: the base set-up provides the store and the directory, the tables must
    // exist before flights are saved, and the shared state is set before the service and exporter
    // are built.
    void SetUp() override {
        TripStoreTest::SetUp();
        ASSERT_TRUE(trips->tripsTableMigration());
        useKeys();
        jl::AppDelegateState::setShared(&state);  // the zones come from its reference database
        service = std::make_unique<jl::TripsService>(state);
        exporter = std::make_unique<FlightCalendar>(dir.filePath(QStringLiteral("cal")));
    }
    // The service was built on the fixture's state, so it and the exporter are released before the
    // base class takes its parts down.
    void TearDown() override {
        exporter.reset();
        service.reset();
        TripStoreTest::TearDown();
    }
    // The trip list the export runs over: the trips service's.
    jl::TripObjectList& tripList() { return service->store().tripList(); }
    QString calendarPath(const QString& folder) const {
        return dir.filePath(QStringLiteral("cal/") + folder);
    }
    // Builds a trip and puts it in the list the export reads. Flights of an ordinary trip are also
    // saved to the store, so they come back after a reload; those of a TripIt trip exist in the
    // list alone.
    std::shared_ptr<jl::TripObject> addTrip(const QString& name, bool tripit,
                                            QList<std::shared_ptr<jl::TripFlight>> flights) {
        // A TripIt trip lives in the list only (the TripIt tables are not this test's).
        auto t = tripit ? std::make_shared<jl::TripObject>() : newTrip(name);
        t->tripName = name;
        t->isTripit = tripit;
        for (auto& f : flights) {
            if (!tripit) trips->saveMyFlight(*f, t);
            t->tripFlights << f;
        }
        tripList() << t;
        return t;
    }
    std::unique_ptr<jl::TripsService> service;
    std::unique_ptr<FlightCalendar> exporter;
};

// Airports without a zone in the reference table: the answer's offsets turn the
// times into UTC. An offset that no whole number of seconds holds is no offset,
// as a missing one: the times stay as they are.
TEST_F(FlightExport, AnOffsetNoWholeNumberOfSecondsHoldsIsNoOffset) {
    auto f = flight("JL", "1", "XQX", "XQY", "2011-03-02 09:00:00", "2011-03-02 19:00:00");
    auto answer = std::make_shared<jl::FlightObject>();
    // The flight shares this object, so the offsets set in the loop reach the exporter without
    // building a new flight each time.
    f->qzobj = answer;
    for (const jltest::OutsideNumber& n : jltest::kOutsideNumbers) {
        SCOPED_TRACE(n.text);
        answer->DepartureAirportTimeZoneOffset = QString::fromLatin1(n.text);
        answer->ArrivalAirportTimeZoneOffset = QString::fromLatin1(n.text);
        const Event e = exporter->eventFor(*f);
        // With a zone found, the offsets would play no part, so the rest of the check depends on
        // both airports being unknown to the table.
        ASSERT_TRUE(e.startZone.isEmpty());
        // Offsets are in hours and become seconds here. The limit lies just below the largest
        // qint64, about 9.22e18, because converting a larger double to an integer is undefined in
        // C++; infinities and NaN are ruled out first.
        const bool fits = std::isfinite(n.value) && std::fabs(n.value * 3600) < 9.2e18;
        // The sign turns local time into UTC: an offset of 5.5 hours gives -19800 seconds, and a
        // 09:00 departure becomes 03:30.
        const qint64 toUtc = fits ? -qint64(n.value * 3600) : 0;
        EXPECT_EQ(e.start, f->DepartureDate.addSecs(toUtc));
        EXPECT_EQ(e.end, f->ArrivalDate.addSecs(toUtc));
    }
}

TEST_F(FlightExport, SwitchingOnWritesOneEventPerFlightAndOffRemovesThem) {
    makeCalendar(dir.filePath(QStringLiteral("cal")), QStringLiteral("a"), QStringLiteral("A"));
    makeCalendar(dir.filePath(QStringLiteral("cal")), QStringLiteral("b"), QStringLiteral("B"));
    // "B" is the second calendar, so events found there show that the choice was followed and not
    // the order of the folders.
    jl::UserDefaults::standard().setString(QStringLiteral("ChooseCalendar"), QStringLiteral("B"));
    auto holiday =
        addTrip(QStringLiteral("Holiday"), false,
                {flight("AI", "101", "DEL", "BOM", "2026-12-15 09:30:00", "2026-12-15 11:45:00"),
                 flight("AI", "102", "BOM", "DEL", "2026-12-20 18:00:00", "2026-12-20 20:10:00")});
    auto work =
        addTrip(QStringLiteral("Work"), false,
                {flight("UA", "9", "SFO", "JFK", "2026-12-22 07:00:00", "2026-12-22 15:30:00")});
    auto imported =
        addTrip(QStringLiteral("Imported"), true,
                {flight("LH", "400", "FRA", "JFK", "2026-12-23 10:00:00", "2026-12-23 13:00:00")});

    exporter->exportAll(*service);
    // The export's files may be examined only after this wait, and the same holds for each export
    // and removal below.
    FlightCalendar::wait();
    EXPECT_TRUE(icsFiles(calendarPath(QStringLiteral("a"))).isEmpty());
    // Three files stand for two holiday flights, one work flight and one imported flight less one:
    // the imported trip has no event of its own.
    EXPECT_EQ(icsFiles(calendarPath(QStringLiteral("b"))).size(), 3);
    EXPECT_TRUE(imported->tripFlights[0]->CalenadrIdentifier.isEmpty());

    const auto first = holiday->tripFlights[0];
    jl::calendar::Calendar holder;
    // The lookup goes by the identifier the export left on the flight, and also reports which
    // calendar holds the event.
    const auto event = exporter->store().find(first->CalenadrIdentifier, &holder);
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(holder.title, QStringLiteral("B"));
    EXPECT_EQ(event->summary, QStringLiteral("claendarFormat DEL City BOM City AI Air 101"));
    EXPECT_EQ(event->notes, QStringLiteral("Added By Jetlore"));
    EXPECT_EQ(event->startZone, QStringLiteral("Asia/Calcutta"));
    EXPECT_EQ(event->start, wallUtc(2026, 12, 15, 9, 30));
    // On again (without off): the same events, not a second set.
    exporter->exportAll(*service);
    FlightCalendar::wait();
    EXPECT_EQ(icsFiles(calendarPath(QStringLiteral("b"))).size(), 3);
    EXPECT_FALSE(first->CalenadrIdentifier.isEmpty()) << "identifiers are kept";

    // The list rebuilt from the store (which keeps no identifier) finds every event.
    const auto tripitTrip = imported;
    // Reloading rebuilds the trips from the store, so the imported trip, which was never saved
    // there, has to be put back by hand.
    service->reload();
    tripList() << tripitTrip;
    exporter->exportAll(*service);
    FlightCalendar::wait();
    // The count stays the same although the rebuilt flights carry no identifier, so an event's
    // name must be derivable from the stored flight.
    EXPECT_EQ(icsFiles(calendarPath(QStringLiteral("b"))).size(), 3);
    exporter->removeAll(*service);
    FlightCalendar::wait();
    EXPECT_TRUE(icsFiles(calendarPath(QStringLiteral("b"))).isEmpty());
    exporter->removeAll(*service);  // the events are gone: no error
    FlightCalendar::wait();
    (void)work;
}

TEST_F(FlightExport, TheSingleEventMakerFollowsTheSwitchAndTheCalendarRule) {
    auto f = flight("AI", "101", "DEL", "BOM", "2026-12-15 09:30:00", "2026-12-15 11:45:00");
    auto& defaults = jl::UserDefaults::standard();
    defaults.setBool(QStringLiteral("CalendarSync"), false);
    // With the switch off, the result is a null string and not merely an empty one.
    EXPECT_TRUE(exporter->addToCalendar(*f).isNull());

    defaults.setBool(QStringLiteral("CalendarSync"), true);
    // Neither a choice nor a calendar exists at this point, so adding the flight has to provide
    // the calendar as well.
    defaults.removeObject(QStringLiteral("ChooseCalendar"));
    const QString id = exporter->addToCalendar(*f);
    ASSERT_FALSE(id.isEmpty());
    // The first run's calendar, remembered as the choice.
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("ChooseCalendar")),
              exporter->store().calendars()[0].title);

    // A flight that carries its identifier keeps its one event.
    f->CalenadrIdentifier = id;
    EXPECT_EQ(exporter->addToCalendar(*f), id);
    EXPECT_EQ(icsFiles(exporter->store().calendars()[0].path).size(), 1);

    // An identifier that could name another file is not used.
    f->CalenadrIdentifier = QStringLiteral("../../outside");
    const QString fresh = exporter->addToCalendar(*f);
    EXPECT_NE(fresh, f->CalenadrIdentifier);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("outside.ics"))));

    // A choice that names no calendar any more: the default one.
    defaults.setString(QStringLiteral("ChooseCalendar"), QStringLiteral("Gone"));
    EXPECT_TRUE(exporter->chosenCalendar(true).has_value());
}

// An event an earlier version left under another name (made from the flight's
// tracking id, or the identifier the flight carried) is found there: the next
// write replaces it and a removal takes it, so a flight never has two.
TEST_F(FlightExport, AnEventUnderAnEarlierNameIsReplacedNotDuplicated) {
    const QString root = dir.filePath(QStringLiteral("cal"));
    makeCalendar(root, QStringLiteral("home"), QStringLiteral("Home"));
    auto& defaults = jl::UserDefaults::standard();
    defaults.setBool(QStringLiteral("CalendarSync"), true);
    defaults.setString(QStringLiteral("ChooseCalendar"), QStringLiteral("Home"));
    const QString home = calendarPath(QStringLiteral("home"));

    // Each entry computes, from a given flight, the uid under which the older event is planted.
    struct Name {
        const char* name;
        std::function<QString(const jl::TripFlight&)> of;
    };
    const Name names[] = {
        {"tracking id",
         [](const jl::TripFlight& f) {
             // Updating the tracking id changes the flight, so it is done on a copy and the flight
             // under test stays as it was. The name is then "flight-", the 40 hex digits of the
             // id's SHA-1 and "@jetlore".
             jl::TripFlight c = f;
             c.updateTrackingId();
             return QStringLiteral("flight-") +
                    QString::fromLatin1(
                        QCryptographicHash::hash(c.trackingId.toUtf8(), QCryptographicHash::Sha1)
                            .toHex()) +
                    QStringLiteral("@jetlore");
         }},
        {"carried identifier", [](const jl::TripFlight& f) { return f.CalenadrIdentifier; }},
    };
    // A step is one way in which the event is written or removed, with the number of event files
    // that must be left afterwards.
    struct Step {
        const char* name;
        std::function<void(jl::TripFlight&)> run;
        int events;
    };
    const Step steps[] = {
        {"switched on",
         [&](jl::TripFlight&) {
             exporter->exportAll(*service);
             FlightCalendar::wait();
         },
         1},
        {"filed again", [&](jl::TripFlight& f) { exporter->addToCalendar(f); }, 1},
        {"switched off",
         [&](jl::TripFlight&) {
             exporter->removeAll(*service);
             FlightCalendar::wait();
         },
         0},
        {"deleted", [&](jl::TripFlight& f) { exporter->removeEventFor(f); }, 0},
    };
    // Two names and four steps make eight combinations, each starting from an empty calendar and
    // an empty trip list.
    for (const Name& n : names) {
        for (const Step& step : steps) {
            SCOPED_TRACE(std::string(n.name) + ", " + step.name);
            for (const QString& f : icsFiles(home)) QFile::remove(home + QLatin1Char('/') + f);
            tripList().clear();
            auto f =
                flight("AI", "101", "DEL", "BOM", "2026-12-15 09:30:00", "2026-12-15 11:45:00");
            // The identifier is carried in both naming cases. When the event is planted under the
            // tracking id, the flight therefore also points to an event that does not exist.
            f->CalenadrIdentifier = QStringLiteral("3f2b7c1e-older@jetlore");
            addTrip(QStringLiteral("Holiday"), false, {f});
            ASSERT_GT(f->rowId, 0) << "the flight is stored";
            // The old name is worked out after the flight has been stored, so it matches the
            // flight in the state the step will meet.
            const QString old = n.of(*f);
            CalendarStore s(root);
            ASSERT_TRUE(s.save(Event{old,
                                     QStringLiteral("as an earlier version wrote it"),
                                     {},
                                     f->DepartureDate,
                                     f->ArrivalDate,
                                     {},
                                     {}},
                               s.calendars().first()));

            step.run(*f);
            const QStringList files = icsFiles(home);
            EXPECT_EQ(files.size(), step.events) << files.join(' ').toStdString();
            // This holds for the writing steps too: the older file has to go even when a new one
            // takes its place.
            EXPECT_FALSE(files.contains(old + QStringLiteral(".ics")))
                << files.join(' ').toStdString();
            // A wrong count above is reported without ending the test, so the size is checked
            // again before the first entry is taken from a list that may be empty.
            if (step.events == 1 && files.size() == 1) {
                EXPECT_EQ(files.first(), FlightCalendar::uidFor(*f) + QStringLiteral(".ics"));
                const auto event = s.find(FlightCalendar::uidFor(*f));
                ASSERT_TRUE(event.has_value());
                // The older event had another summary, so this text shows that the event was
                // written anew and not just renamed.
                EXPECT_EQ(event->summary,
                          QStringLiteral("claendarFormat DEL City BOM City AI Air 101"));
            }
        }
    }
}

// Writing a calendar's events, killed at random moments again and again: every
// event file left is whole, the one before or the one being written, and the
// next run leaves no temporary file behind.
TEST_F(FlightExport, AKilledBatchLeavesEveryEventFileWhole) {
    constexpr int kFlights = 60, kRounds = 25;
    const QString root = dir.filePath(QStringLiteral("cal"));
    makeCalendar(root, QStringLiteral("home"), QStringLiteral("Home"));
    QList<std::shared_ptr<jl::TripFlight>> flights;
    // The flights differ in their numbers alone, 100 to 159, which is enough for separate events.
    // Their equal arrival times allow one flight to serve as the reference for all files later.
    for (int i = 0; i < kFlights; ++i)
        flights << flight("AI", QString::number(100 + i), "DEL", "BOM", "2026-12-15 09:30:00",
                          "2026-12-15 11:45:00");
    addTrip(QStringLiteral("Long"), false, flights);
    const auto home = CalendarStore(root).calendars().first();
    // Round r's events arrive r minutes later than the flights do.
    auto eventsOf = [&](int round) {
        QList<Event> out;
        for (const auto& f : flights) {
            Event e = exporter->eventFor(*f);
            e.end = e.end.addSecs(60 * round);
            out << e;
        }
        return out;
    };
    // A complete first batch puts all 60 files in place, so each later round replaces existing
    // files and a missing one is an error.
    ASSERT_EQ(CalendarStore(root).saveAll(eventsOf(0), home).size(), kFlights);

    // The batch alone runs in the child: the events are made before the fork.
    auto child = [&](int round, qint64 killAfterMicros, int* status) {
        const QList<Event> events = eventsOf(round);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The byte tells the parent that the child is running, so the delay before the kill is
            // counted from the start of the batch and not from the fork.
            const char go = 'g';
            if (write(fds[1], &go, 1) != 1) _exit(3);
            CalendarStore(root).saveAll(events, home);
            // Leaving with _exit skips destructors and exit handlers. The child is a copy of the
            // test process and must not run the fixture's clean-up on the files the parent still
            // uses.
            _exit(0);
        }
        pollfd p{fds[0], POLLIN, 0};
        char go = 0;
        // The poll gives up after 20 seconds. A plain read could block forever if the child died
        // early, because the parent holds the pipe's writing end open itself.
        const bool started = poll(&p, 1, 20000) == 1 && read(fds[0], &go, 1) == 1;
        if (started && killAfterMicros >= 0) {
            usleep(useconds_t(killAfterMicros));
            kill(pid, SIGKILL);
        }
        // Waiting also makes sure that the child is gone before its files are examined, and it
        // yields the status that tells a kill from a normal exit.
        waitpid(pid, status, 0);
        close(fds[0]);
        close(fds[1]);
        ASSERT_TRUE(started);
    };

    QElapsedTimer timer;
    timer.start();
    int status = 0;
    child(1, -1, &status);
    // The time of one undisturbed round sets the range for the random kills. It includes making
    // the events and the fork, so it is somewhat longer than the batch alone.
    const qint64 wholeMicros = timer.nsecsElapsed() / 1000;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    int killed = 0;
    for (int round = 2; round < kRounds + 2; ++round) {
        SCOPED_TRACE(round);
        // The delay lies between 0 and the measured time, both included, so kills are spread over
        // the batch from its start to about its end.
        child(round, QRandomGenerator::global()->bounded(wholeMicros + 1), &status);
        // A child that finished before the signal reached it has exited normally and is not
        // counted.
        if (WIFSIGNALED(status)) ++killed;
        const QStringList files = icsFiles(home.path);
        // The number must hold at whatever moment the kill came, so an event file may never be
        // removed before its replacement is there.
        ASSERT_EQ(files.size(), kFlights);
        for (const QString& name : files) {
            QFile f(QDir(home.path).filePath(name));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const auto e = CalendarStore::fromICalendar(f.readAll());
            ASSERT_TRUE(e.has_value()) << qPrintable(name) << " is not whole";
            EXPECT_EQ(e->uid + QStringLiteral(".ics"), name);
            // The delay in minutes tells which round wrote the file. Round 1 ran to its end, so
            // nothing of round 0 is left and the smallest value is 1; after a kill in round 5,
            // files may show 5 or an earlier round.
            const qint64 late = flights.first()->ArrivalDate.secsTo(e->end) / 60;
            EXPECT_TRUE(late >= 1 && late <= round) << qPrintable(name) << " ends " << late;
        }
    }
    // Had no child been killed in the middle, the checks above would have seen finished batches
    // alone and proved nothing.
    EXPECT_GT(killed, 0) << "no child was killed before it finished";

    // An undisturbed batch follows the last kill, since clearing up after a killed batch is the
    // next batch's work.
    ASSERT_EQ(CalendarStore(root).saveAll(eventsOf(0), home).size(), kFlights);
    // Hidden files are included in this count. The 60 event files and the calendar's "displayname"
    // make 61, so one leftover temporary is enough to fail.
    EXPECT_EQ(QDir(home.path).entryList(QDir::Files | QDir::Hidden).size(), kFlights + 1)
        << "temporaries left: "
        << QDir(home.path).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();
}

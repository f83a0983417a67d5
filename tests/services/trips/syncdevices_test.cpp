// Two devices of one trip-sync account against the service's stand-in: what a
// trip sync's deletes and inserts do to the calendar events, and which local
// flights count as copies of synchronised ones.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>

#include "core/localtwins.h"
#include "core/servicevalues.h"
#include "platform/foundation/deployment.h"
#include "platform/system/secretstore.h"
#include "services/calendar/calendarstore.h"
#include "services/calendar/flightcalendar.h"
#include "standin.h"
#include "support/appfixture.h"
#include "support/syncdevice.h"
#include "tripsyncservice.h"

using namespace jl;
using jltest::SyncDevice;

namespace {

const char* kSyncEmail = "ann@example.com";
const char* kSyncPassword = "pw 1";

class SyncDevices : public jltest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        service.oauth().addAccount(kSyncEmail, kSyncPassword);
        service.installOn(server);
        ASSERT_GT(server.start(0, "127.0.0.3"), 0);
        Deployment::shared().set("tripsync/apiroot", server.baseUrl() + "/api");
        Deployment::shared().set("tripsync/consumer_key", "sync-key");
        Deployment::shared().set("tripsync/consumer_secret", "sync-secret");
        SecretStore::shared().setBackend(SecretStore::Backend::File);
        // Filed flights get their events in each device's calendar folders.
        trips::CalendarExport::setShared(std::make_unique<calendar::FlightCalendar>());
        a = std::make_unique<SyncDevice>(dir.filePath("a"));
        b = std::make_unique<SyncDevice>(dir.filePath("b"));
    }
    void TearDown() override {
        calendar::FlightCalendar::wait();
        trips::CalendarExport::setShared(nullptr);
        b.reset();
        a.reset();
        server.stop();
        PlenkoObject::sharedPlenkoObject().reset();
        SecretStore::shared().setBackend(SecretStore::Backend::Automatic);
        AppTest::TearDown();
    }

    // A flight between two airports of the reference table, as filing a found
    // flight makes it; `departs` and `arrives` as "yyyy-MM-dd HH:mm:ss".
    static std::shared_ptr<TripFlight> flight(const char* airline, const char* number,
                                              const char* departs, const char* arrives) {
        auto f = std::make_shared<TripFlight>();
        f->AirlineCode = QString::fromLatin1(airline);
        f->AirlineName = f->AirlineCode + QStringLiteral(" Air");
        f->FlightNumber = QString::fromLatin1(number);
        f->AirportCode = QStringLiteral("JFK");
        f->AirportName = QStringLiteral("John F Kennedy Intl");
        f->City = QStringLiteral("New York");
        f->DAirportCode = QStringLiteral("LAX");
        f->DAirportName = QStringLiteral("Los Angeles Intl");
        f->DCity = QStringLiteral("Los Angeles");
        f->DepartureDate = service::wallClock(QString::fromLatin1(departs));
        f->ArrivalDate = service::wallClock(QString::fromLatin1(arrives));
        f->isDepartureTime = f->isArrivalTime = true;
        f->updateTrackingId();
        return f;
    }
    static void file(SyncDevice& d, const QString& trip, const std::shared_ptr<TripFlight>& f) {
        ASSERT_EQ(d.trips().fileIntoNewTrip(trip, f, nullptr, false), trips::FileResult::Saved);
    }

    // The calendar export of the device in use switched off or on, as its settings
    // screen does it.
    static void exportSwitch(SyncDevice& d, bool on) {
        UserDefaults::standard().setBool("CalendarSync", on);
        calendar::FlightCalendar exporter;
        if (on)
            exporter.exportAll(d.trips());
        else
            exporter.removeAll(d.trips());
    }
    // The events in the calendars of the device in use, and the ones its listed
    // flights have: the same, one each, when every flight keeps its one event.
    static QStringList events() {
        calendar::FlightCalendar::wait();
        const calendar::CalendarStore store(calendar::CalendarStore::configuredRoot());
        QStringList uids;
        for (const auto& c : store.calendars())
            for (const auto& e : store.events(c)) uids << e.uid;
        uids.sort();
        return uids;
    }
    static QStringList eventsOfListedFlights(SyncDevice& d) {
        d.trips().reload();
        QStringList uids;
        for (const auto& t : d.trips().trips())
            for (const auto& f : t->tripFlights) uids << calendar::FlightCalendar::uidFor(*f);
        uids.sort();
        return uids;
    }

    standin::Server server;
    standin::TripSyncService service{"sync-key", "sync-secret"};
    std::unique_ptr<SyncDevice> a, b;
};

// A flight filed on A with the export on and deleted on B takes its event with it
// at A's next sync; the other flight keeps its own.
TEST_F(SyncDevices, AFlightDeletedOnAnotherDeviceTakesItsEventAlong) {
    a->use();
    ASSERT_NO_FATAL_FAILURE(a->signIn(kSyncEmail, kSyncPassword));
    UserDefaults::standard().setBool("CalendarSync", true);
    file(*a, "Spring", flight("AA", "100", "2011-04-01 09:00:00", "2011-04-01 12:00:00"));
    file(*a, "Autumn", flight("AA", "300", "2011-10-01 09:00:00", "2011-10-01 12:00:00"));
    ASSERT_NO_FATAL_FAILURE(a->sync());
    ASSERT_EQ(events().size(), 2);

    b->use();
    ASSERT_NO_FATAL_FAILURE(b->signIn(kSyncEmail, kSyncPassword));
    ASSERT_NO_FATAL_FAILURE(b->sync());
    for (const auto& t : b->trips().trips())
        if (t->tripName == "Spring") b->trips().leaveBooking(*t->tripFlights.first());
    ASSERT_NO_FATAL_FAILURE(b->sync());

    a->use();
    ASSERT_NO_FATAL_FAILURE(a->sync());
    ASSERT_EQ(a->listed(), QStringList{"Autumn: AA300 ()"});
    EXPECT_EQ(events(), eventsOfListedFlights(*a));
    exportSwitch(*a, false);
    EXPECT_EQ(events(), QStringList());
}

// The same delete, but A's sync cannot remove the event (a folder stands where
// its file is): the removal stays pending, and the next start's run removes it,
// with the other flight keeping its own event.
TEST_F(SyncDevices, AnEventASyncCouldNotRemoveGoesAtTheNextStart) {
    a->use();
    ASSERT_NO_FATAL_FAILURE(a->signIn(kSyncEmail, kSyncPassword));
    UserDefaults::standard().setBool("CalendarSync", true);
    file(*a, "Spring", flight("AA", "100", "2011-04-01 09:00:00", "2011-04-01 12:00:00"));
    file(*a, "Autumn", flight("AA", "300", "2011-10-01 09:00:00", "2011-10-01 12:00:00"));
    ASSERT_NO_FATAL_FAILURE(a->sync());
    ASSERT_EQ(events().size(), 2);
    EXPECT_FALSE(calendar::FlightCalendar::isRunPending());
    QString springEvent;
    for (const auto& t : a->trips().trips())
        if (t->tripName == "Spring")
            springEvent = calendar::FlightCalendar::uidFor(*t->tripFlights.first());
    ASSERT_FALSE(springEvent.isEmpty());

    b->use();
    ASSERT_NO_FATAL_FAILURE(b->signIn(kSyncEmail, kSyncPassword));
    ASSERT_NO_FATAL_FAILURE(b->sync());
    for (const auto& t : b->trips().trips())
        if (t->tripName == "Spring") b->trips().leaveBooking(*t->tripFlights.first());
    ASSERT_NO_FATAL_FAILURE(b->sync());

    a->use();
    const calendar::CalendarStore store(calendar::CalendarStore::configuredRoot());
    calendar::Calendar holder;
    ASSERT_TRUE(store.find(springEvent, &holder));
    const QString path = holder.path + "/" + springEvent + ".ics";
    QFile event(path);
    ASSERT_TRUE(event.open(QIODevice::ReadOnly));
    const QByteArray bytes = event.readAll();
    event.close();
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkpath(path + "/held"));
    ASSERT_NO_FATAL_FAILURE(a->sync());
    ASSERT_EQ(a->listed(), QStringList{"Autumn: AA300 ()"});
    calendar::FlightCalendar::wait();
    QCoreApplication::processEvents();
    EXPECT_TRUE(calendar::FlightCalendar::isRunPending());

    // As a kill would leave it: the event file back in place. The next start.
    ASSERT_TRUE(QDir(path).removeRecursively());
    ASSERT_TRUE(event.open(QIODevice::WriteOnly));
    event.write(bytes);
    event.close();
    calendar::FlightCalendar().finishPendingRun(a->trips());
    calendar::FlightCalendar::wait();
    QCoreApplication::processEvents();
    EXPECT_EQ(events(), eventsOfListedFlights(*a));
    EXPECT_FALSE(calendar::FlightCalendar::isRunPending());
}

// Signed out, a flight filed, signed in again: the rows the service holds are
// deleted and its trips come down into new rows. Every flight keeps one event,
// then and after the export is switched off and on.
TEST_F(SyncDevices, SigningInAgainLeavesOneEventPerFlight) {
    a->use();
    ASSERT_NO_FATAL_FAILURE(a->signIn(kSyncEmail, kSyncPassword));
    UserDefaults::standard().setBool("CalendarSync", true);
    file(*a, "Spring", flight("AA", "100", "2011-04-01 09:00:00", "2011-04-01 12:00:00"));
    ASSERT_NO_FATAL_FAILURE(a->sync());
    PlenkoObject::sharedPlenkoObject().logoutFromTripit_plenko();

    file(*a, "Autumn", flight("AA", "300", "2011-10-01 09:00:00", "2011-10-01 12:00:00"));
    ASSERT_NO_FATAL_FAILURE(a->signIn(kSyncEmail, kSyncPassword));
    ASSERT_NO_FATAL_FAILURE(a->sync());
    ASSERT_EQ(a->listed(), (QStringList{"Autumn: AA300 ()", "Spring: AA100 ()"}));
    EXPECT_EQ(events(), eventsOfListedFlights(*a)) << "signed in";

    exportSwitch(*a, false);
    EXPECT_EQ(events(), QStringList()) << "switched off";
    exportSwitch(*a, true);
    EXPECT_EQ(events(), eventsOfListedFlights(*a)) << "switched on";
}

// B files DL 1493 in two trips; A, which had them and signed out, files it in a
// trip of its own. The activation's removal of local copies leaves it (it is in
// another trip), and signed in again it goes up with its trip.
TEST_F(SyncDevices, AFlightFiledInOtherTripsElsewhereIsNoLocalCopy) {
    b->use();
    ASSERT_NO_FATAL_FAILURE(b->signIn(kSyncEmail, kSyncPassword));
    file(*b, "Boston", flight("DL", "1493", "2011-06-20 09:00:00", "2011-06-20 12:00:00"));
    file(*b, "Denver", flight("DL", "1493", "2011-06-20 09:00:00", "2011-06-20 12:00:00"));
    ASSERT_NO_FATAL_FAILURE(b->sync());

    a->use();
    ASSERT_NO_FATAL_FAILURE(a->signIn(kSyncEmail, kSyncPassword));
    ASSERT_NO_FATAL_FAILURE(a->sync());
    PlenkoObject::sharedPlenkoObject().logoutFromTripit_plenko();
    file(*a, "Chicago", flight("DL", "1493", "2011-06-20 09:00:00", "2011-06-20 12:00:00"));

    // What an activation removes.
    a->trips().reload();
    for (const qint64 row : localTwinsOfSynchronisedFlights(a->trips().trips()))
        a->trips().deleteFlightRow(row);
    const QStringList all{"Boston: DL1493 ()", "Chicago: DL1493 ()", "Denver: DL1493 ()"};
    EXPECT_EQ(a->listed(), all);

    ASSERT_NO_FATAL_FAILURE(a->signIn(kSyncEmail, kSyncPassword));
    ASSERT_NO_FATAL_FAILURE(a->sync());
    EXPECT_EQ(a->listed(), all);
    QStringList held;
    const QJsonObject snapshot = service.snapshot(kSyncEmail);
    for (auto t = snapshot.begin(); t != snapshot.end(); ++t)
        for (const QJsonValue& f : t.value().toArray())
            held << t.key() + ": " + f["operating_airlinecode"].toString() +
                        f["operating_flightnumber"].toString() + " ()";
    held.sort();
    EXPECT_EQ(held, all) << QJsonDocument(snapshot).toJson().toStdString();
}

}  // namespace

// The trips service: one "mark changed and sync" step after every saved change,
// none after a refusal, and what it tells.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "core/notificationnames.h"
#include "core/tripfixture.h"
#include "platform/foundation/notifications.h"
#include "platform/foundation/userdefaults.h"
#include "services/trips/plenkoobject.h"
#include "services/trips/tripsservice.h"

using namespace jl;

namespace {

// Puts a service on the base fixture's state, with a defaults file in the fixture's directory, so
// that the mark a saved filing leaves can be read back and set by the tests.
class TripsServiceTest : public TripStoreTest {
protected:
    // The base set-up comes first because `dir`, `trips` and `state` are its members. The defaults
    // path and the table migration are settled before the service is built on them.
    void SetUp() override {
        TripStoreTest::SetUp();
        UserDefaults::setStandardPath(dir.filePath("defaults.ini"));
        trips->tripsTableMigration();
        service = std::make_unique<TripsService>(state);
    }
    // The service goes while the base fixture's state it was built on still stands.
    void TearDown() override {
        service.reset();
        UserDefaults::setStandardPath({});
        TripStoreTest::TearDown();
    }
    QString marked() const { return UserDefaults::standard().stringForKey("isDatabaseQuery"); }

    std::unique_ptr<TripsService> service;
};

TEST_F(TripsServiceTest, OnlyASavedFilingMarksTheStoreChanged) {
    auto first = flight("AA", "100", "JFK", "LAX", "2011-06-15 10:30:00", "2011-06-15 13:45:00");
    trips::TripPtr made;
    ASSERT_EQ(service->fileIntoNewTrip("Spring", first, &made), trips::FileResult::Saved);
    EXPECT_EQ(marked(), "yes");
    service->reload();
    ASSERT_EQ(service->trips().size(), 1);
    // Compares pointers: looking a flight up leads back to the very trip object in the list, not
    // to an equal copy.
    EXPECT_EQ(service->tripOf(service->trips()[0]->tripFlights[0]), service->trips()[0]);

    // The calls are stored as lambdas and run in the loop below, so that the mark can be set to
    // "no" before each of them.
    struct Case {
        const char* what;
        std::function<trips::FileResult()> file;
        trips::FileResult expected;
    } cases[] = {
        {"no name", [&] { return service->fileIntoNewTrip("", first); }, trips::FileResult::NoName},
        {"name taken", [&] { return service->fileIntoNewTrip("Spring", first); },
         trips::FileResult::NameTaken},
        {"no trip", [&] { return service->fileIntoExistingTrip(nullptr, first); },
         trips::FileResult::NoTrip},
        {"duplicate", [&] { return service->fileIntoExistingTrip(service->trips()[0], first); },
         trips::FileResult::Duplicate},
    };
    for (const auto& c : cases) {
        // The first filing left "yes" behind. Starting from "no" makes a mark written by a refusal
        // visible.
        UserDefaults::standard().setString("isDatabaseQuery", "no");
        EXPECT_EQ(c.file(), c.expected) << c.what;
        EXPECT_EQ(marked(), "no") << c.what << ": a refusal writes nothing";
    }
}

TEST_F(TripsServiceTest, TellsTheListAndTheSyncState) {
    QSignalSpy changed(service.get(), &TripsService::tripsChanged);
    QSignalSpy syncing(service.get(), &TripsService::syncStateChanged);
    service->reload();
    EXPECT_EQ(changed.count(), 1);
    // A sync pass's start or end, announced by the client.
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kUpdateTripsSyncingNotification));
    // The spies count from their creation, so the reload gave the first tripsChanged and the
    // notification adds the second. The main loop is not turned in between, so the service has to
    // answer inside post().
    EXPECT_EQ(syncing.count(), 1);
    EXPECT_EQ(changed.count(), 2) << "no pass runs: the list was built again";
}

// The sync client reads and writes the service's own store, and only while the
// service lives: its answers land in the list the screens show.
TEST_F(TripsServiceTest, TheSyncClientWorksOnTheServicesStoreWhileItLives) {
    PlenkoObject& client = PlenkoObject::sharedPlenkoObject();
    EXPECT_EQ(client.tripStore(), &service->store());
    auto f = flight("AA", "100", "JFK", "LAX", "2011-06-15 10:30:00", "2011-06-15 13:45:00");
    ASSERT_EQ(service->fileIntoNewTrip("Spring", f, nullptr, false), trips::FileResult::Saved);
    client.getTripsForSync();
    ASSERT_EQ(client.trips.size(), 1);
    EXPECT_EQ(client.trips[0]->tripName, "Spring");
    // The client is shared by the whole process, so what this test loaded into it is cleared
    // before the service goes. TearDown's own reset of the service pointer then finds it empty and
    // does nothing.
    client.reset();
    service.reset();
    EXPECT_EQ(client.tripStore(), nullptr);
}

}  // namespace

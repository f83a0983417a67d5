// The alert switch's logic as the tablet's alert card uses it: a trip flight or a
// flight record, the add-to-trip step, a withdrawal without an id.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "alertserver.h"
#include "core/flightobject.h"
#include "core/servicevalues.h"
#include "core/tripmodel.h"
#include "details/alerts/alertswitch.h"
#include "platform/foundation/deployment.h"
#include "platform/foundation/runloop.h"
#include "platform/foundation/userdefaults.h"
#include "services.h"
#include "standin.h"
#include "support/appfixture.h"
#include "support/standins.h"

using namespace jl;

namespace {

class AlertSwitchTest : public jltest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        openStore();
        store.migrationforAddingPushNotifications();
        // The defaults move to the test's own directory before the device token is written below,
        // so the token stays out of the standard settings.
        UserDefaults::setStandardPath(dir.filePath("defaults.ini"));
        ASSERT_NO_FATAL_FAILURE(jltest::startStandins(server));
        UserDefaults::standard().setString("APNSDeviceToken", QString(64, QLatin1Char('c')));
    }
    void TearDown() override {
        // The row goes while the server and the test's defaults still stand; left to the member
        // destructors it would outlive both.
        row.reset();
        server.stop();
        UserDefaults::setStandardPath({});
        AppTest::TearDown();
    }
    void make() {
        // A new row replaces the last one, but the two counters run on, so tests compare them with
        // an earlier reading.
        row = std::make_unique<AlertSwitch>(
            AlertSwitch::Owner{[this] { ++refreshes; }, [this] { ++panels; }});
    }
    QStringList sentIds() const {
        QStringList ids;
        // A body that is not JSON, or has no such key, adds an empty string, so the list stays in
        // step with the requests.
        for (const auto& r : server.requests())
            ids << QJsonDocument::fromJson(QByteArray::fromStdString(r.body))
                       .object()
                       .value("trackingid")
                       .toString();
        return ids;
    }
    bool waitIdle() {
        return runMainLoopUntil([&] { return !row->isRegisteringFlight(); }, 5);
    }

    standin::Server server;
    std::unique_ptr<AlertSwitch> row;
    int refreshes = 0, panels = 0;
};

std::shared_ptr<TripFlight> tripFlight(const char* number) {
    auto f = std::make_shared<TripFlight>();
    f->AirlineCode = "AA";
    f->FlightNumber = number;
    f->AirportCode = "JFK";
    f->DAirportCode = "LAX";
    f->DepartureDate = service::wallClock("2011-06-15 10:30:00");
    f->ArrivalDate = service::wallClock("2011-06-15 13:45:00");
    // Comes last because the id is made from the fields filled above.
    f->updateTrackingId();
    return f;
}

TEST_F(AlertSwitchTest, TheTripFlightIsRegisteredWhenThereIsOneElseTheFlightRecord) {
    auto record = std::make_shared<FlightObject>();
    record->AirlineCode = "AA";
    record->FlightNumber = "88";
    record->AirportCode = "JFK";
    record->DAirportCode = "LAX";
    record->PublishedDepartureDate = "2011-06-15 10:30:00";
    record->PublishedArrivalDate = "2011-06-15 13:45:00";
    auto tf = tripFlight("77");
    struct Case {
        const char* name;
        bool withTripFlight;
        QString id;
    } cases[] = {
        {"trip flight", true, tf->trackingId},
        {"flight record", false, "AA,88,2011-06-15T10:30,JFK,LAX,2011-06-15T13:45"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make();
        // Both cases share one server, so the second starts from the first one's count.
        const int before = int(server.requests().size());
        // The record is passed in both cases: id 77 in the first shows that the trip flight wins
        // when both are there.
        row->registerForAlerts(c.withTripFlight ? tf.get() : nullptr, record.get());
        EXPECT_TRUE(row->isRegisteringFlight());
        ASSERT_TRUE(waitIdle());
        ASSERT_EQ(int(server.requests().size()), before + 1);
        EXPECT_EQ(sentIds().last(), c.id);
        EXPECT_TRUE(AlertSwitch::isOn(c.id));
    }
}

TEST_F(AlertSwitchTest, TheAddToTripStepIsBusyUntilItEnds) {
    make();
    row->beginAddToTrip();
    EXPECT_EQ(panels, 1);
    EXPECT_TRUE(row->isRegisteringFlight());
    // Read after the step began, so redraws made by its start do not count.
    const int shown = refreshes;
    row->endAddToTrip();
    EXPECT_FALSE(row->isRegisteringFlight());
    EXPECT_EQ(refreshes, shown + 1);
    row->endAddToTrip();  // no step: nothing to redraw
    EXPECT_EQ(refreshes, shown + 1);
}

TEST_F(AlertSwitchTest, NothingToWithdrawLeavesTheRowIdle) {
    make();
    row->withdraw(QString());
    EXPECT_FALSE(row->isRegisteringFlight());
    EXPECT_EQ(DeleteAPNSFlight::sharedDeleteAPNSFlight().delegate(), nullptr);
    EXPECT_FALSE(AlertSwitch::isOn(QString()));
    // Gives a request that was sent after all the time to reach the server before the list is
    // checked.
    runMainLoopFor(0.1);
    EXPECT_TRUE(server.requests().empty());
}

}  // namespace

// A push alert as the shell offers it: the box while the application is active,
// and what its "View" button opens.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "core/servicevalues.h"
#include "platform/foundation/userdefaults.h"
#include "platform/ui/alertview.h"
#include "platform/ui/viewcontroller.h"
#include "platform/ui/window.h"
#include "services/alerts/detailsneighbour.h"
#include "services/services.h"
#include "services/status/statusservice.h"
#include "services/trips/tripfiling.h"
#include "services/trips/tripsservice.h"
#include "shell/appdelegate.h"
#include "support/appfixture.h"
#include "support/startedapp.h"

using namespace jl;

namespace {

class Push : public jltest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        UserDefaults::setStandardPath(dir.filePath("defaults.ini"));
    }
    void TearDown() override {
        ui::AlertView::dismissAll();
        UserDefaults::setStandardPath({});
        AppTest::TearDown();
    }
};

// Incoming alerts against a trip list, with the application's own delegate
// answering the alert box's buttons.
class IncomingAlert : public Push {
protected:
    void SetUp() override {
        Push::SetUp();
        useKeys();
        delegate = std::make_unique<AppDelegate_iPhone>();
        services = std::make_shared<AppDetailsNeighbour>();
        // As the shell wires it: the service tells, the delegate shows the box.
        QObject::connect(services.get(), &AppDetailsNeighbour::alertArrived,
                         [this](const QString& text) {
                             ++arrived;
                             delegate->offerAlert(text);
                         });
        // Whether the application is active is the test's here
        // (PushOnTheStartedApp checks it through the real start).
        services->setIsActive([this] { return active; });
        services->setTripFlightOpener([this](const auto& trip, const auto& f) {
            opened << trip->tripName + ":" + f->FlightNumber;
        });
        delegate->setDetailsNeighbour(services);
        // As the real start wires them (PushOnTheStartedApp checks the status
        // service's bypass through it).
        services->setTrips(&delegate->services().trips());
        services->setStatus(&delegate->services().status());
        auto trip = std::make_shared<TripObject>();
        trip->tripName = "Spring";
        for (const char* n : {"100", "200", "100"}) {
            auto f = std::make_shared<TripFlight>();
            f->AirlineCode = "AA";
            f->FlightNumber = n;
            f->AirportCode = "JFK";
            f->DAirportCode = "LAX";
            f->DepartureDate = service::wallClock("2011-06-15 10:30:00");
            f->ArrivalDate = service::wallClock("2011-06-15 13:45:00");
            f->flightPlenkoid = QString("O-%1").arg(trip->tripFlights.size());
            trip->tripFlights << f;
        }
        delegate->services().trips().store().tripList() << trip;
    }
    void TearDown() override {
        ui::AlertView::dismissAll();
        services.reset();
        delegate.reset();
        Push::TearDown();
    }
    static QVariantMap payload(const char* json) {
        return QJsonDocument::fromJson(json).object().toVariantMap();
    }

    std::unique_ptr<AppDelegate_iPhone> delegate;
    std::shared_ptr<AppDetailsNeighbour> services;
    bool active = true;
    int arrived = 0;
    QStringList opened;
};

TEST_F(IncomingAlert, ActiveOffersTheFlightAndViewOpensByObjectThenTrackingId) {
    services->didReceiveRemoteNotification(payload(
        R"({"aps":{"alert":"Gate changed to B7"},"objectid":"O-1","trackingid":"AA,100,2011-06-15T10:30,JFK,LAX,2011-06-15T13:45"})"));
    EXPECT_EQ(arrived, 1) << "the service tells once";
    ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1);
    ui::AlertView* box = ui::AlertView::visibleAlerts().first();
    EXPECT_EQ(box->title(), "Jetlore");
    EXPECT_EQ(box->message(), "Gate changed to B7");
    EXPECT_EQ(box->buttonTitles(), (QStringList{"Close", "View"}));
    EXPECT_TRUE(opened.isEmpty()) << "nothing opens before View";
    box->press("View");
    // The object id first, then the first flight of that tracking id in trip order.
    EXPECT_EQ(opened, (QStringList{"Spring:200", "Spring:100"}));
    EXPECT_TRUE(delegate->viewTrackingId.isEmpty());
    EXPECT_TRUE(delegate->flightobjectid.isEmpty());
    EXPECT_TRUE(delegate->services().status().bypassesCache());
    EXPECT_EQ(delegate->selectedTripFlight,
              delegate->services().trips().trips()[0]->tripFlights[0]);
}

TEST_F(IncomingAlert, InactiveOpensAtOnceAndUnknownOrMissingIdsOpenNothing) {
    active = false;
    services->didReceiveRemoteNotification(payload(R"({"aps":{"alert":"x"},"objectid":"O-2"})"));
    EXPECT_TRUE(ui::AlertView::visibleAlerts().isEmpty());
    EXPECT_EQ(opened, QStringList{"Spring:100"});

    opened.clear();
    services->didReceiveRemoteNotification(payload(R"({"aps":{"alert":"x"},"objectid":"O-99"})"));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(delegate->flightobjectid.isEmpty()) << "cleared all the same";

    active = true;
    services->didReceiveRemoteNotification(payload(R"({"aps":{"alert":"no ids"}})"));
    services->didReceiveRemoteNotification(payload(R"({"aps":{"alert":"odd"},"trackingid":7})"));
    EXPECT_EQ(arrived, 0) << "an inactive application or an alert without ids tells nothing";
    EXPECT_TRUE(ui::AlertView::visibleAlerts().isEmpty());
    EXPECT_TRUE(opened.isEmpty());
}

// ---- the application started as `main` starts it

class PushOnTheStartedApp : public jltest::StartedAppTest {};

// While the window is on screen an alert is offered in a box, whichever window
// has the keyboard (another application, a second instance beside it); once the
// window is minimised or hidden the application has been left, and the alert's
// trip flight opens at once.
TEST_F(PushOnTheStartedApp, OfferedWhileTheWindowIsOnScreenOpenedAtOnceOnceItIsLeft) {
    for (const DeviceFamily family : {DeviceFamily::Phone, DeviceFamily::Tablet}) {
        const bool tablet = family == DeviceFamily::Tablet;
        SCOPED_TRACE(tablet ? "tablet" : "phone");
        startApp(family);
        // A flight filed into a trip (one of its own for each family: they share
        // the documents folder), and the alert about it.
        const QString number = tablet ? "200" : "100";
        StatusService& status = delegate().services().status();
        status.runOnAnswer(answerXml(airborneLeg("AA", number, "JFK", "LAX")));
        ASSERT_EQ(status.answer().JetloreObjects->size(), 1);
        TripsService& trips = delegate().services().trips();
        ASSERT_EQ(trips.fileIntoNewTrip(
                      tablet ? "East" : "West",
                      trips.tripFlightFromFlight(status.answer().JetloreObjects->first()), nullptr,
                      false),
                  trips::FileResult::Saved);
        trips.reload();
        settle();
        std::shared_ptr<TripFlight> flight;
        for (const auto& trip : trips.trips())
            for (const auto& f : trip->tripFlights)
                if (f->FlightNumber == number) flight = f;
        ASSERT_TRUE(flight);
        flight->updateTrackingId();
        const QVariantMap alert{{"aps", QVariantMap{{"alert", "Gate changed to B7"}}},
                                {"trackingid", flight->trackingId}};
        serviceAnswers(answerXml(airborneLeg("AA", number, "JFK", "LAX")));
        // The screens the flight's details open on.
        auto* nav = tablet ? shell()->rightNavbar()
                           : qobject_cast<ui::NavigationController*>(window->rootViewController());
        ASSERT_NE(nav, nullptr);
        const QStringList before = stack(nav);
        const QString detail = tablet ? "JetloreDetails" : "QZDetailStatusViewController";

        // The keyboard goes to another window: still on screen, the alert is offered.
        QWidget elsewhere;
        elsewhere.resize(200, 100);
        elsewhere.show();
        elsewhere.activateWindow();
        ASSERT_TRUE(runMainLoopUntil(
            [&] { return elsewhere.isActiveWindow() && !window->isActiveWindow(); }, 5));
        start->detailsNeighbour().didReceiveRemoteNotification(alert);
        settle();
        EXPECT_EQ(alertMessages(), QStringList{"Gate changed to B7"});
        EXPECT_EQ(stack(nav), before) << "opened without the box";
        ui::AlertView::dismissAll();

        // Minimised: the flight opens at once, without a box, its status asked of
        // the service whatever the history cache holds: the same alert again
        // within the cache's freshness asks again.
        window->showMinimized();
        settle();
        auto flightRequests = [&] {
            int n = 0;
            for (const auto& r : server->requests())
                if (r.path == "/development/xml") ++n;
            return n;
        };
        for (int time = 1; time <= 2; ++time) {
            SCOPED_TRACE(time);
            const int asked = flightRequests();
            start->detailsNeighbour().didReceiveRemoteNotification(alert);
            EXPECT_TRUE(runMainLoopUntil([&] { return stack(nav).last() == detail; }, 10))
                << stack(nav).join(",").toStdString();
            EXPECT_EQ(alertMessages(), QStringList());
            EXPECT_EQ(flightRequests(), asked + 1);
            EXPECT_FALSE(status.bypassesCache()) << "for the one lookup only";
        }

        endApp();
    }
}

}  // namespace

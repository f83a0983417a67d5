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
#include "services/alerts/alertservices.h"
#include "services/services.h"
#include "services/trips/tripsservice.h"
#include "shell/appdelegate.h"
#include "support/appfixture.h"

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
        services = std::make_shared<AppDetailServices>();
        // As the shell wires it: the service tells, the delegate shows the box.
        QObject::connect(services.get(), &AppDetailServices::alertArrived,
                         [this](const QString& text) {
                             ++arrived;
                             delegate->offerAlert(text);
                         });
        services->setIsActive([this] { return active; });
        services->setTripFlightOpener([this](const auto& trip, const auto& f) {
            opened << trip->tripName + ":" + f->FlightNumber;
        });
        delegate->setDetailServices(services);
        services->setTrips(&delegate->services().trips());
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
        delegate->services().trips().store().TripList << trip;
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
    std::shared_ptr<AppDetailServices> services;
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
    EXPECT_TRUE(delegate->updateWithOutCache);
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

}  // namespace

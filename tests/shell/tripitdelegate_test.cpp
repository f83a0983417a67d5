// The delegate's TripIt side: the sign-in that starts an import, the import's
// flags and alerts, and the trips screen's TripIt deletes.
#include <gtest/gtest.h>

#include "core/notificationnames.h"
#include "core/tripitrecords.h"
#include "core/tripitsettings.h"
#include "core/tripstore.h"
#include "platform/foundation/deployment.h"
#include "platform/foundation/notifications.h"
#include "platform/foundation/runloop.h"
#include "platform/foundation/strings.h"
#include "platform/foundation/userdefaults.h"
#include "platform/system/openurl.h"
#include "platform/system/secretstore.h"
#include "platform/ui/alertview.h"
#include "platform/ui/window.h"
#include "services/services.h"
#include "services/tripit/tripitclient.h"
#include "services/trips/tripsservice.h"
#include "shell/appdelegate.h"
#include "standin.h"
#include "support/appfixture.h"
#include "tripitservice.h"
#include "trips/tripsneighbour.h"

using namespace jl;

namespace {

class TripItDelegate : public jltest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        useKeys();
        UserDefaults::setStandardPath(dir.filePath("defaults.ini"));
        SecretStore::shared().setBackend(SecretStore::Backend::File);
        service.installOn(server);
        service.addDemoTrips("", "2026-12-15");
        // Port 0 lets the system pick a free port, so the base URL can be read only after the
        // server has started.
        ASSERT_GT(server.start(0, "127.0.0.2"), 0);
        Deployment::shared().set("tripit/webroot", server.baseUrl() + "/");
        setOpenURLHandler([this](const QUrl& u) {
            opened << u;
            return true;
        });
        delegate = std::make_unique<AppDelegate_iPhone>();
        trips = std::make_shared<AppTripsNeighbour>(delegate->services());
        // Set before the launch call, so that the launch already finds this neighbour.
        delegate->setTripsNeighbour(trips);
        delegate->didFinishLaunchingWithOptions({});
    }
    void TearDown() override {
        ui::AlertView::dismissAll();
        trips.reset();
        delegate.reset();
        // The handler captures the fixture, so it must not outlive it.
        setOpenURLHandler({});
        server.stop();
        SecretStore::shared().setBackend(SecretStore::Backend::Automatic);
        UserDefaults::setStandardPath({});
        AppTest::TearDown();
    }
    // The browser sign-in, back through the callback URL.
    void signIn() {
        trips->loginToTripIt();
        // The list of opened URLs is not emptied here, so this wait holds only for the first
        // sign-in of a test.
        ASSERT_TRUE(runMainLoopUntil([&] { return !opened.isEmpty(); }, 5));
        const std::string token = service.oauth().lastRequestToken();
        ASSERT_TRUE(service.oauth().approve(token));
        delegate->handleOpenURL(
            QUrl(QString::fromStdString("jetlore://TripItSync?oauth_token=" + token)));
        // Returns once the login stands; the import it starts may still be running, so callers
        // wait for that themselves.
        ASSERT_TRUE(runMainLoopUntil([&] { return trips->checkLoginStatus(); }, 5));
    }
    QStringList tripItTrips() {
        QStringList out;
        for (const auto& t : delegate->services().trips().trips())
            if (t->isTripit) out << t->tripName;
        return out;
    }
    static QStringList alerts() {
        QStringList out;
        for (auto* a : ui::AlertView::visibleAlerts()) out << a->message();
        return out;
    }

    standin::Server server;
    standin::TripItService service{tripit::consumerKey().toStdString(),
                                   tripit::consumerSecret().toStdString()};
    std::unique_ptr<AppDelegate_iPhone> delegate;
    std::shared_ptr<AppTripsNeighbour> trips;
    QList<QUrl> opened;
};

TEST_F(TripItDelegate, SigningInImportsTheTripsIntoTheList) {
    QStringList seen;
    bool importRanBeforeLogin = false;
    NotificationCenter::defaultCenter().addObserver(
        this, QString::fromLatin1(kTripitLoginSuccessNotification), [&](const Notification&) {
            // The importing flag is sampled inside the notification, since by the end of the wait
            // it could no longer tell which came first.
            seen << "login";
            importRanBeforeLogin = trips->tripIt().isImporting();
        });
    NotificationCenter::defaultCenter().addObserver(
        this, QString::fromLatin1(kUpdateTripsSyncingNotification), [&](const Notification&) {
            // One notification serves both ends of an import; the flag at the time of posting
            // tells them apart.
            seen << (screenState().isTripsLoading ? "loading" : "loaded");
        });
    runMainLoopFor(0.2);  // what the launch started
    seen.clear();
    signIn();
    ASSERT_TRUE(runMainLoopUntil([&] { return seen.endsWith("loaded"); }, 10));
    // The observers write to locals of this test, and the syncs below would add to the list.
    NotificationCenter::defaultCenter().removeObserver(this);
    EXPECT_EQ(seen, QStringList({"login", "loading", "loaded"}));
    EXPECT_FALSE(importRanBeforeLogin);
    EXPECT_EQ(tripItTrips(), QStringList({"Boston Conference", "Family in Denver"}));
    EXPECT_FALSE(AppDelegateState::shared().networkActivityIndicatorVisible);

    // Failed imports say so once and keep the trips.
    struct Case {
        standin::TripItService::Failure failure;
        const char* alert;
    } cases[] = {{standin::TripItService::Failure::Empty, "NetworkUnavailable"},
                 {standin::TripItService::Failure::Unauthorized, "TripIt login expired."}};
    // The expired login comes last because it ends the sign-in, as the check after the loop shows;
    // the empty answer before it still needs one.
    for (const auto& c : cases) {
        service.scriptFailure(c.failure);
        trips->syncWithTripIt();
        ASSERT_TRUE(runMainLoopUntil([&] { return !trips->tripIt().isImporting(); }, 10));
        // Comparing the whole list also catches a second alert; dismissing it afterwards lets the
        // next case count only its own.
        EXPECT_EQ(alerts(), QStringList({c.alert}));
        ui::AlertView::dismissAll();
        EXPECT_EQ(tripItTrips(), QStringList({"Boston Conference", "Family in Denver"}));
    }
    EXPECT_FALSE(trips->checkLoginStatus());
}

TEST_F(TripItDelegate, DeletingATripItFlightDeletesItAtTripIt) {
    signIn();
    ASSERT_TRUE(runMainLoopUntil([&] { return tripItTrips().size() == 2; }, 10));
    const auto list = delegate->services().trips().trips();
    std::shared_ptr<TripObject> boston, denver;
    // Whatever is not the Boston trip lands in the other pointer, which is enough with two trips
    // imported.
    for (const auto& t : list) (t->tripName == "Boston Conference" ? boston : denver) = t;
    ASSERT_TRUE(boston && denver);
    ASSERT_EQ(denver->tripFlights.size(), 3);

    // One flight of a three-flight booking: its segment goes at TripIt, and the
    // whole booking locally until the next import.
    TripsService& tripsService = delegate->services().trips();
    tripsService.tripItFlightDeleted(*denver, *denver->tripFlights.at(1), false);
    // The last flight of a one-flight booking and trip: the booking goes at TripIt.
    auto single = std::make_shared<TripFlight>(*boston->tripFlights.first());
    // Copying the flight copies only its pointer to the booking, so the booking is copied too
    // before its segments are cut to one; the listed trip keeps its own.
    auto air = std::make_shared<AirObject>(*single->airObj);
    air->Segment = QList<std::shared_ptr<AirSegment>>{air->Segment->first()};
    single->airObj = air;
    tripsService.tripItFlightDeleted(*boston, *single, true);
    ASSERT_TRUE(runMainLoopUntil([&] { return service.deletes().size() == 2; }, 5));
    auto deletes = service.deletes();
    // The two requests may arrive in either order; sorted, "air/" comes before "segment/".
    std::sort(deletes.begin(), deletes.end());
    EXPECT_EQ(deletes, (std::vector<std::string>{"air/8201", "segment/9304"}));

    delegate->services().trips().store().populateTripList();
    EXPECT_TRUE(tripItTrips().isEmpty()) << tripItTrips().join(", ").toStdString();
    trips->syncWithTripIt();
    ASSERT_TRUE(runMainLoopUntil([&] { return !trips->tripIt().isImporting(); }, 10));
    // The import restores only what TripIt still has: Boston lost its booking, while Denver lost
    // one segment of three and returns with two flights.
    ASSERT_EQ(tripItTrips(), QStringList({"Family in Denver"}));
    EXPECT_EQ(delegate->services().trips().trips().last()->tripFlights.size(), 2);
}

}  // namespace

/*
 * Checks the application delegate's launch, activation, push, shake, alert and network handling in
 * its phone and tablet forms, along with launch argument parsing, date arithmetic and the shared
 * formatters. Most delegate tests drive a Recording, a delegate whose collaborators are fakes
 * writing into the same string list as the delegate's own step names, so one comparison covers
 * both what ran and in which order. Delayed calls are noted in that list and dropped, while work
 * that waits for the window's first frame needs the test to turn the main loop. Tests that call
 * the delegate several times clear the list between calls, so each check sees a single call's
 * entries.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QTemporaryDir>

#include "core/dateformatters.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/notifications.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/runloop.h"
#include "platform/foundation/userdefaults.h"
#include "platform/system/accelerometer.h"
#include "platform/system/reachability.h"
#include "platform/ui/alertview.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/window.h"
#include "services/services.h"
#include "services/trips/tripsservice.h"
#include "shell/appdelegate.h"
#include "support/appfixture.h"
#include "support/testsupport.h"

using namespace jl;

namespace {

// Neighbours that write every call into one log.
struct FakeDetails : DetailsNeighbour {
    // Borrowed from the Recording that makes this fake, so the fake must not be called once that
    // object is gone.
    QStringList* log;
    // Set by setupWifi and cleared by stopWifiServer, so hasWifiServer gives the delegate a
    // consistent answer. The repeated activation test depends on this: if it stayed false, the
    // delegate would have no sign that a server was already up.
    bool wifiServer = false;
    explicit FakeDetails(QStringList* l) : log(l) {}
    bool isAllOFF() override {
        *log << "details.isAllOFF";
        return false;
    }
    // The mask becomes part of the entry, so a test that counts the text ending in 6 fails on a
    // wrong mask as well as on a missing or repeated call.
    void registerForRemoteNotificationTypes(int mask) override {
        *log << QStringLiteral("details.registerForRemoteNotificationTypes %1").arg(mask);
    }
    void pushToStatusView() override { *log << "details.pushToStatusView"; }
    void showStatusScreen() override { *log << "details.showStatusScreen"; }
    void getWifiController(std::shared_ptr<FlightObject>) override {
        *log << "details.getWifiController";
    }
    bool hasWifiServer() const override { return wifiServer; }
    void setupWifi() override {
        *log << "details.setupWifi";
        wifiServer = true;
    }
    void stopWifiServer() override {
        *log << "details.stopWifiServer";
        wifiServer = false;
    }
    void dropPeerBrowser() override { *log << "details.dropPeerBrowser"; }
    void resetWifiState() override { *log << "details.resetWifiState"; }
};

struct FakeTrips : TripsNeighbour {
    QStringList* log;
    // The answer checkLoginStatus gives. A test has to set it before the launch, because the
    // delegate asks for it during the launch's deferred TripIt step.
    bool tripItSignedIn = false;
    bool plenkoSignedIn = false;
    // Row ids in the order they were deleted. They are kept out of the log so that a test can
    // compare them as numbers.
    QList<qint64> deleted;
    explicit FakeTrips(QStringList* l) : log(l) {}
    void createOAuthAPI() override { *log << "trips.createOAuthAPI"; }
    void authenticate() override { *log << "trips.authenticate"; }
    bool checkLoginStatus() override {
        *log << "trips.checkLoginStatus";
        return tripItSignedIn;
    }
    void syncWithTripIt() override { *log << "trips.syncWithTripIt"; }
    void accessTokenReceived() override { *log << "trips.accessTokenReceived"; }
    void migrationv55() override { *log << "trips.migrationv55"; }
    bool updateTripMigration() override {
        *log << "trips.updateTripMigration";
        return true;
    }
    void tripsTableMigration() override { *log << "trips.tripsTableMigration"; }
    void populateTripList() override { *log << "trips.populateTripList"; }
    void prepareTripList() override { *log << "trips.prepareTripList"; }
    void deleteSegmentFlights(qint64 rowId) override { deleted << rowId; }
    // Leaves no log entry, so the expected call lists of the activation tests do not have to
    // mention this question.
    bool checkLoginStatus_plenko() override { return plenkoSignedIn; }
    void syncPlenkoData() override { *log << "trips.syncPlenkoData"; }
};

// Logs the request and then lets the base class build the screen, so a launch ends with actual
// view controllers that the tests can look up in the window.
struct FakeScreens : RootScreens {
    QStringList* log;
    explicit FakeScreens(QStringList* l) : log(l) {}
    ui::ViewController* makeTripsScreen(Services& services) override {
        *log << "screens.makeTripsScreen";
        return RootScreens::makeTripsScreen(services);
    }
    ui::ViewController* makeMainView(Services& services) override {
        *log << "screens.makeMainView";
        return RootScreens::makeMainView(services);
    }
};

// A delegate of either family that logs its steps and its scheduled calls (which
// it does not run).
template <class Base>
class Recording : public Base {
public:
    // Declared ahead of the fakes because their initialisers take its address. Members are built
    // in declaration order and destroyed in reverse, so the list is there before either fake and
    // goes after both members.
    QStringList log;
    std::shared_ptr<FakeDetails> details = std::make_shared<FakeDetails>(&log);
    std::shared_ptr<FakeTrips> trips = std::make_shared<FakeTrips>(&log);
    Recording() {
        // The fakes go in while the delegate is being constructed, before a test can launch or
        // activate it. The shared pointers stay reachable as members, so a test can change a
        // fake's answers afterwards.
        this->setDetailsNeighbour(details);
        this->setTripsNeighbour(trips);
        this->setRootScreens(std::make_shared<FakeScreens>(&log));
    }
    // Only what the neighbours and the scheduler saw.
    QStringList calls() const {
        // Picks entries by prefix: bare step names such as "tripIt" and the "screens." entries
        // drop out, while "trips.authenticate" and "schedule syncWithTripIt 1" stay.
        QStringList out;
        for (const QString& e : log)
            if (e.startsWith("details.") || e.startsWith("trips.") || e.startsWith("schedule "))
                out << e;
        return out;
    }

protected:
    // The name is logged before the calls the step makes, which is why "migrationv55" stands
    // directly before "trips.migrationv55" in the expected lists.
    void willRunStep(const char* name) override { log << QString::fromLatin1(name); }
    // The function argument is discarded, so nothing scheduled can fire later in a test. The delay
    // is written in its shortest form: 1.0 becomes "1" and 0.3 stays "0.3", and expected entries
    // must be spelt that way.
    void schedule(const char* selector, double seconds, std::function<void()>) override {
        log << QStringLiteral("schedule %1 %2").arg(QString::fromLatin1(selector)).arg(seconds);
    }
};
using Phone = Recording<AppDelegate_iPhone>;
using Tablet = Recording<AppDelegate_iPad>;

class DelegateTest : public jltest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // Both keys are written by the delegate under test. Removing them gives each test an
        // absent value to begin with, which the sign-up counter and the DefaultNotification check
        // rely on.
        UserDefaults::standard().removeObject("isPlenkoRegCount");
        UserDefaults::standard().removeObject("DefaultNotification");
    }

    // Hands over the window first and then launches, without turning the main loop. When it
    // returns, the log holds only what the launch did synchronously.
    template <class D>
    void launch(D& d, const LaunchOptions& options = {}) {
        d.setWindow(&window);
        EXPECT_TRUE(d.didFinishLaunchingWithOptions(options));
    }
    // The launch and what waits for the window's first frame (the TripIt step
    // among it).
    template <class D>
    void launchAndPaint(D& d, const LaunchOptions& options = {}) {
        launch(d, options);
        // An ASSERT in a void helper leaves only the helper. After a timeout the calling test goes
        // on, with the failure already recorded.
        ASSERT_TRUE(runMainLoopUntil([&] { return window.hasPainted(); }, 5));
        // The waits after that frame run one a turn.
        ASSERT_TRUE(runMainLoopUntil([&] { return d.hasReadSignIns() && d.hasMadeTripList(); }, 5));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // Runs the URL through the same parser as command line arguments. If the parser refuses it,
    // the failure is recorded and the options are still returned, so the caller continues.
    static LaunchOptions urlOptions(const char* url) {
        LaunchOptions o;
        QString error;
        EXPECT_TRUE(LaunchOptions::fromArguments(QString::fromLatin1(url), {}, &o, &error));
        return o;
    }
    static LaunchOptions pushOptions(const char* json) {
        LaunchOptions o;
        QString error;
        EXPECT_TRUE(LaunchOptions::fromArguments({}, QString::fromLatin1(json), &o, &error))
            << error.toStdString();
        return o;
    }

    // A fixture member, so it outlives the delegates that test bodies create as locals and that
    // hold its address.
    ui::Window window{ui::Window::phoneSize()};
};

// Builds a flight with just the three fields the twin removal test varies. A flight with a
// plenkoId plays the synchronised copy, one without plays the local copy.
std::shared_ptr<TripFlight> tripFlight(qint64 rowId, const QString& trackingId,
                                       const QString& plenkoId) {
    auto f = std::make_shared<TripFlight>();
    f->rowId = rowId;
    f->trackingId = trackingId;
    f->flightPlenkoid = plenkoId;
    return f;
}

}  // namespace

TEST_F(DelegateTest, PhoneLaunchRunsItsStepsInOrder) {
    Phone d;
    launch(d);
    // Entries with a dot are calls made by the step named before them. The step
    // registerForRemoteNotificationTypes has no "details." entry after it, because that call is
    // deferred until the window has painted.
    const QStringList expected = {
        "DefaultNotification",
        "details.isAllOFF",
        "resetSharedState",
        "details.resetWifiState",
        "registerForRemoteNotificationTypes",
        "tripIt",
        "setStatusBarHidden",
        "newHistory",
        "createEditableCopyOfDatabaseIfNeeded",
        "initializeDatabase",
        "migrationforAddingTrips",
        "migrationforAddingNotes",
        "migrationforAddingPushNotifications",
        "loadHistoryData",
        "trips.prepareTripList",
        "loadFavsAirport",
        "doMigration",
        "migrationv55",
        "trips.migrationv55",
        "updateTripMigration",
        "trips.updateTripMigration",
        "tripsTableMigration",
        "trips.tripsTableMigration",
        "populateTripList",
        "trips.prepareTripList",
        "rootScreen",
        "screens.makeTripsScreen",
        "startAccelerometer",
        "subscribeOAuthNotifications",
        "makeKeyAndVisible",
        "pushLaunch",
    };
    // Compared before the main loop turns, so deferred work that slipped into the synchronous
    // launch would show up here as an extra entry.
    EXPECT_EQ(d.log, expected);
    // The push connection opens once the first screen shows, and the TripIt step
    // runs once the sign-ins are read then.
    ASSERT_TRUE(runMainLoopUntil([&] { return window.hasPainted(); }, 5));
    // The waits after that frame run one a turn.
    ASSERT_TRUE(runMainLoopUntil([&] { return d.hasReadSignIns() && d.hasMadeTripList(); }, 5));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(d.log.count("details.registerForRemoteNotificationTypes 6"), 1);
    const qsizetype tripIt = d.log.indexOf("tripItSignInRead");
    // indexOf gives -1 when the entry is missing, so this one check fails both for a step that
    // never ran and for one that ran within the launch itself.
    ASSERT_GE(tripIt, expected.size());
    // value() yields an empty string past the end of the list, so a missing follow-up call fails
    // the comparison instead of reading out of bounds.
    EXPECT_EQ(d.log.value(tripIt + 1), "trips.checkLoginStatus");
    // The root screen: the trips screen in a tinted navigation controller, in the window.
    ASSERT_TRUE(d.navigationController);
    EXPECT_EQ(window.rootViewController(), d.navigationController.data());
    EXPECT_EQ(d.navigationController->topViewController(), d.viewController.data());
    EXPECT_EQ(d.navigationController->navigationBar()->tint(),
              QColor::fromRgbF(0.153f, 0.361f, 0.690f));
    EXPECT_TRUE(d.updatedTripMigration);
    // In seconds, so samples come 40 ms apart. The shake test feeds its resting samples at the
    // same spacing.
    EXPECT_DOUBLE_EQ(Accelerometer::shared().updateInterval(), 0.04);
    EXPECT_TRUE(d.database());
    EXPECT_TRUE(d.staticdatabase());
    // SetUp removed this key, so the value found here was written by the launch.
    EXPECT_EQ(UserDefaults::standard().stringForKey("DefaultNotification"), "YES");
    EXPECT_EQ(&appDelegate(), &d);
}

TEST_F(DelegateTest, TabletLaunchRunsItsStepsInOrder) {
    Tablet d;
    // Set before the launch with a fixed answer, so the result does not depend on the network of
    // the machine running the tests.
    d.setWifiMonitor(
        std::make_unique<Reachability>([] { return Reachability::Status::ReachableViaWiFi; }));
    launch(d);
    // The order differs from the phone's in more than missing steps: the accelerometer starts
    // before the root screen is made, and the push registration step comes after the window is
    // shown instead of near the start.
    const QStringList expected = {
        "DefaultNotification",
        "details.isAllOFF",
        "resetSharedState",
        "details.resetWifiState",
        "tripIt",
        "setStatusBarHidden",
        "newHistory",
        "createEditableCopyOfDatabaseIfNeeded",
        "initializeDatabase",
        "migrationforAddingTrips",
        "migrationforAddingNotes",
        "migrationforAddingPushNotifications",
        "loadHistory",
        "loadFavsAirport",
        "tripsTableMigration",
        "trips.tripsTableMigration",
        "populateTripList",
        "trips.prepareTripList",
        "startAccelerometer",
        "rootScreen",
        "screens.makeMainView",
        "makeKeyAndVisible",
        "subscribeOAuthNotifications",
        "registerForRemoteNotificationTypes",
        "pushLaunch",
    };
    EXPECT_EQ(d.log, expected);
    EXPECT_EQ(window.rootViewController(), d.mainView.data());
    // The Wi-Fi watch and the push connection (the network module's) start once
    // the first screen shows.
    EXPECT_FALSE(jl::screenState().IsNetWork);
    // The monitor reports Wi-Fi from the beginning, so the false above shows that the launch had
    // not yet consulted it. Once the watch has started, the same answer turns IsNetWork true.
    ASSERT_TRUE(runMainLoopUntil([&] { return d.log.contains("startWifiWatch"); }, 5));
    QCoreApplication::processEvents();
    EXPECT_TRUE(jl::screenState().IsNetWork);
    EXPECT_EQ(d.log.count("details.registerForRemoteNotificationTypes 6"), 1);
    const qsizetype tripIt = d.log.indexOf("tripItSignInRead");
    ASSERT_GE(tripIt, expected.size());
    EXPECT_EQ(d.log.value(tripIt + 1), "trips.checkLoginStatus");
}

TEST_F(DelegateTest, LaunchOptionsDecideTheTripItSteps) {
    // Each row gives a family, at most one launch reason and the sign-in answer, followed by the
    // TripIt calls expected from them. The tripItSyncing column is compared for tablet rows only.
    // With a URL or push present the sign-in is not queried: the third row is signed in, yet it
    // expects createOAuthAPI and authenticate and no checkLoginStatus. The tablet additionally
    // schedules a sync after 9 seconds in those cases.
    struct Case {
        bool tablet;
        const char* url;
        const char* push;
        bool signedIn;
        QStringList calls;
        bool tripItSyncing;
    } cases[] = {
        {false, nullptr, nullptr, false, {"trips.checkLoginStatus"}, false},
        {false,
         nullptr,
         nullptr,
         true,
         {"trips.checkLoginStatus", "schedule syncWithTripIt 1"},
         false},
        {false,
         "jetlore://TripItSync?oauth_token=t",
         nullptr,
         true,
         {"trips.createOAuthAPI", "trips.authenticate"},
         false},
        {false,
         "jetlorepro://tripitsync",
         nullptr,
         false,
         {"trips.createOAuthAPI", "trips.authenticate"},
         false},
        // Other URLs and a push do not resume the authorisation.
        {false, "jetlore://Elsewhere?x=1", nullptr, true, {"trips.createOAuthAPI"}, false},
        {false, "https://TripItSync/", nullptr, true, {"trips.createOAuthAPI"}, false},
        {false, nullptr, R"({"trackingid":""})", true, {"trips.createOAuthAPI"}, false},
        {true, nullptr, nullptr, false, {"trips.checkLoginStatus"}, false},
        {true,
         nullptr,
         nullptr,
         true,
         {"trips.checkLoginStatus", "schedule syncWithTripIt 1"},
         false},
        {true,
         "jetlore://TripItSync?oauth_token=t",
         nullptr,
         false,
         {"trips.createOAuthAPI", "trips.authenticate", "schedule syncWithTripIt 9"},
         true},
        {true,
         nullptr,
         R"({"aps":{"alert":"Gate changed"}})",
         false,
         {"trips.createOAuthAPI", "schedule syncWithTripIt 9"},
         true},
    };
    int i = 0;
    for (const Case& c : cases) {
        // Adds the row's index to any failure message, since all rows share the same checks.
        SCOPED_TRACE(i++);
        LaunchOptions options = c.url    ? urlOptions(c.url)
                                : c.push ? pushOptions(c.push)
                                         : LaunchOptions();
        // Holds a delegate of either family through the base class until the pass ends, so it is
        // destroyed before the next row creates its own.
        std::unique_ptr<AppDelegate> owner;
        QStringList calls;
        if (c.tablet) {
            auto d = std::make_unique<Tablet>();
            d->trips->tripItSignedIn = c.signedIn;
            d->setWifiMonitor(
                std::make_unique<Reachability>([] { return Reachability::Status::NotReachable; }));
            launchAndPaint(*d, options);
            // Keeps entries that match anywhere in the text. The match is case sensitive, so
            // "TripIt" catches syncWithTripIt but leaves out list steps such as
            // trips.populateTripList.
            calls = d->calls().filter(
                QRegularExpression("createOAuthAPI|authenticate|checkLoginStatus$|TripIt"));
            EXPECT_EQ(jl::screenState().isTripitSyncing, c.tripItSyncing);
            owner = std::move(d);
        } else {
            auto d = std::make_unique<Phone>();
            d->trips->tripItSignedIn = c.signedIn;
            launchAndPaint(*d, options);
            calls = d->calls().filter(
                QRegularExpression("createOAuthAPI|authenticate|checkLoginStatus$|TripIt"));
            owner = std::move(d);
        }
        EXPECT_EQ(calls, c.calls);
    }
}

TEST_F(DelegateTest, PushLaunchOpensTheTrackedFlight) {
    {
        Phone d;
        // The main loop is not turned, so opening the status view must be part of the launch
        // itself and, as the check on the last entry shows, its final action.
        launch(
            d,
            pushOptions(
                R"({"aps":{"alert":"Delayed"},"trackingid":"AA,100,2011-06-15T10:30,JFK,LAX,2011-06-15T13:45"})"));
        EXPECT_EQ(d.log.count("details.pushToStatusView"), 1);
        EXPECT_EQ(d.log.last(), "details.pushToStatusView");
        EXPECT_EQ(d.viewTrackingId, "AA,100,2011-06-15T10:30,JFK,LAX,2011-06-15T13:45");
    }
    {
        Tablet d;
        d.setWifiMonitor(
            std::make_unique<Reachability>([] { return Reachability::Status::NotReachable; }));
        // This payload carries an objectid but no trackingid, so no tracking id is stored and the
        // status view is not opened.
        launch(d, pushOptions(R"({"aps":{"alert":"Delayed"},"objectid":"42"})"));
        EXPECT_EQ(d.log.count("details.pushToStatusView"), 0);
        EXPECT_TRUE(d.viewTrackingId.isEmpty());
    }
}

TEST(TripItCallback, OnlyTheApplicationsOwnUrls) {
    // The host has to match as a whole and ignoring case, under one of two schemes. TripItSync as
    // a path behind another host does not count, nor does a longer host such as TripItSyncX.
    EXPECT_TRUE(isTripItCallbackURL(QUrl("jetlore://TripItSync?oauth_token=abc")));
    EXPECT_TRUE(isTripItCallbackURL(QUrl("JETLOREPRO://TripItSync")));
    EXPECT_FALSE(isTripItCallbackURL(QUrl("jetlore://TripItSyncX")));
    EXPECT_FALSE(isTripItCallbackURL(QUrl("jetlore://evil.example/TripItSync")));
    EXPECT_FALSE(isTripItCallbackURL(QUrl("jetlorex://TripItSync")));
    EXPECT_FALSE(isTripItCallbackURL(QUrl("http://TripItSync")));
    EXPECT_FALSE(isTripItCallbackURL(QUrl()));
}

TEST(LaunchOptionsFromArguments, RefusesWhatIsNotAnObjectOrUrl) {
    LaunchOptions o;
    QString error;
    // Valid JSON, but an array. A push payload has to be an object, so this is refused just like
    // the malformed text on the next line.
    EXPECT_FALSE(LaunchOptions::fromArguments({}, "[1,2]", &o, &error));
    EXPECT_FALSE(LaunchOptions::fromArguments({}, "{broken", &o, &error));
    EXPECT_FALSE(LaunchOptions::fromArguments("no scheme here", {}, &o, &error));
    ASSERT_TRUE(LaunchOptions::fromArguments("jetlore://TripItSync?a=1", R"({"trackingid":"x"})",
                                             &o, &error));
    EXPECT_EQ(o.count(), 2);
    // QUrl turns host names into lower case, so code that reads the host back must not compare it
    // with the mixed-case spelling.
    EXPECT_EQ(o.url().host(), "tripitsync");
    EXPECT_EQ(o.remoteNotification().value("trackingid").toString(), "x");
    // Reuses the options filled just above: empty arguments are accepted and also clear what the
    // earlier call left behind.
    ASSERT_TRUE(LaunchOptions::fromArguments({}, {}, &o, &error));
    EXPECT_TRUE(o.isEmpty());
}

TEST_F(DelegateTest, SignUpOfferCounterRunsOneToTen) {
    Phone d;
    QList<qint64> stored;
    int offers = 0;
    for (int i = 0; i < 12; ++i) {
        // Cleared on each pass so that the count below covers one activation only. Otherwise the
        // first offer would be added again on every later pass.
        d.log.clear();
        d.applicationDidBecomeActive();
        stored << UserDefaults::standard().integerForKey("isPlenkoRegCount");
        offers += d.log.count("schedule showPlenkoRegDialog 0.3");
    }
    // An absent value is stored as 1 and each activation adds one up to 10, after which it starts
    // over at 1. The offer goes with the value 1, so twelve activations make it on the first and
    // the eleventh.
    EXPECT_EQ(stored, (QList<qint64>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1, 2}));
    EXPECT_EQ(offers, 2);  // the first activation and the eleventh
    EXPECT_EQ(d.PlenkoRegCount, 2);

    // A signed-in user is not asked; an absent or 0 value starts at 1.
    d.trips->plenkoSignedIn = true;
    // Both start values lead to 1, where an offer would otherwise be scheduled. The missing offer
    // is therefore due to the sign-in and not to the counter's position.
    for (qint64 start : {qint64(0), qint64(10)}) {
        UserDefaults::standard().setInteger("isPlenkoRegCount", start);
        d.log.clear();
        d.applicationDidBecomeActive();
        EXPECT_EQ(UserDefaults::standard().integerForKey("isPlenkoRegCount"), 1);
        EXPECT_EQ(d.log.count("schedule showPlenkoRegDialog 0.3"), 0);
    }
}

TEST_F(DelegateTest, ActivationRemovesLocalCopiesOfSynchronisedFlights) {
    Phone d;
    auto trip1 = std::make_shared<TripObject>();
    // Rows 5 and 10 share their tracking ids with flights of the second trip, which tests that
    // twins are matched within one trip and not across the whole list.
    trip1->tripFlights = {tripFlight(5, "X", {}), tripFlight(9, {}, {}), tripFlight(10, "Z", {})};
    auto trip2 = std::make_shared<TripObject>();
    trip2->tripFlights = {tripFlight(6, "X", "p-1"), tripFlight(7, "Y", {}),
                          tripFlight(8, "Y", {}),    tripFlight(11, {}, "p-2"),
                          tripFlight(12, "Z", ""),   tripFlight(13, "X", {})};
    // A reference to the store's own list. Assigning to it puts the trips where the activation
    // looks for them, without a launch or a database.
    TripObjectList& listed = d.services().trips().store().tripList();
    listed = {trip1, trip2};
    d.applicationDidBecomeActive();
    // Only the local twin of the synchronised X in its own trip goes; X filed in
    // another trip, the two local Y twins, the flights without a tracking id and Z
    // (no synchronised twin) stay.
    EXPECT_EQ(d.trips->deleted, (QList<qint64>{13}));
    EXPECT_EQ(listed.size(), 2);
    EXPECT_EQ(trip1->tripFlights.size(), 3);
}

TEST_F(DelegateTest, ActivationOrderPerFamilyAndResigning) {
    // The tablet's order, with the Wi-Fi server before the sync. The phone does the two the other
    // way round, so its list is written out separately below.
    const QStringList syncSteps = {"details.setupWifi", "trips.syncPlenkoData"};
    {
        Phone d;
        d.applicationDidBecomeActive();
        EXPECT_EQ(d.calls().filter(QRegularExpression("setupWifi|syncPlenko")),
                  (QStringList{"trips.syncPlenkoData", "details.setupWifi"}));
        EXPECT_EQ(UserDefaults::standard().stringForKey("isDatabaseQuery"), "yes");
        EXPECT_TRUE(d.trips->hasPlenkoTimer());
        // A second activation neither makes a second server nor a second timer.
        d.log.clear();
        // The fake now reports a running server and the timer already exists, so only the data
        // sync is repeated.
        d.applicationDidBecomeActive();
        EXPECT_EQ(d.calls().filter(QRegularExpression("setupWifi|syncPlenko")),
                  QStringList{"trips.syncPlenkoData"});
        EXPECT_EQ(d.log.count("plenkoTimer"), 0);
        d.log.clear();
        d.applicationWillResignActive();
        // Compares the complete list of calls, so resigning may do nothing else through the
        // neighbours, and the server must stop before the peer browser is dropped.
        EXPECT_EQ(d.calls(), (QStringList{"details.stopWifiServer", "details.dropPeerBrowser"}));
        EXPECT_TRUE(d.trips->hasPlenkoTimer());  // the sync timer keeps running
    }
    {
        Tablet d;
        d.applicationDidBecomeActive();
        EXPECT_EQ(d.calls().filter(QRegularExpression("setupWifi|syncPlenko")), syncSteps);
    }
}

TEST_F(DelegateTest, WindowActivationIsFollowedOncePerChange) {
    Phone d;
    // No window was set on this delegate, so changes take effect at once. Of the five reports, the
    // second and fourth repeat the current state and are ignored, leaving two activations and one
    // resignation.
    d.windowActivationChanged(true);
    d.windowActivationChanged(true);
    d.windowActivationChanged(false);
    d.windowActivationChanged(false);
    d.windowActivationChanged(true);
    EXPECT_EQ(d.log.count("signUpOffer"), 2);
    EXPECT_EQ(d.log.count("resignActive"), 1);
}

// Counts of the activation's first step at each paint of the window.
class ActivationAtPaint : public QObject {
public:
    // Installed on the application, so it sees events for every widget before they are delivered,
    // including those of the window's children. The destructor must remove it, because the object
    // is a local of the test.
    ActivationAtPaint(QWidget* window, const QStringList* log) : window_(window), log_(log) {
        qApp->installEventFilter(this);
    }
    ~ActivationAtPaint() override { qApp->removeEventFilter(this); }
    // Child widgets receive paint events of their own, so the target is mapped to its top-level
    // window first. The cast is valid only after isWidgetType. Returning false lets the painting
    // go ahead.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && o->isWidgetType() &&
            static_cast<QWidget*>(o)->window() == window_)
            counts << log_->count("removeLocalTwins");
        return false;
    }
    QList<qsizetype> counts;

private:
    // Neither pointer is owned. The window belongs to the fixture and the log to a delegate
    // declared before this object, so both outlive it.
    QWidget* window_;
    const QStringList* log_;
};

TEST_F(DelegateTest, ActivationAtStartWaitsForTheFirstFrame) {
    Phone d;
    launch(d);
    // Installed after the launch but before the main loop turns, early enough to catch the
    // window's first paint.
    ActivationAtPaint paints(&window, &d.log);
    d.log.clear();
    // Both reports arrive before a frame exists and are held back. They must lead to a single
    // activation later, which the counts of one below confirm.
    d.windowActivationChanged(true);
    d.windowActivationChanged(true);
    EXPECT_EQ(d.log.count("removeLocalTwins"), 0);
    ASSERT_TRUE(runMainLoopUntil([&] { return d.log.count("removeLocalTwins") > 0; }, 5));
    QCoreApplication::processEvents();
    ASSERT_FALSE(paints.counts.isEmpty());
    // The first recorded count is taken as the first paint begins, so 0 means that the
    // activation's opening step had not run by then.
    EXPECT_EQ(paints.counts.first(), 0) << "the activation ran before the first frame";
    EXPECT_EQ(d.log.count("removeLocalTwins"), 1);
    EXPECT_EQ(d.log.count("signUpOffer"), 1);
    EXPECT_EQ(d.calls().filter(QRegularExpression("setupWifi|syncPlenko")),
              (QStringList{"trips.syncPlenkoData", "details.setupWifi"}));
    // Later changes are followed at once.
    d.windowActivationChanged(false);
    EXPECT_EQ(d.log.count("resignActive"), 1);
    d.windowActivationChanged(true);
    EXPECT_EQ(d.log.count("signUpOffer"), 2);
}

TEST_F(DelegateTest, AnActivationGoneBeforeTheFirstFrameStartsAndStopsNothing) {
    Phone d;
    launch(d);
    d.log.clear();
    d.windowActivationChanged(true);
    // Withdraws the pending activation. As it never ran, there is nothing to resign from, so
    // neither signUpOffer nor resignActive may appear, now or after the frame.
    d.windowActivationChanged(false);
    EXPECT_EQ(d.log.count("resignActive"), 0);
    ASSERT_TRUE(runMainLoopUntil([&] { return window.hasPainted(); }, 5));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // The window's own showing came first and was taken back with it; the focus
    // the platform gives the window is not followed.
    EXPECT_EQ(d.log.count("signUpOffer"), 0);
    EXPECT_EQ(d.log.count("resignActive"), 0);
}

TEST_F(DelegateTest, ShakeClearsTheQueryAndTellsTheForms) {
    Tablet d;
    int posted = 0;
    // The address of the counter serves as the observer's identity and is passed again to
    // removeObserver at the end. The callback refers to a local variable, so it must not stay
    // registered after the test.
    NotificationCenter::defaultCenter().addObserver(&posted, kClearHistoryDataNotification,
                                                    [&](const Notification&) { ++posted; });
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1300000000);
    jltest::ScopedNow now(start);
    // The test keeps its own reference to the old query, so that object stays alive and the
    // pointer comparison below cannot be fooled by a reused address.
    auto query = std::make_shared<HistoryObj>();
    query->AirlineCode = "AA";
    d.history = query;
    // The device lies still for a second, then is shaken twice 0.3 s apart.
    for (int i = 0; i < 25; ++i) {
        // Twenty-five resting samples at 0, 40, ... 960 ms, so the jolt at 1000 ms follows them at
        // the regular spacing.
        Clock::setNow(start.addMSecs(40 * i));
        d.accelerometerDidAccelerate({0, 0, -1, 0});
    }
    Clock::setNow(start.addMSecs(1000));
    d.accelerometerDidAccelerate({4.5, 0, -1, 0});
    EXPECT_EQ(posted, 1);
    EXPECT_NE(d.history, query);
    EXPECT_TRUE(d.history->AirlineCode.isNull());
    const auto cleared = d.history;
    // Only 300 ms after the accepted shake, so this jolt neither posts again nor replaces the
    // query.
    Clock::setNow(start.addMSecs(1300));
    d.accelerometerDidAccelerate({-4.5, 0, -1, 0});
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(d.history, cleared);
    // 600 ms after the accepted shake but just 300 ms after the ignored one. That it counts shows
    // the waiting time runs from the last accepted shake and is not extended by ignored jolts.
    Clock::setNow(start.addMSecs(1600));
    d.accelerometerDidAccelerate({4.5, 0, -1, 0});
    EXPECT_EQ(posted, 2);
    NotificationCenter::defaultCenter().removeObserver(&posted);
}

TEST_F(DelegateTest, AlertButtonsAreRoutedByTitle) {
    jltest::ScopedKeysMode keys;
    {
        Phone d;
        launch(d);
        auto* ui = new ui::ViewController;
        d.navigationController->presentModalViewController(ui, false);
        ASSERT_TRUE(d.navigationController->modalViewController());
        auto* prompt = new ui::AlertView({}, "Joe wants to share", QString(), {"Accept", "Ignore"});
        prompt->setDelegate(&d);
        prompt->show();
        d.log.clear();
        // This prompt has no cancel button, so index 0 is "Accept". Accepting closes the modal
        // screen at once and leaves getWifiController to a delayed call, which the recording notes
        // without running.
        prompt->press(0);
        EXPECT_EQ(d.calls(), QStringList{"schedule getWifiController 0.5"});
        EXPECT_FALSE(d.navigationController->modalViewController());

        auto* ignore = new ui::AlertView({}, "Joe wants to share", QString(), {"Accept", "Ignore"});
        ignore->setDelegate(&d);
        ignore->show();
        d.log.clear();
        ignore->press(1);
        EXPECT_TRUE(d.calls().isEmpty());
    }
    {
        Tablet d;
        // "Close" is the cancel button and takes index 0, so "View" is 1. Each id that is set adds
        // its own call: the object id brings the status screen, the tracking id then the push to
        // the status view. With neither pressed "View" nor an id, nothing is called.
        struct Case {
            QString flightobjectid, trackingId;
            int button;
            QStringList calls;
        } cases[] = {
            {"obj-1", "T-1", 1, {"details.showStatusScreen", "details.pushToStatusView"}},
            {{}, "T-1", 1, {"details.pushToStatusView"}},
            {"obj-1", {}, 1, {"details.showStatusScreen"}},
            {"obj-1", "T-1", 0, {}},  // "Close"
        };
        for (const Case& c : cases) {
            d.flightobjectid = c.flightobjectid;
            d.viewTrackingId = c.trackingId;
            auto* push = new ui::AlertView("Jetlore", "Gate changed", "Close", {"View"});
            push->setDelegate(&d);
            push->show();
            d.log.clear();
            push->press(c.button);
            EXPECT_EQ(d.calls(), c.calls);
        }
        // alertMe: empty title, the message, one OK that does nothing.
        ui::AlertView* box = d.alertMe("NetworkUnavailable");
        // Visible alerts are tracked globally, so a size of 1 also shows that the alerts pressed
        // earlier are gone.
        ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1);
        EXPECT_TRUE(box->title().isEmpty());
        EXPECT_EQ(box->message(), "NetworkUnavailable");
        EXPECT_EQ(box->buttonTitles(), QStringList{"OK"});
        d.log.clear();
        box->press(0);
        EXPECT_TRUE(d.calls().isEmpty());
        EXPECT_TRUE(ui::AlertView::visibleAlerts().isEmpty());
    }
}

TEST_F(DelegateTest, TabletWifiWatchFollowsTheLocalNetwork) {
    Tablet d;
    // Shared with the monitor's callback, so the test can change what the monitor reports after
    // the delegate has taken it over.
    auto status = std::make_shared<Reachability::Status>(Reachability::Status::NotReachable);
    auto monitor = std::make_unique<Reachability>([status] { return *status; });
    // Taken before the move, since the delegate owns the monitor afterwards. It stays usable for
    // as long as the delegate keeps that monitor.
    Reachability* m = monitor.get();
    d.setWifiMonitor(std::move(monitor));
    d.startWifiWatch();
    EXPECT_FALSE(jl::screenState().IsNetWork);
    EXPECT_TRUE(m->isNotifying());
    // The expected value flips on every pass, so a missed notification cannot go unnoticed. A
    // mobile connection counts as a network just as Wi-Fi does.
    for (auto [s, expected] : {std::pair{Reachability::Status::ReachableViaWiFi, true},
                               std::pair{Reachability::Status::NotReachable, false},
                               std::pair{Reachability::Status::ReachableViaWWAN, true}}) {
        *status = s;
        m->poll();  // what the watch's timer or the system's signal does
        EXPECT_EQ(jl::screenState().IsNetWork, expected);
    }
    // A notification from another monitor changes nothing.
    Reachability other([] { return Reachability::Status::NotReachable; });
    // The loop left IsNetWork true and this monitor reports NotReachable, so reacting to the wrong
    // sender would turn the flag false.
    NotificationCenter::defaultCenter().post(Reachability::kReachabilityChangedNotification,
                                             &other);
    EXPECT_TRUE(jl::screenState().IsNetWork);
}

TEST(DateArithmetic, MovesByPlainSeconds) {
    jltest::ScopedTimeZone tz("America/New_York");
    const QDateTime d(QDate(2011, 3, 15), QTime(9, 30), Clock::deviceZone());
    // 432000 seconds are five days of 86400. Going back from 15 March 09:30 crosses the 2011
    // change to daylight saving time on 13 March, so the result reads 08:30 on 10 March.
    const QDateTime earlier = AppDelegate::dateWithTimeInterval(d, -432000);
    EXPECT_EQ(d.toSecsSinceEpoch() - earlier.toSecsSinceEpoch(), 432000);
    // Across the clock change the local reading moves by an hour less.
    EXPECT_EQ(earlier.toTimeZone(Clock::deviceZone()).time(), QTime(8, 30));
    EXPECT_EQ(AppDelegate::dateWithTimeInterval(d, 0.5).toMSecsSinceEpoch() - d.toMSecsSinceEpoch(),
              500);
    // An invalid date stays invalid instead of turning into some moment counted from a default.
    EXPECT_FALSE(AppDelegate::dateWithTimeInterval(QDateTime(), 60).isValid());
}

// The formatters write and read the same texts whatever the device's language:
// on a device set to Arabic (made there on first use) they still write Western
// digits and Gregorian dates. The suite runs again under a Persian system locale
// (tests/CMakeLists.txt), whose digits and calendar are others.
TEST(SharedFormatters, FormatsAndLocales) {
    // The default locale is shared by the whole process and is put back at the end. The checks in
    // between are all EXPECTs, so a failing one does not skip that.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    const QDateTime d(QDate(2011, 6, 5), QTime(7, 8, 9), Qt::UTC);
    // This formatter writes the day without a leading zero, 5 where the others write 05, and has
    // to read that form back as well.
    EXPECT_EQ(formatters::dateFormatter1().stringFromDate(d), "2011-06-5 07:08:09");
    EXPECT_EQ(formatters::myDateFormatter().stringFromDate(d), "2011-06-05");
    EXPECT_EQ(formatters::myDateFormatter1().stringFromDate(d), "07:08:09");
    EXPECT_EQ(formatters::myDateFormatter2().stringFromDate(d), "2011-06-05 07:08:09");
    EXPECT_EQ(formatters::myDateFormatter2().dateFromString("2011-06-05 07:08:09").time(),
              QTime(7, 8, 9));
    EXPECT_EQ(formatters::dateFormatter1().dateFromString("2011-06-5 07:08:09").date(),
              QDate(2011, 6, 5));
    EXPECT_FALSE(formatters::myDateFormatter().dateFromString("5 June").isValid());
    EXPECT_EQ(formatters::dateFormatter().stringFromDate(d), "2011-06-05");
    EXPECT_EQ(formatters::dateFormatter().dateFromString("2011-06-05").date(), QDate(2011, 6, 5));
    QLocale::setDefault(previous);
}

TEST_F(DelegateTest, TheWindowsShakeCommandClearsTheQuery) {
    Phone d;
    launch(d);
    int posted = 0;
    NotificationCenter::defaultCenter().addObserver(&posted, kClearHistoryDataNotification,
                                                    [&](const Notification&) { ++posted; });
    QAction* shake = nullptr;
    // Looks the command up by its visible text. The pointer stays null if no action matches, and
    // the assertion then stops the test before it is used.
    for (QAction* a : window.actions())
        if (a->text() == "Shake") shake = a;
    ASSERT_TRUE(shake);
    EXPECT_EQ(shake->shortcut(), QKeySequence("Ctrl+Alt+Z"));
    shake->trigger();
    // The command plays samples through the shared accelerometer, so the test turns the main loop
    // until playback ends. However many samples are played, they must add up to one notification.
    EXPECT_TRUE(runMainLoopUntil([&] { return !Accelerometer::shared().isPlaying(); }, 10.0));
    EXPECT_EQ(posted, 1);
    NotificationCenter::defaultCenter().removeObserver(&posted);
}

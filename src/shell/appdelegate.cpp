#include "appdelegate.h"

#include <QColor>
#include <cstdio>

#include "core/dateformatters.h"
#include "core/earlierimport.h"
#include "core/localtwins.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/notifications.h"
#include "platform/foundation/runloop.h"
#include "platform/foundation/strings.h"
#include "platform/foundation/userdefaults.h"
#include "platform/system/accelerometer.h"
#include "platform/system/netmodule.h"
#include "platform/system/reachability.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/view.h"
#include "platform/ui/viewcontroller.h"
#include "platform/ui/window.h"
#include "screenkit/screenstate.h"
#include "services/calendar/flightcalendar.h"
#include "services/services.h"
#include "services/status/statusservice.h"
#include "services/trips/triphooks.h"
#include "services/trips/tripsservice.h"

namespace jl {

ui::ViewController* RootScreens::makeTripsScreen(Services&) {
    auto* vc = new ui::ViewController;
    vc->setTitle(QStringLiteral("Jetlore"));
    return vc;
}

ui::ViewController* RootScreens::makeMainView(Services&) { return new ui::ViewController; }

namespace {
const QColor kBarTint = QColor::fromRgbF(0.153f, 0.361f, 0.690f, 1.0f);
constexpr int kAlertAndSound = 6;
constexpr double kAccelerometerInterval = 0.04;
constexpr double kPlenkoSyncInterval = 300.0;
}  // namespace

bool isTripItCallbackURL(const QUrl& url) {
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("jetlore") && scheme != QLatin1String("jetlorepro")) return false;
    return url.host().compare(QLatin1String("TripItSync"), Qt::CaseInsensitive) == 0;
}

AppDelegate::AppDelegate() : recents_(store_) {
    store = &store_;
    LocalStore::setShared(&store_);
    AppDelegateState::setShared(this);
    services_ = std::make_unique<Services>(*this, &weather_, &recents_);
    // The trip tables' start-up steps run on the trips service's store.
    trips_->setTripStore(&services_->trips().store());
    weather_.setActivityIndicator([this](bool on) { networkActivityIndicatorVisible = on; });
    // The trips service asks the TripIt side through the delegate's trip services.
    auto& tripIt = trips::TripItHooks::shared();
    tripIt.signedIn = [this] { return trips_->checkLoginStatus(); };
    tripIt.sync = [this] { trips_->syncWithTripIt(); };
}

AppDelegate::~AppDelegate() {
    ownedRoot_.reset();  // its screens go while the shared state still stands
    auto& tripIt = trips::TripItHooks::shared();
    tripIt.signedIn = nullptr;
    tripIt.sync = nullptr;
    trips_->setTripStore(nullptr);
    services_.reset();
    cancelPerforms(this);
    NotificationCenter::defaultCenter().removeObserver(this);
    Accelerometer::shared().setDelegate({});
    QObject::disconnect(activation_);
    delete shakeCommand_.data();
    wifiMonitor_.reset();
    store_.close();
    if (LocalStore::shared() == &store_) LocalStore::setShared(nullptr);
    if (&AppDelegateState::shared() == this) AppDelegateState::setShared(nullptr);
    store = nullptr;
}

AppDelegate* AppDelegate::current() {
    return dynamic_cast<AppDelegate*>(&AppDelegateState::shared());
}

void AppDelegate::schedule(const char* selector, double seconds, std::function<void()> fn) {
    (void)selector;
    performAfterDelay(this, seconds, std::move(fn));
}

void AppDelegate::setTripsNeighbour(std::shared_ptr<TripsNeighbour> s) {
    trips_ = std::move(s);
    trips_->setTripStore(&services_->trips().store());
}

void AppDelegate::handleOpenURL(const QUrl& url) {
    if (!isTripItCallbackURL(url)) return;
    trips_->createOAuthAPI();
    if (trips_->acceptsCallbackURL(url)) trips_->authenticate();
}

// ---- start-up ----------------------------------------------------------------------

bool AppDelegate::didFinishLaunchingWithOptions(const LaunchOptions& options) {
    // 1. Whether any alert kind is on.
    willRunStep("DefaultNotification");
    UserDefaults::standard().setString(
        QStringLiteral("DefaultNotification"),
        details_->isAllOFF() ? QStringLiteral("NO") : QStringLiteral("YES"));
    UserDefaults::standard().synchronize();

    // 2. Shared state.
    willRunStep("resetSharedState");
    details_->resetWifiState();
    screenState().currLocation.reset();
    screenState().currPlacemark.reset();
    services_->trips().store().tripList().clear();
    setIsDBinuse(false);
    screenState().allFlightAnnotations.clear();
    resetFamilyState();

    // 3. Phone: push registration.
    registerForPushAtStart();

    // 4. TripIt, once its sign-in is read: the secret store is asked nothing
    // before the first frame, and never waited for.
    willRunStep("tripIt");
    readSignInsAfterFirstFrame([this, options] { tripItStep(options); });

    // 5. The status bar (always shown on the desktop).
    willRunStep("setStatusBarHidden");

    // 6. Recent lists are read afresh; a new empty query.
    willRunStep("newHistory");
    recents_.setModifiedRecentAirports(true);
    recents_.setModifiedRecentAirlines(true);
    history = std::make_shared<HistoryObj>();

    // 7. Databases.
    createEditableCopyOfDatabaseIfNeeded();
    initializeDatabase();
    migrationforAddingTrips();
    migrationforAddingNotes();
    migrationforAddingPushNotifications();
    restoreHistory();
    loadFavsAirport();

    // 8. Phone: the earlier version's data and the trip-table reshapes.
    phoneMigrations();
    // 9. Tablet: the local Wi-Fi watch.
    tabletWifiWatch();

    // 10. Trip tables and the trip list.
    willRunStep("tripsTableMigration");
    trips_->tripsTableMigration();
    willRunStep("populateTripList");
    trips_->prepareTripList();
    // The list is made once the first frame is painted (or by its first reader
    // before): the first frame's screens read the trips they show, and each
    // trip's name and flight count.
    // A calendar run that a kill or a failed write cut short is run again then.
    // With a window the list is made in parts, the window painting between them;
    // the first activation (its removal of local twins reads the whole list) waits
    // for it.
    auto afterList = [this] {
        services_->calendar().finishPendingRun(services_->trips());
        makingList_ = false;
        runPendingActivation();
    };
    if (window) {
        makingList_ = true;
        window->afterFirstFrame(&frameWaits_, [this, afterList] {
            services_->trips().finishListInParts(&frameWaits_, afterList);
        });
    } else {
        services_->trips().finishList();
        afterList();
    }

    // 11. Root screen and window.
    rootScreenAndWindow();
    // What the check of the documents folder found is told once: on stderr and in
    // an alert over the first screen.
    reportDataFolderProblems();

    // 12. A push that launched the application opens its flight.
    willRunStep("pushLaunch");
    viewTrackingId = options.remoteNotification().value(QStringLiteral("trackingid")).toString();
    flightobjectid = options.remoteNotification().value(QStringLiteral("objectid")).toString();
    if (!viewTrackingId.isEmpty()) details_->pushToStatusView();
    pushLaunchExtras();
    return true;
}

void AppDelegate::tripItStep(const LaunchOptions& options) {
    willRunStep("tripItSignInRead");
    // Only the application's own callback URL resumes the authorisation.
    if (!options.isEmpty()) {
        trips_->createOAuthAPI();
        if (isTripItCallbackURL(options.url()) && trips_->acceptsCallbackURL(options.url()))
            trips_->authenticate();
        tripItLaunchExtras();
    } else if (trips_->checkLoginStatus()) {
        auto trips = trips_;
        schedule("syncWithTripIt", 1.0, [trips] { trips->syncWithTripIt(); });
    }
}

void AppDelegate::readSignInsAfterFirstFrame(std::function<void()> then) {
    waitingForSignIns_ = true;
    auto read = [this, then = std::move(then)] {
        trips_->readSignIns([this, then, alive = QPointer<QObject>(&frameWaits_)] {
            if (!alive) return;
            waitingForSignIns_ = false;
            then();
            // The trips screens draw their sign-in state again.
            NotificationCenter::defaultCenter().post(
                QString::fromLatin1(kUpdateTripsSyncingNotification));
            runPendingActivation();
        });
    };
    if (window)
        window->afterFirstFrame(&frameWaits_, std::move(read));
    else
        read();
}

void AppDelegate::createEditableCopyOfDatabaseIfNeeded() {
    willRunStep("createEditableCopyOfDatabaseIfNeeded");
    store_.createEditableCopyOfDatabaseIfNeeded();
}
void AppDelegate::initializeDatabase() {
    willRunStep("initializeDatabase");
    store_.initializeDatabase();
    // The first screen does not read the reference database; its copy is checked
    // on a worker once that screen shows (a first use sooner does it, a first use
    // meanwhile waits for the worker).
    if (window) window->afterFirstFrame(&frameWaits_, [this] { store_.openReferenceAhead(); });
}
void AppDelegate::migrationforAddingTrips() {
    willRunStep("migrationforAddingTrips");
    store_.migrationforAddingTrips();
}
void AppDelegate::migrationforAddingNotes() {
    willRunStep("migrationforAddingNotes");
    store_.migrationforAddingNotes();
}
void AppDelegate::migrationforAddingPushNotifications() {
    willRunStep("migrationforAddingPushNotifications");
    store_.migrationforAddingPushNotifications();
}
void AppDelegate::loadFavsAirport() {
    willRunStep("loadFavsAirport");
    recents_.loadFavsAirport();
}

void AppDelegate::subscribeToOAuthNotifications() {
    willRunStep("subscribeOAuthNotifications");
    auto trips = trips_;
    NotificationCenter& nc = NotificationCenter::defaultCenter();
    // Only the TripIt client's own tokens: the trip-sync client posts the same
    // names. The client is made later, so its identity is asked at each post.
    nc.addObserver(this, QString::fromLatin1(kRequestTokenReceivedNotification),
                   [trips](const Notification& n) {
                       if (n.sender && n.sender == trips->oauthClient())
                           trips->requestTokenReceived();
                   });
    nc.addObserver(this, QString::fromLatin1(kAccessTokenReceivedNotification),
                   [trips](const Notification& n) {
                       if (n.sender && n.sender == trips->oauthClient())
                           trips->accessTokenReceived();
                   });
}

void AppDelegate::startAccelerometer() {
    willRunStep("startAccelerometer");
    Accelerometer& a = Accelerometer::shared();
    a.setUpdateInterval(kAccelerometerInterval);
    a.setDelegate([this](const AccelerometerSample& s) { accelerometerDidAccelerate(s); });
}

void AppDelegate::showInWindow(ui::ViewController* root) {
    willRunStep("makeKeyAndVisible");
    root_ = root;
    if (!window) {
        // No window to own it (a start without one, as in tests): the delegate does.
        if (root && !root->parent()) ownedRoot_.reset(root);
        return;
    }
    if (root && !root->parent()) root->setParent(window);
    ui::setBackgroundColor(window, Qt::black);
    window->setRootViewController(root);
    shakeCommand_ = Accelerometer::shared().installShakeCommand(window);
    // The application is active while its window is on screen: minimised or
    // hidden it has been left; focus in another window is no leaving.
    activation_ = QObject::connect(window, &ui::Window::onScreenChanged, window,
                                   [this](bool active) { windowActivationChanged(active); });
    window->makeKeyAndVisible();
    if (window->isOnScreen()) windowActivationChanged(true);
}

void AppDelegate::reportDataFolderProblems() {
    for (const DataFolder::Problem& p : store_.dataFolder().problems()) {
        std::fprintf(stderr, "jetlore: %s\n", qPrintable(DataFolder::describe(p)));
        ui::AlertView::alertMe(DataFolder::alertText(p));
    }
}

// ---- the local Wi-Fi watch ------------------------------------------------------------

void AppDelegate::startWifiWatch() {
    willRunStep("startWifiWatch");
    NotificationCenter::defaultCenter().addObserver(
        this, QString::fromLatin1(Reachability::kReachabilityChangedNotification),
        [this](const Notification& n) {
            auto* monitor = static_cast<Reachability*>(const_cast<void*>(n.sender));
            if (monitor && monitor == wifiMonitor_.get()) reachabilityChanged(monitor);
        });
    if (!wifiMonitor_) wifiMonitor_.reset(Reachability::reachabilityForLocalWiFi());
    wifiMonitor_->startNotifier();
    updateNetworkStatus(wifiMonitor_.get());
}

void AppDelegate::setWifiMonitor(std::unique_ptr<Reachability> m) { wifiMonitor_ = std::move(m); }

void AppDelegate::reachabilityChanged(Reachability* monitor) { updateNetworkStatus(monitor); }

void AppDelegate::updateNetworkStatus(Reachability* monitor) {
    if (!monitor) return;
    ScreenState& screens = screenState();
    screens.IsNetWork = monitor->currentReachabilityStatus() != Reachability::Status::NotReachable;
    screens.IsNetWorkKnown = true;
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kLocalNetworkStatusNotification));
}

// ---- becoming active and inactive -------------------------------------------------------

void AppDelegate::windowActivationChanged(bool active) {
    if (active == active_) return;
    active_ = active;
    if (!active) {
        // Gone again before the first frame: nothing was started, nothing to stop.
        if (activationPending_)
            activationPending_ = false;
        else
            applicationWillResignActive();
        return;
    }
    // At start the window is activated before it is painted; the activation's
    // work (syncs, counters, the local Wi-Fi) waits until its first screen shows,
    // the sign-ins it asks about are read and the trip list is made.
    if (waitingForSignIns_ || makingList_) {
        activationPending_ = true;
        return;
    }
    applicationDidBecomeActive();
}

void AppDelegate::runPendingActivation() {
    if (!activationPending_ || waitingForSignIns_ || makingList_) return;
    activationPending_ = false;
    applicationDidBecomeActive();
}

void AppDelegate::applicationDidBecomeActive() {
    removeLocalTwinsOfSynchronisedFlights();
    countSignUpOffer();
    activationWifiAndSync();
}

void AppDelegate::removeLocalTwinsOfSynchronisedFlights() {
    willRunStep("removeLocalTwins");
    for (const qint64 row : localTwinsOfSynchronisedFlights(services_->trips().trips()))
        trips_->deleteSegmentFlights(row);
}

void AppDelegate::countSignUpOffer() {
    willRunStep("signUpOffer");
    UserDefaults& d = UserDefaults::standard();
    PlenkoRegCount = int(d.integerForKey(QStringLiteral("isPlenkoRegCount")));
    if (PlenkoRegCount == 10) PlenkoRegCount = 0;
    ++PlenkoRegCount;
    d.setInteger(QStringLiteral("isPlenkoRegCount"), PlenkoRegCount);
    d.synchronize();
    if (PlenkoRegCount == 1 && !trips_->checkLoginStatus_plenko()) {
        auto trips = trips_;
        schedule("showPlenkoRegDialog", 0.3, [trips] { trips->showPlenkoRegDialog(); });
    }
}

void AppDelegate::setupWifiIfNeeded() {
    willRunStep("setupWifi");
    if (details_->hasWifiServer()) return;
    auto details = details_;
    callOnMainAndWait([details] { details->setupWifi(); });
}

void AppDelegate::markDatabaseQuery() {
    willRunStep("isDatabaseQuery");
    UserDefaults::standard().setString(QStringLiteral("isDatabaseQuery"), QStringLiteral("yes"));
}

void AppDelegate::syncPlenkoAndStartTimer() {
    willRunStep("syncPlenkoData");
    trips_->syncPlenkoData();
    if (!trips_->hasPlenkoTimer()) {
        willRunStep("plenkoTimer");
        auto trips = trips_;
        trips_->setPlenkoTimer(std::make_unique<RepeatingTimer>(
            kPlenkoSyncInterval, [trips] { trips->syncPlenkoData(); }));
    }
}

void AppDelegate::applicationWillResignActive() {
    willRunStep("resignActive");
    if (details_->hasWifiServer()) details_->stopWifiServer();
    details_->dropPeerBrowser();
}

// ---- shake ---------------------------------------------------------------------------

void AppDelegate::accelerometerDidAccelerate(const AccelerometerSample& s) {
    const double now = double(Clock::now().toMSecsSinceEpoch()) / 1000.0;
    if (!shake_.accelerate({s.x, s.y, s.z}, now)) return;
    history = std::make_shared<HistoryObj>();
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kClearHistoryDataNotification));
}

// ---- alert boxes ---------------------------------------------------------------------

void AppDelegate::alertViewClickedButtonAtIndex(ui::AlertView* alert, int index) {
    if (!alert) return;
    const QString title = alert->buttonTitleAtIndex(index);
    if (index == 0 && title == tr_(QStringLiteral("Accept"))) {
        // A flight received over Wi-Fi is to be filed: the one this prompt asked about.
        auto flight = alert == wifiPrompt_ ? wifiPromptFlight_ : nullptr;
        dismissModalBeforeWifiScreen();
        auto details = details_;
        schedule("getWifiController", 0.5,
                 [details, flight] { details->getWifiController(flight); });
    } else if (index == 1 && title == tr_(QStringLiteral("View"))) {
        // A push alert that arrived while the application was active.
        if (!flightobjectid.isEmpty()) details_->showStatusScreen();
        if (!viewTrackingId.isEmpty()) details_->pushToStatusView();
    }
}

ui::AlertView* AppDelegate::alertMe(const QString& message) {
    auto* alert = new ui::AlertView(QString(), message, tr_(QStringLiteral("OK")));
    alert->setDelegate(this);
    alert->show();
    return alert;
}

ui::AlertView* AppDelegate::offerAlert(const QString& text) {
    auto* box = new ui::AlertView(tr_(QStringLiteral("Jetlore")), text,
                                  tr_(QStringLiteral("Close")), {tr_(QStringLiteral("View"))});
    box->setDelegate(this);
    box->show();
    return box;
}

ui::AlertView* AppDelegate::ShowWiFiAlertMessage(const QString& sender,
                                                 std::shared_ptr<FlightObject> flight) {
    const QString question = tr_(QStringLiteral(
        "wants to share flight information with you. Do you want to save this flight?"));
    auto* box = new ui::AlertView(QString(), QStringLiteral("%1 %2").arg(sender, question),
                                  tr_(QStringLiteral("Accept")), {tr_(QStringLiteral("Ignore"))});
    box->setEscapeButtonIndex(1);  // Escape ignores
    box->setDelegate(this);
    wifiPrompt_ = box;
    wifiPromptFlight_ = std::move(flight);
    box->show();
    return box;
}

ui::AlertView* AppDelegate::_showAlert(const QString& title) {
    auto* box = new ui::AlertView(title, QStringLiteral("Check your networking configuration."),
                                  QStringLiteral("OK"));
    box->show();
    return box;
}

QDateTime AppDelegate::dateWithTimeInterval(const QDateTime& date, double seconds) {
    return jl::dateWithTimeInterval(date, seconds);
}

// ---- the phone ------------------------------------------------------------------------

void AppDelegate_iPhone::registerForPushAtStart() {
    willRunStep("registerForRemoteNotificationTypes");
    // The push service's connection opens once the first screen shows and the
    // network module has loaded (on a worker, not between two frames).
    auto details = details_;
    if (window)
        window->afterFirstFrame(&frameWaits_, [this, details] {
            whenNetModuleLoaded(&frameWaits_, [details] {
                details->registerForRemoteNotificationTypes(kAlertAndSound);
            });
        });
    else
        details_->registerForRemoteNotificationTypes(kAlertAndSound);
}

void AppDelegate_iPhone::restoreHistory() {
    willRunStep("loadHistoryData");
    services_->status().restoreNewest();
    trips_->prepareTripList();
}

void AppDelegate_iPhone::doMigration() {
    willRunStep("doMigration");
    StatusService& status = services_->status();
    EarlierVersionImport(*this, localStore(), recentLists(), [&status] {
        status.restoreNewest();
    }).run();
}

void AppDelegate_iPhone::phoneMigrations() {
    doMigration();
    willRunStep("migrationv55");
    trips_->migrationv55();
    willRunStep("updateTripMigration");
    updatedTripMigration = trips_->updateTripMigration();
}

void AppDelegate_iPhone::rootScreenAndWindow() {
    willRunStep("rootScreen");
    viewController = screens_->makeTripsScreen(*services_);
    navigationController = new ui::NavigationController(viewController, window);
    navigationController->setBarTint(kBarTint);
    startAccelerometer();
    subscribeToOAuthNotifications();
    showInWindow(navigationController);
}

void AppDelegate_iPhone::pushLaunchExtras() {
    if (!flightobjectid.isEmpty()) details_->showStatusScreen();
}

void AppDelegate_iPhone::activationWifiAndSync() {
    markDatabaseQuery();
    syncPlenkoAndStartTimer();
    setupWifiIfNeeded();
}

void AppDelegate_iPhone::dismissModalBeforeWifiScreen() {
    if (navigationController) navigationController->dismissModalViewControllerAnimated(true);
}

// ---- the tablet -----------------------------------------------------------------------

void AppDelegate_iPad::resetFamilyState() {
    ScreenState& screens = screenState();
    screens.isTripitSyncing = false;
    // The local Wi-Fi watch has not looked yet.
    screens.IsNetWork = screens.IsNetWorkKnown = false;
}

void AppDelegate_iPad::tripItLaunchExtras() {
    screenState().isTripitSyncing = true;
    auto trips = trips_;
    schedule("syncWithTripIt", 9.0, [trips] {
        // The launch's import is for a user who is signed in (by then through the
        // launch's own callback URL, say): it never opens the sign-in by itself.
        // Without an import running the busy mark goes, or the trips pane's spinner
        // and the detail screen's refresh would wait for ever.
        if (trips->checkLoginStatus()) trips->syncWithTripIt();
        if (trips->isTripItImporting()) return;
        screenState().isTripitSyncing = false;
        NotificationCenter::defaultCenter().post(
            QString::fromLatin1(kUpdateTripsSyncingNotification));
    });
}

void AppDelegate_iPad::restoreHistory() {
    willRunStep("loadHistory");
    services_->status().restoreNewest();
}

// The network information comes through the network module: the watch starts
// once the first screen shows and the module has loaded the system's network
// information plugins (on a worker), so that none of them loads before that screen
// nor between two frames; the watch's backend is made on the window's thread, whose
// loop delivers its reports.
void AppDelegate_iPad::tabletWifiWatch() {
    if (window)
        window->afterFirstFrame(&frameWaits_, [this] {
            whenNetInformationPrepared(&frameWaits_, [this] { startWifiWatch(); });
        });
    else
        startWifiWatch();
}

void AppDelegate_iPad::rootScreenAndWindow() {
    startAccelerometer();
    willRunStep("rootScreen");
    mainView = screens_->makeMainView(*services_);
    showInWindow(mainView);
    subscribeToOAuthNotifications();
    willRunStep("registerForRemoteNotificationTypes");
    // The push service's connection opens once the first screen shows and the
    // network module has loaded (on a worker, not between two frames).
    auto details = details_;
    if (window)
        window->afterFirstFrame(&frameWaits_, [this, details] {
            whenNetModuleLoaded(&frameWaits_, [details] {
                details->registerForRemoteNotificationTypes(kAlertAndSound);
            });
        });
    else
        details_->registerForRemoteNotificationTypes(kAlertAndSound);
}

void AppDelegate_iPad::activationWifiAndSync() {
    setupWifiIfNeeded();
    markDatabaseQuery();
    syncPlenkoAndStartTimer();
}

}  // namespace jl

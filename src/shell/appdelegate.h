#pragma once
#include <QAction>
#include <QPointer>
#include <QString>
#include <memory>

#include "core/appstate.h"
#include "core/localstore.h"
#include "core/neighbours.h"
#include "core/notificationnames.h"
#include "core/recents.h"
#include "core/shakedetector.h"
#include "core/weatherrelay.h"
#include "platform/system/launchoptions.h"
#include "platform/ui/alertview.h"

namespace jl {

class Reachability;
class Services;
struct AccelerometerSample;

namespace ui {
class NavigationController;
class ViewController;
class Window;
}  // namespace ui

// The root screens the delegate shows: the phone's trips screen and the
// tablet's two-pane shell. The base class makes plain empty screens.
class RootScreens {
public:
    virtual ~RootScreens() = default;
    virtual ui::ViewController* makeTripsScreen(Services& services);  // JetloreViewController
    virtual ui::ViewController* makeMainView(Services& services);     // MainViewController
};

// Whether a URL is the application's own TripIt callback (jetlore://TripItSync or
// jetlorepro://TripItSync): the only URL that resumes the TripIt authorisation.
bool isTripItCallbackURL(const QUrl& url);

// The application delegate: the first object of the application, living as long
// as the process. It starts the system, reacts to becoming active and inactive,
// clears the current query on a shake, routes the buttons of its alert boxes and
// holds the shared state (AppDelegateState) every screen reaches through
// appDelegate().
//
// One implementation serves both screen families; AppDelegate_iPhone and
// AppDelegate_iPad differ only in the steps their overrides give.
class AppDelegate : public AppDelegateState, public ui::AlertViewDelegate {
public:
    ~AppDelegate() override;

    // The running delegate, or none.
    static AppDelegate* current();

    virtual bool isTablet() const = 0;

    // ---- the platform's calls
    // The window the root screen goes into (made by the application before launch).
    void setWindow(ui::Window* w) { window = w; }
    // Start-up; always answers true.
    bool didFinishLaunchingWithOptions(const LaunchOptions& options);
    void applicationDidBecomeActive();
    void applicationWillResignActive();
    void applicationWillEnterForeground() {}
    virtual void applicationWillTerminate() {}
    // The application was opened with a URL while it runs: only its own TripIt
    // callback resumes the TripIt authorisation.
    void handleOpenURL(const QUrl& url);
    // Follows the window's coming on screen and leaving it (each change once).
    void windowActivationChanged(bool active);
    // The stored sign-ins are read (the start has them read once the first frame
    // is painted; its TripIt step and first activation wait for them).
    bool hasReadSignIns() const { return !waitingForSignIns_; }
    // The trip list the start left to be made is made (with a window, in parts
    // after the first frame; the first activation waits for it).
    bool hasMadeTripList() const { return !makingList_; }
    // One accelerometer sample: the shake detector.
    void accelerometerDidAccelerate(const AccelerometerSample& sample);

    // ---- alert boxes
    void alertViewClickedButtonAtIndex(ui::AlertView* alert, int index) override;
    // An alert box with an empty title, the message and one "OK" button; returns at once.
    ui::AlertView* alertMe(const QString& message);
    // A push alert that arrived while the application is active: a box titled
    // "Jetlore" with "Close" and "View" whose buttons the delegate hears.
    ui::AlertView* offerAlert(const QString& text);
    // A flight received over Wi-Fi: "%@ %@" with the sender and the question,
    // "Accept" and "Ignore"; "Accept" opens the received-flight screen for that
    // flight (whatever arrived since).
    ui::AlertView* ShowWiFiAlertMessage(const QString& sender,
                                        std::shared_ptr<FlightObject> flight);
    // The Wi-Fi listener's failures: the title, "Check your networking
    // configuration." and "OK", as they stand.
    ui::AlertView* _showAlert(const QString& title);

    // The date moved by that many seconds.
    static QDateTime dateWithTimeInterval(const QDateTime& date, double seconds);

    // ---- the weather feed relay
    void pareseTempXml(const QUrl& url, const WeatherRelay::DidEndParseTemp& callBack) {
        weather_.pareseTempXml(url, callBack);
    }
    void updateTemp(WeatherRecordPtr record) { weather_.updateTemp(std::move(record)); }
    void endupdateTemp() { weather_.endupdateTemp(); }
    QList<WeatherRecordPtr> tempObjects() const { return weather_.tempObjects(); }
    WeatherRelay& weatherRelay() { return weather_; }

    // ---- start-up steps of the databases
    void createEditableCopyOfDatabaseIfNeeded();
    void initializeDatabase();
    void migrationforAddingTrips();
    void migrationforAddingNotes();
    void migrationforAddingPushNotifications();
    void loadFavsAirport();

    // ---- the local Wi-Fi watch (tablet)
    void startWifiWatch();
    void reachabilityChanged(Reachability* monitor);
    void updateNetworkStatus(Reachability* monitor);
    Reachability* wifiMonitor() const { return wifiMonitor_.get(); }
    // Replaces the monitor the watch makes (tests).
    void setWifiMonitor(std::unique_ptr<Reachability> m);

    // ---- neighbours
    void setDetailsNeighbour(std::shared_ptr<DetailsNeighbour> s) { details_ = std::move(s); }
    // The trip services; their trip-table steps run on the trips service's store.
    void setTripsNeighbour(std::shared_ptr<TripsNeighbour> s);
    void setRootScreens(std::shared_ptr<RootScreens> s) { screens_ = std::move(s); }
    DetailsNeighbour& details() { return *details_; }
    TripsNeighbour& trips() { return *trips_; }
    // The services the screens are handed when they are made.
    Services& services() { return *services_; }

    LocalStore& localStore() { return store_; }
    RecentLists& recentLists() { return recents_; }
    const ShakeDetector& shakeDetector() const { return shake_; }

    // ---- screens
    QPointer<ui::Window> window;
    // The screen the window shows (phone: navigationController).
    ui::ViewController* rootViewController() const { return root_; }

    // Start-up's DefaultNotification, and on the phone the answer of the
    // trip-table reshape (read by the trip store).
    bool updatedTripMigration = false;
    // The sign-up offer counter: the offer comes on the first activation and
    // then on every tenth.
    int PlenkoRegCount = 0;

protected:
    explicit AppDelegate();

    // Family steps.
    virtual void resetFamilyState() {}
    virtual void registerForPushAtStart() {}
    virtual void tripItLaunchExtras() {}
    virtual void restoreHistory() = 0;
    virtual void phoneMigrations() {}
    virtual void tabletWifiWatch() {}
    virtual void rootScreenAndWindow() = 0;
    virtual void pushLaunchExtras() {}
    virtual void activationWifiAndSync() = 0;
    virtual void dismissModalBeforeWifiScreen() {}

    // Called as each start-up or activation step begins (diagnostics and tests).
    virtual void willRunStep(const char* name) { (void)name; }
    // Runs fn on the main loop after `seconds`; `selector` names the call.
    virtual void schedule(const char* selector, double seconds, std::function<void()> fn);

    // Shared pieces of the family steps.
    void setupWifiIfNeeded();
    void markDatabaseQuery();
    void syncPlenkoAndStartTimer();
    void subscribeToOAuthNotifications();
    void startAccelerometer();
    void showInWindow(ui::ViewController* root);

    std::shared_ptr<DetailsNeighbour> details_ = std::make_shared<DetailsNeighbour>();
    std::shared_ptr<TripsNeighbour> trips_ = std::make_shared<TripsNeighbour>();
    std::shared_ptr<RootScreens> screens_ = std::make_shared<RootScreens>();
    std::unique_ptr<Services> services_;
    QPointer<ui::ViewController> root_;
    std::unique_ptr<ui::ViewController> ownedRoot_;  // the root screen when there is no window
    QObject frameWaits_;  // drops the delegate's waits for the window's first frame with it

private:
    // Start-up step 4, the TripIt side of the launch.
    void tripItStep(const LaunchOptions& options);
    // Once the window's first frame is painted, the trip services read the stored
    // sign-ins without waiting; then `then` runs, and an activation that came
    // meanwhile.
    void readSignInsAfterFirstFrame(std::function<void()> then);
    void reportDataFolderProblems();
    void removeLocalTwinsOfSynchronisedFlights();
    void countSignUpOffer();

    LocalStore store_;
    RecentLists recents_;
    WeatherRelay weather_;
    ShakeDetector shake_;
    std::unique_ptr<Reachability> wifiMonitor_;
    bool active_ = false;
    // An activation before the sign-ins are read (after the window's first
    // frame): its work waits for them.
    // The first activation, once the sign-ins are read and the list is made.
    void runPendingActivation();
    bool activationPending_ = false;
    bool waitingForSignIns_ = false;
    bool makingList_ = false;
    QMetaObject::Connection activation_;
    // The open prompt for a flight received over Wi-Fi, and that flight.
    QPointer<ui::AlertView> wifiPrompt_;
    std::shared_ptr<FlightObject> wifiPromptFlight_;
    QPointer<QAction> shakeCommand_;
};

// The phone's delegate.
class AppDelegate_iPhone : public AppDelegate {
public:
    AppDelegate_iPhone() = default;
    bool isTablet() const override { return false; }

    QPointer<ui::NavigationController> navigationController;
    QPointer<ui::ViewController> viewController;  // the trips screen

    // The one-time import of the earlier version's database.
    void doMigration();

protected:
    void registerForPushAtStart() override;
    void restoreHistory() override;
    void phoneMigrations() override;
    void rootScreenAndWindow() override;
    void pushLaunchExtras() override;
    void activationWifiAndSync() override;
    void dismissModalBeforeWifiScreen() override;
};

// The tablet's delegate.
class AppDelegate_iPad : public AppDelegate {
public:
    AppDelegate_iPad() = default;
    bool isTablet() const override { return true; }

    QPointer<ui::ViewController> mainView;  // the two-pane shell

protected:
    void resetFamilyState() override;
    void tripItLaunchExtras() override;
    void restoreHistory() override;
    void tabletWifiWatch() override;
    void rootScreenAndWindow() override;
    void activationWifiAndSync() override;
};

}  // namespace jl

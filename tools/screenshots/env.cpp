// The screenshot tool's registry and the fresh environment each shot runs in.
#include <QCoreApplication>
#include <QElapsedTimer>

#include "platform/foundation/clock.h"
#include "platform/foundation/deployment.h"
#include "platform/foundation/device.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/userdefaults.h"
#include "platform/ui/alertview.h"
#include "services.h"
#include "services/services.h"
#include "services/trips/tripsservice.h"
#include "shots.h"
#include "standin.h"

namespace jl::shots {

std::vector<Shot>& registry() {
    static std::vector<Shot> shots;
    return shots;
}

// Folders, settings, clock and device are set before the store is prepared, so that the store's
// setup already runs in the shot's environment. The shared pointers refer to members of this
// object and are valid only while it lives.
Env::Env(const QString& family, double systemVersion) : tablet_(family == QLatin1String("tablet")) {
    savedDocuments_ = Paths::documents();
    Paths::setDocuments(dir_.filePath(QStringLiteral("documents")));
    // Settings of the shot's own: never the user's, never the previous shot's.
    UserDefaults::setStandardPath(dir_.filePath(QStringLiteral("config/defaults.ini")));
    Clock::setNow(now());
    DeviceProfile::current().family = tablet_ ? DeviceFamily::Tablet : DeviceFamily::Phone;
    DeviceProfile::current().systemVersion = systemVersion;
    store_.createEditableCopyOfDatabaseIfNeeded();
    store_.initializeDatabase();
    LocalStore::setShared(&store_);
    state_.store = &store_;
    AppDelegateState::setShared(&state_);
    ScreenState::setShared(&screens_);
    ui::AlertView::dismissAll();
}

Services& Env::services() {
    if (!services_) services_ = std::make_unique<Services>(state_);
    return *services_;
}

TripStore& Env::tripStore() { return services().trips().store(); }

Env::~Env() {
    ui::AlertView::dismissAll();
    // The window shows its root screen and does not own it: a root the shot
    // handed to show() without an owner goes with the window.
    if (window_) {
        // The root is fetched while the window still exists. One with a parent is left to that
        // parent, as deleting it here as well would be wrong.
        ui::ViewController* root = window_->rootViewController();
        if (root && !root->parent()) delete root;
    }
    window_.reset();
    // Runs the pending deleteLater() calls of all objects now, while the services and the store
    // they may use are still there.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The services were built on state_, which points to the store, so they go before the store is
    // closed.
    services_.reset();
    if (server_) server_->stop();
    Deployment::shared().reset();
    ScreenState::setShared(nullptr);
    AppDelegateState::setShared(nullptr);
    LocalStore::setShared(nullptr);
    store_.close();
    Paths::setDocuments(savedDocuments_);
    DeviceProfile::current().systemVersion = 4.2;
    Clock::reset();
}

QDateTime Env::now() { return QDateTime(QDate(2011, 6, 15), QTime(14, 20), Qt::UTC); }

standin::Server& Env::standin() {
    if (!server_) {
        server_ = std::make_unique<standin::Server>();
        standin::installServices(*server_);
        // Port 0 lets the system choose a free port, so the real number can be passed on only
        // after the start. The services are installed beforehand, ready for the first request.
        server_->start(0);
        Deployment::shared().useStandinPort(server_->port());
    }
    return *server_;
}

ui::Window* Env::window(bool portrait) {
    // The orientation matters only on the first call, and only for a tablet; later calls return
    // the same window whatever they ask for.
    if (!window_) {
        const QSize size = tablet_ ? ui::Window::tabletSize(portrait) : ui::Window::phoneSize();
        window_ = std::make_unique<ui::Window>(size);
    }
    return window_.get();
}

ui::NavigationController* Env::showInNavigation(ui::ViewController* root, bool portrait) {
    ui::Window* w = window(portrait);
    auto* nav = new ui::NavigationController(root, w);
    nav->setBarTint(ui::barTint());
    w->setRootViewController(nav);
    w->makeKeyAndVisible();
    settle();
    return nav;
}

ui::Window* Env::show(ui::ViewController* vc, bool portrait) {
    ui::Window* w = window(portrait);
    w->setRootViewController(vc);
    w->makeKeyAndVisible();
    settle();
    return w;
}

// Keeps handling events until ms milliseconds have passed, with at least one pass even for 0. It
// waits out the full time and does not stop early when the queue is empty.
void Env::settle(int ms) {
    QElapsedTimer t;
    t.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (t.elapsed() < ms);
}

}  // namespace jl::shots

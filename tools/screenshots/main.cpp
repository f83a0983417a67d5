// jetlore-screenshots: renders every registered screen into a folder.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLocale>
#include <QRegularExpression>
#include <QTextStream>
#include <algorithm>
#include <map>

#include "platform/foundation/clock.h"
#include "platform/foundation/deployment.h"
#include "platform/foundation/device.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/runloop.h"
#include "platform/foundation/userdefaults.h"
#include "platform/ui/alertview.h"
#include "platform/ui/view.h"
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
    window_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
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
        server_->start(0);
        Deployment::shared().useStandinPort(server_->port());
    }
    return *server_;
}

ui::Window* Env::window(bool portrait) {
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

void Env::settle(int ms) {
    QElapsedTimer t;
    t.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (t.elapsed() < ms);
}

}  // namespace jl::shots

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The web engine, loaded with the first web page, shares the GL contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    jl::ui::useSystemFont();
    // The device the shots show is set to US English, whatever the build machine's locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QTextStream err(stderr), out(stdout);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first() == QLatin1String("--help")) {
        out << "usage: jetlore-screenshots DIR [NAME-PATTERN]\n"
               "Saves a PNG of every screen (<family>-<ClassName>[-<variant>].png) into DIR;\n"
               "NAME-PATTERN (a regular expression) picks some of them; --list lists them.\n";
        return args.isEmpty() ? 2 : 0;
    }
    auto& shots = jl::shots::registry();
    std::sort(shots.begin(), shots.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    if (args.first() == QLatin1String("--list")) {
        for (const auto& s : shots) out << s.name << '\n';
        return 0;
    }
    const QDir dir(args.first());
    if (!QDir().mkpath(dir.path())) {
        err << "jetlore-screenshots: cannot make " << dir.path() << Qt::endl;
        return 1;
    }
    const QRegularExpression pattern(args.value(1));
    std::map<QString, int> seen;
    int failed = 0, written = 0;
    for (const auto& s : shots) {
        if (!pattern.match(s.name).hasMatch()) continue;
        if (++seen[s.name] > 1) {
            err << "jetlore-screenshots: two shots are named " << s.name << Qt::endl;
            ++failed;
            continue;
        }
        const QString family = s.name.section(QLatin1Char('-'), 0, 0);
        jl::shots::Env env(family, s.systemVersion);
        QWidget* w = s.make(env);
        jl::shots::Env::settle();
        const QString file = dir.filePath(s.name + QStringLiteral(".png"));
        if (!w || !w->grab().save(file)) {
            err << "jetlore-screenshots: could not make " << s.name << Qt::endl;
            ++failed;
            continue;
        }
        ++written;
    }
    out << written << " screenshots in " << dir.absolutePath() << Qt::endl;
    return failed ? 1 : 0;
}

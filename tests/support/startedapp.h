#pragma once
#include <QCoreApplication>
#include <functional>
#include <memory>

#include "flightdata.h"
#include "flightmaps/tabletmapscreens.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/deployment.h"
#include "platform/foundation/device.h"
#include "platform/foundation/runloop.h"
#include "platform/foundation/userdefaults.h"
#include "platform/system/launchoptions.h"
#include "platform/system/reachability.h"
#include "platform/system/secretstore.h"
#include "platform/ui/alertview.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/window.h"
#include "services.h"
#include "services/trips/plenkoobject.h"
#include "shell/appdelegate.h"
#include "shell/appstart.h"
#include "shell/mainviewcontroller.h"
#include "standin.h"
#include "support/appfixture.h"
#include "support/standins.h"
#include "support/widgetclicks.h"

namespace jltest {

// The application started the way `main` starts it (AppStart: the family's
// delegate, its services, neighbours and root screens, then the launch), in a
// window of the family asked for, on its own documents folder and user defaults,
// with the stand-ins of the outside services in-process. What the test decides
// besides: the clock, the secret store (the owner-only file) and the local
// network the Wi-Fi watch sees (reachable unless told otherwise); the watch
// itself, the flags and the services are the start's own. The clock stands at
// 12:00 UTC on 15 June 2011.
class StartedAppTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        jl::UserDefaults::setStandardPath(dir.filePath(QStringLiteral("defaults.ini")));
        jl::SecretStore::shared().setBackend(jl::SecretStore::Backend::File);
        jl::PlenkoObject::sharedPlenkoObject().reset();
        server = std::make_unique<jl::standin::Server>();
        ASSERT_NO_FATAL_FAILURE(jltest::startStandins(*server));
        pinNow(QDateTime(QDate(2011, 6, 15), QTime(12, 0), Qt::UTC));
    }
    void TearDown() override {
        jl::ui::AlertView::dismissAll();
        endApp();
        if (server) server->stop();
        jl::PlenkoObject::sharedPlenkoObject().reset();
        jl::SecretStore::shared().setBackend(jl::SecretStore::Backend::Automatic);
        jl::UserDefaults::setStandardPath({});
        AppTest::TearDown();
    }

    // Starts the application of `family` and waits for its first frame and what
    // waits for it (the trip list made, and the stored sign-ins read, unless the
    // test says not to). `beforeLaunch` sees the delegate before its start-up runs.
    void startApp(jl::DeviceFamily family, double systemVersion = 4.2, bool portrait = false,
                  const jl::LaunchOptions& options = {},
                  const std::function<void(jl::AppDelegate&)>& beforeLaunch = {}) {
        // A newcomer meets the trip-sync service's sign-up offer on the first
        // activation; anyone else has met it before.
        if (!newcomer)
            jl::UserDefaults::standard().setInteger(QStringLiteral("isPlenkoRegCount"), 1);
        jl::DeviceProfile& device = jl::DeviceProfile::current();
        device.family = family;
        device.systemVersion = systemVersion;
        window = std::make_unique<jl::ui::Window>(
            device.isTablet() ? jl::ui::Window::tabletSize(portrait) : jl::ui::Window::phoneSize());
        start = std::make_unique<jl::AppStart>(*window);
        auto status = networkStatus;
        start->delegate().setWifiMonitor(
            std::make_unique<jl::Reachability>([status] { return *status; }));
        if (beforeLaunch) beforeLaunch(start->delegate());
        ASSERT_TRUE(start->launch(options));
        // The window's waits run once its first frame is on screen, or once the
        // window gave up waiting for it (a loaded machine may paint it late).
        bool framed = false;
        window->afterFirstFrame(window.get(), [&framed] { framed = true; });
        ASSERT_TRUE(jl::runMainLoopUntil([&] { return framed; }, 10));
        // The trip list is made in parts after that frame.
        ASSERT_TRUE(jl::runMainLoopUntil([&] { return delegate().hasMadeTripList(); }, 10));
        if (waitForSignIns) {
            ASSERT_TRUE(jl::runMainLoopUntil([&] { return delegate().hasReadSignIns(); }, 10));
        }
        settle();
        // A machine without a DNS-SD daemon cannot publish the Wi-Fi exchange: the
        // activation says so once, and the user closes the box.
        for (auto* box : jl::ui::AlertView::visibleAlerts())
            if (box->message() == QLatin1String("Check your networking configuration."))
                jltest::clickAlertButton(box, box->buttonTitleAtIndex(0));
        settle();
    }
    // Starts the application of `family` as startApp does; `atFirstFrame` sees its
    // delegate the moment its first frame is on screen, before what the start
    // itself leaves to wait for that frame.
    void startAppSeeingFirstFrame(jl::DeviceFamily family,
                                  std::function<void(jl::AppDelegate&)> atFirstFrame) {
        startApp(family, 4.2, false, {}, [&](jl::AppDelegate& d) {
            window->afterFirstFrame(window.get(), [&d, atFirstFrame] { atFirstFrame(d); });
        });
    }
    // Ends the started application: its start and window go, and what they left
    // to be deleted later with them, so that a test can start it again.
    void endApp() {
        start.reset();
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static void settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }

    jl::AppDelegate& delegate() { return start->delegate(); }
    // The tablet's two-pane shell in the window.
    jl::MainViewController* shell() const {
        return qobject_cast<jl::MainViewController*>(window->rootViewController());
    }
    // The class names of a navigation controller's screens, bottom to top.
    static QStringList stack(jl::ui::NavigationController* nav) {
        QStringList out;
        for (auto* vc : nav->viewControllers()) out << jl::screenClassName(vc);
        return out;
    }
    jl::standin::FlightDataService& flightData() {
        return jl::standin::FlightDataService::on(*server);
    }
    // The message texts of the alert boxes on screen, oldest first.
    static QStringList alertMessages() {
        QStringList out;
        for (auto* a : jl::ui::AlertView::visibleAlerts()) out << a->message();
        return out;
    }

    // One flight of an answer of the flight-data service, in the air at 12:00 UTC
    // on 15 June 2011 (both airports' clocks at UTC), its history id made of its
    // airports.
    static QByteArray airborneLeg(const QString& airline, const QString& number, const char* from,
                                  const char* to, const char* dep = "2011-06-15T10:00:00",
                                  const char* arr = "2011-06-15T14:00:00") {
        return "<FlightHistory FlightHistoryId=\"" + QByteArray(from) + QByteArray(to) +
               "\" FlightNumber=\"" + number.toLatin1() +
               "\" StatusCode=\"A\" Status=\"Active\" DepartureAirportTimeZoneOffset=\"0\" "
               "ArrivalAirportTimeZoneOffset=\"0\" ScheduledGateDepartureDate=\"" +
               dep + "\" ScheduledGateArrivalDate=\"" + arr + "\"><Airline AirlineCode=\"" +
               airline.toLatin1() + "\" Name=\"Airline\"/><Origin AirportCode=\"" + from +
               "\" Name=\"Origin\"/><Destination AirportCode=\"" + to +
               "\" Name=\"Destination\"/></FlightHistory>";
    }
    static QByteArray answerXml(const QByteArray& flights) {
        return "<FlightHistoryGetRecordsResponse>" + flights + "</FlightHistoryGetRecordsResponse>";
    }
    // The flight-data service answers `body` from now on.
    void serviceAnswers(const QByteArray& body) {
        flightData().setMode(jl::standin::FlightDataService::Mode::Fixture);
        flightData().setFixture(body);
    }

    // Whether the user starts the application for the first time.
    bool newcomer = false;
    // Whether startApp waits for the stored sign-ins to be read.
    bool waitForSignIns = true;
    // What the local network monitor answers (the machine's own network is not
    // the test's).
    std::shared_ptr<jl::Reachability::Status> networkStatus =
        std::make_shared<jl::Reachability::Status>(jl::Reachability::Status::ReachableViaWiFi);
    std::unique_ptr<jl::standin::Server> server;
    std::unique_ptr<jl::ui::Window> window;
    std::unique_ptr<jl::AppStart> start;
};

}  // namespace jltest

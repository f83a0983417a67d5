// The tablet's flight detail screen on the right pane of the two-pane shell, a
// flight of a trip with its booking cards and alerts on:
//  - BM_OpenTabletDetails: the shell shows the flight (loadFlightDetails: the
//    screen is made, its tool bar, top bar, cards, route map and bottom bar are
//    built) and the window is painted once. Goal: the median under 16 ms.
//  - BM_TurnWithPopovers: a quarter turn with the settings and share popovers
//    open: the shell's relayout, the detail screen's rebuild, the popovers shown
//    again at their new places, one paint. Goal: the median under 16 ms. Shown
//    beside it: the same window, every view painted once into an image after each
//    turn (a floor: the turn paints all of it too).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <vector>

#include "benchmain.h"
#include "core/appstate.h"
#include "core/localstore.h"
#include "core/tripmodel.h"
#include "details/jetloredetails.h"
#include "figures.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/device.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/runloop.h"
#include "platform/foundation/userdefaults.h"
#include "platform/ui/popover.h"
#include "platform/ui/rotation.h"
#include "platform/ui/transitions.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "services/services.h"
#include "services/status/statusservice.h"
#include "services/trips/tripsservice.h"
#include "shell/mainviewcontroller.h"

namespace {

bench::Figures figures;
const QDate kDay(2011, 6, 15);

QByteArray flight(const char* id, const char* number) {
    return QByteArray("<FlightHistory FlightHistoryId=\"") + id + "\" FlightNumber=\"" + number +
           "\" StatusCode=\"A\" Status=\"En Route\" "
           "ScheduledGateDepartureDate=\"2011-06-15T08:00:00\" "
           "ScheduledGateArrivalDate=\"2011-06-15T11:10:00\" "
           "EstimatedGateDepartureDate=\"2011-06-15T08:20:00\" "
           "EstimatedGateArrivalDate=\"2011-06-15T11:25:00\" DepartureTerminal=\"8\" "
           "DepartureGate=\"B3\" ArrivalTerminal=\"4\" ArrivalGate=\"47A\" BaggageClaim=\"C7\" "
           "DepartureAirportTimeZoneOffset=\"-4\" ArrivalAirportTimeZoneOffset=\"-7\">"
           "<Airline AirlineCode=\"AA\" Name=\"American Airlines\"/>"
           "<Origin AirportCode=\"JFK\" Name=\"John F Kennedy International\"/>"
           "<Destination AirportCode=\"LAX\" Name=\"Los Angeles International\"/></FlightHistory>";
}

struct Screen {
    QTemporaryDir dir;
    jl::LocalStore store;
    jl::AppDelegateState state;
    jl::Services services{state};
    jl::ui::Window window{jl::ui::Window::tabletSize(true)};
    jl::MainViewController* shell = nullptr;
    jl::ui::animations::ScopedZeroDuration instant;

    Screen() {
        jl::Paths::setDocuments(dir.filePath(QStringLiteral("documents")));
        jl::UserDefaults::setStandardPath(dir.filePath(QStringLiteral("defaults.ini")));
        jl::Clock::setNow(QDateTime(kDay, QTime(12, 0), Qt::UTC));
        jl::DeviceProfile::current().family = jl::DeviceFamily::Tablet;
        store.createEditableCopyOfDatabaseIfNeeded();
        store.initializeDatabase();
        jl::LocalStore::setShared(&store);
        state.store = &store;
        jl::AppDelegateState::setShared(&state);
        auto& d = jl::UserDefaults::standard();
        d.setString(QStringLiteral("DefaultNotification"), QStringLiteral("YES"));
        d.setString(QStringLiteral("APNSDeviceToken"), QString(64, QLatin1Char('a')));
        services.status().runOnAnswer("<FlightHistoryGetRecordsResponse>" + flight("4711", "117") +
                                      flight("4712", "33") + "</FlightHistoryGetRecordsResponse>");
        const auto f = services.status().answer().JetloreObjects->first();
        f->updateData();

        // A trip flight with a confirmation, two passengers, a booking site and a note.
        auto tf = std::make_shared<jl::TripFlight>();
        tf->FlightNumber = f->FlightNumber;
        tf->AirlineCode = f->AirlineCode;
        tf->AirportCode = f->AirportCode;
        tf->DAirportCode = f->DAirportCode;
        tf->FlightHistoryId = f->FlightHistoryId;
        tf->DepartureDate = f->depDate();
        tf->ArrivalDate = f->arrDate();
        tf->airlineConfirmationNumber = QStringLiteral("QX7TZL");
        tf->ConfNumber = QStringLiteral("Window seat, aisle for the return.");
        auto res = jl::ArchiveValue::dictionary();
        res.insert(QStringLiteral("reservation_site"),
                   jl::ArchiveValue::string(QStringLiteral("Travel Desk")));
        res.insert(QStringLiteral("reservation_site_phone"),
                   jl::ArchiveValue::string(QStringLiteral("(800) 555-0199")));
        tf->reservations = res;
        std::vector<jl::ArchiveValue> people;
        for (const char* name : {"Ada Lovelace", "Charles Babbage"}) {
            auto p = jl::ArchiveValue::dictionary();
            p.insert(QStringLiteral("passenger_name"),
                     jl::ArchiveValue::string(QLatin1String(name)));
            people.push_back(p);
        }
        tf->passengers = people;
        tf->qzobj = f;
        tf->updateTrackingId();
        auto trip = std::make_shared<jl::TripObject>();
        trip->tripName = QStringLiteral("West coast");
        trip->tripFlights << tf;
        services.trips().store().tripList() << trip;
        state.selectedTripFlight = tf;
        state.selTrip = trip;
        state.isFromTrips = true;
        state.selectedFlightObject = f;

        shell = new jl::MainViewController(services, &window);
        window.setRootViewController(shell);
        window.show();
        jl::ui::installRotateCommand(&window);
        QCoreApplication::processEvents();
    }
    ~Screen() {
        for (auto* p : jl::ui::PopoverController::visiblePopovers())
            p->dismissPopoverAnimated(false);
        window.setRootViewController(nullptr);
        jl::AppDelegateState::setShared(nullptr);
        jl::LocalStore::setShared(nullptr);
        jl::UserDefaults::setStandardPath({});
        jl::Clock::reset();
    }
    jl::JetloreDetails* details() const {
        return qobject_cast<jl::JetloreDetails*>(shell->rightNavbar()->topViewController());
    }
};

void BM_OpenTabletDetails(benchmark::State& st) {
    Screen s;
    std::vector<double> ms;
    for (auto _ : st) {
        const double ns = bench::nanos([&] {
            s.shell->loadFlightDetails();
            s.window.repaint();
        });
        ms.push_back(ns / 1e6);
        st.PauseTiming();
        QCoreApplication::processEvents();  // the screen before this one goes
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        st.ResumeTiming();
    }
    st.counters["median_ms"] = bench::median(ms);
    figures.timeBelow("tablet detail screen opened with its cards and map (median)",
                      bench::median(ms), 16);
}
BENCHMARK(BM_OpenTabletDetails)->Unit(benchmark::kMillisecond)->Iterations(60);

void BM_TurnWithPopovers(benchmark::State& st) {
    Screen s;
    s.shell->loadFlightDetails();
    QCoreApplication::processEvents();
    jl::JetloreDetails* screen = s.details();
    if (!screen) {
        st.SkipWithError("no detail screen");
        return;
    }
    screen->settingsAction();
    screen->moreAction();
    QCoreApplication::processEvents();
    std::vector<double> ms, whole;
    for (auto _ : st) {
        const double ns = bench::nanos([&] {
            jl::ui::rotate(&s.window);
            screen->updatePopovers();  // what the 0.1 s call does
            s.window.repaint();
        });
        ms.push_back(ns / 1e6);
        st.PauseTiming();
        jl::runMainLoopFor(0.12);  // the delayed re-show has run
        st.ResumeTiming();
    }
    // The floor: after as many turns, the same window, every view of it painted
    // once into an image.
    for (size_t i = 0; i < ms.size(); ++i) {
        jl::ui::rotate(&s.window);
        screen->updatePopovers();
        jl::runMainLoopFor(0.12);
        whole.push_back(
            bench::nanos([&] { benchmark::DoNotOptimize(s.window.grab().cacheKey()); }) / 1e6);
    }
    st.counters["median_ms"] = bench::median(ms);
    st.counters["whole_paint_ms"] = bench::median(whole);
    st.counters["popovers"] = double(jl::ui::PopoverController::visiblePopovers().size());
    figures.timeBelow("tablet detail screen turned with two popovers open (median)",
                      bench::median(ms), 16);
    figures.infoTime("tablet detail screen with two popovers, the whole window painted (median)",
                     bench::median(whole));
}
BENCHMARK(BM_TurnWithPopovers)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

int main(int argc, char** argv) {
    bench::runInWidgetApp(argc, argv);
    return figures.status();
}

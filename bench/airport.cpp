// The airport map's figures: merging one answer of eight places into the list
// and pinning them, opening the airport screen (built, pushed, laid out and
// painted offscreen; no network) later in a process and for the first time, and
// decoding and showing the 320 x 416 route image. Baselines in the same run:
// sorting the same places by title alone; for a later opening a bare navigation
// window and the same opening drawing its land again; for the first opening after
// the application's own start the same process's later ones, each made after the
// same pause as the first (a back-to-back run of them shown beside); decoding alone.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <set>

#include "airport/airportdetails.h"
#include "benchmain.h"
#include "core/answerrecords.h"
#include "core/appstate.h"
#include "core/flightobject.h"
#include "core/localstore.h"
#include "details/qzdetailstatusviewcontroller.h"
#include "figures.h"
#include "flightdata.h"
#include "mapimageservice.h"
#include "placesservice.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/runloop.h"
#include "platform/foundation/userdefaults.h"
#include "platform/mapview/mapview.h"
#include "platform/system/launchoptions.h"
#include "platform/ui/imageview.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "screenkit/fullmapview.h"
#include "screenkit/screenmakers.h"
#include "services/mapimage/mapimageclient.h"
#include "services/places/placessearch.h"
#include "services/services.h"
#include "services/status/statusservice.h"
#include "shell/appdelegate.h"
#include "shell/appstart.h"

using namespace jl;

namespace {

bench::Figures figures;
bool told(const char* name) {
    static std::set<std::string> names;
    return !names.insert(name).second;
}

struct Env {
    QTemporaryDir dir;
    LocalStore store;
    AppDelegateState state;
    Services services{state};
    ui::Window window{ui::Window::phoneSize()};
    Env() {
        Paths::setDocuments(dir.filePath(QStringLiteral("documents")));
        Clock::setNow(QDateTime(QDate(2011, 6, 15), QTime(12, 0), Qt::UTC));
        store.createEditableCopyOfDatabaseIfNeeded();
        store.initializeDatabase();
        LocalStore::setShared(&store);
        state.store = &store;
        AppDelegateState::setShared(&state);
        map::MapView::setAnimationsEnabled(false);
        window.show();
    }
    ~Env() {
        AppDelegateState::setShared(nullptr);
        LocalStore::setShared(nullptr);
        store.close();
    }
    void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

std::shared_ptr<FlightObject> flight() {
    auto f = std::make_shared<FlightObject>();
    f->StatusCode = "A";
    f->AirlineCode = "AA";
    f->FlightNumber = "100";
    f->AirportCode = "JFK";
    f->AirportName = "John F Kennedy International";
    f->CountryCode = "US";
    f->Latitude = "40.63980103";
    f->Longitude = "-73.77890015";
    f->DAirportCode = "LAX";
    f->DAirportName = "Los Angeles International";
    f->DCountryCode = "US";
    f->DLatitude = "33.94250107";
    f->DLongitude = "-118.4079971";
    return f;
}

// Eight places around JFK as the stand-in answers them.
QList<QVariantMap> answer(const QString& query) {
    const standin::PlacesService::Airport jfk{"JFK",           "New York", "NY",
                                              "United States", 40.6398,    -73.7789};
    QList<QVariantMap> out;
    for (const QVariant& v : standin::PlacesService::placesAround(jfk, query).mid(0, 8))
        out << v.toMap();
    return out;
}

AirportDetails* openScreen(Env& env) {
    auto* screen = new AirportDetails(env.services);
    screen->setQzObject(flight());
    screen->setSelectedSegment(0);
    auto* nav = new ui::NavigationController(screen, &env.window);
    env.window.setRootViewController(nav);
    return screen;
}

void BM_MergeAndPinEightPlaces(benchmark::State& st) {
    Env env;
    AirportDetails* screen = openScreen(env);
    env.window.grab();
    FullMapView* m = screen->mapView();
    const QList<QVariantMap> first = answer("hotel"), second = answer("hotel motel");
    // Eight listed, eight arrive (the pins of the listed ones are on the map).
    auto merge = [&] {
        m->setListOfPlaces(std::nullopt);
        m->map()->removeAnnotations(m->map()->annotations());
        m->displayData(first);
        m->displayData(second);
    };
    auto listOnly = [&] {
        m->setListOfPlaces(std::nullopt);
        m->map()->removeAnnotations(m->map()->annotations());
        m->displayData(first);
    };
    for (auto _ : st) merge();
    if (!told("merge")) {
        const bench::Pair pair = bench::interleaved(200, merge, listOnly);
        const double one = pair.measured - pair.baseline;
        figures.timeBelow("places: merge, sort and pin an answer of 8 (median)", one / 1e6, 5,
                          "second answer " + std::to_string(one / 1e6) + " ms; first answer " +
                              std::to_string(pair.baseline / 1e6) + " ms");
    }
    env.window.setRootViewController(nullptr);
}
BENCHMARK(BM_MergeAndPinEightPlaces)->Unit(benchmark::kMicrosecond);

// Opening the screen, painting it, and closing it again.
struct Opening {
    Env& env;
    void open() {
        openScreen(env);
        QImage image = env.window.grab().toImage();
        benchmark::DoNotOptimize(image.constBits());
    }
    void bare() {
        auto* nav = new ui::NavigationController(new ui::ViewController, &env.window);
        env.window.setRootViewController(nav);
        QImage image = env.window.grab().toImage();
        benchmark::DoNotOptimize(image.constBits());
    }
    void close() {
        ui::ViewController* root = env.window.rootViewController();
        env.window.setRootViewController(nullptr);
        delete root;
        env.settle();
    }
};

// The first opening of a process's life against its later ones, in processes of
// their own (this program with kFirstOpening set to the road), printed as "first
// paused back-to-back" in nanoseconds (the latter two medians). The process
// starts as the application does (its start, its window's first frame and what
// runs after it). On the road a tap takes
// ("detail"), a flight's detail screen is pushed 600 ms after the first frame, as
// a result row pushes it (its route image at hand: no fetch), and 600 ms later
// its departure row is tapped, which pushes the airport screen; each opening is
// closed by popping back to the detail screen. Five later openings follow, each
// 600 ms after the one before as a user's are (the window still meanwhile, so
// that they find the caches as cool as the first one did), then fifteen back to
// back. On the start's road ("start"), kept for comparison, the screen is pushed
// on the start's navigation stack 600 ms after the first frame, with no detail
// screen before it. Either way the window is painted into its own backing store
// as a tap's frame is (a grab would paint a new pixmap, whose fresh pages only
// the first opening pays: a later one gets the memory the last one freed).
constexpr const char* kFirstOpening = "JL_BENCH_AIRPORT_FIRST_OPENING";

int firstOpeningChild(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application's own font configuration, as its start takes it.
    ui::useOwnFontConfiguration(Paths::inBundle(QStringLiteral("fonts.conf")));
    QApplication app(argc, argv);
    ui::useSystemFont();
    QTemporaryDir dir;
    Paths::setDocuments(dir.filePath(QStringLiteral("documents")));
    UserDefaults::setStandardPath(dir.filePath(QStringLiteral("defaults.ini")));
    Clock::setNow(QDateTime(QDate(2011, 6, 15), QTime(12, 0), Qt::UTC));
    map::MapView::setAnimationsEnabled(false);
    ui::Window window(ui::Window::phoneSize());
    AppStart start(window);
    start.launch(LaunchOptions());
    if (!runMainLoopUntil([&] { return window.hasPainted(); }, 10)) return 1;
    runMainLoopFor(0.6);
    auto* nav = qobject_cast<ui::NavigationController*>(window.rootViewController());
    if (!nav) return 1;
    std::function<void()> open = [&] {
        auto* screen = new AirportDetails(start.delegate().services());
        screen->setQzObject(flight());
        screen->setSelectedSegment(0);
        nav->pushViewController(screen, false);
        window.repaint();
    };
    if (qgetenv(kFirstOpening) == "detail") {
        Services& services = start.delegate().services();
        const auto scenario = standin::FlightScenario::load(Paths::inBundle("staticdb.sql"));
        if (!scenario) return 1;
        const QDate day(2011, 6, 15);
        const QDateTime now(day, QTime(12, 0), Qt::UTC);
        auto flights = scenario->byRoute("JFK", "LAX", QDateTime(day, QTime(0, 0), Qt::UTC),
                                         QDateTime(day, QTime(23, 59), Qt::UTC), now);
        if (flights.empty()) return 1;
        flights.resize(1);
        services.status().runOnAnswer(scenario->recordsAnswer(flights, now));
        const std::shared_ptr<FlightObject> shown =
            services.status().answer().JetloreObjects->value(0);
        if (!shown) return 1;
        const std::multimap<std::string, std::string> route{{"DEPAPLOC", "40.6398,-73.7789"},
                                                            {"ARRAPLOC", "33.9425,-118.408"},
                                                            {"PCTCOMPLETE", "40"}};
        shown->imgData = standin::MapImageService::encodeGif(standin::MapImageService::draw(route));
        auto* detail = static_cast<QZDetailStatusViewController*>(
            screens::makeFlightStatus(services, shown, false));
        nav->pushViewController(detail, false);
        window.repaint();
        runMainLoopFor(0.6);
        open = [&window, detail] {
            detail->didSelectRowAtIndexPath(detail->tableView(), ui::IndexPath(0, 0));
            window.repaint();
        };
    }
    auto close = [&] {
        nav->popViewControllerAnimated(false);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    const double first = bench::nanos(open);
    if (!qobject_cast<AirportDetails*>(nav->topViewController())) return 1;
    close();
    std::vector<double> paused, later;
    for (int i = 0; i < 5; ++i) {
        runMainLoopFor(0.6);
        paused.push_back(bench::nanos(open));
        close();
    }
    for (int i = 0; i < 15; ++i) {
        later.push_back(bench::nanos(open));
        close();
    }
    std::printf("%.0f %.0f %.0f\n", first, bench::median(paused), bench::median(later));
    return 0;
}

void BM_OpenAirportScreen(benchmark::State& st) {
    Env env;
    Opening o{env};
    for (auto _ : st) {
        o.open();
        st.PauseTiming();
        o.close();
        st.ResumeTiming();
    }
    if (!told("open")) {
        // Later openings, their land kept, against a bare window and against the
        // same opening drawing its land again.
        std::vector<double> a, b, c;
        for (int i = 0; i < 40; ++i) {
            a.push_back(bench::nanos([&] { o.open(); }));
            o.close();
            b.push_back(bench::nanos([&] { o.bare(); }));
            o.close();
            map::MapView::dropLandTiles();
            c.push_back(bench::nanos([&] { o.open(); }));
            o.close();
        }
        const double ms = bench::median(a) / 1e6, base = bench::median(b) / 1e6,
                     redrawn = bench::median(c) / 1e6;
        figures.timeBelow(
            "airport screen: a later opening, built, laid out, painted (median)", ms, 10,
            "bare navigation window " + std::to_string(base) + " ms (" + std::to_string(ms / base) +
                "x); its land drawn again " + std::to_string(redrawn) +
                " ms (kept: " + std::to_string(ms / redrawn) + "x)");

        // A process's first opening: nine processes of each road, taken in turn,
        // the median of their ratios.
        struct Road {
            std::vector<double> ratios, backToBack, firsts, laters, hot;
            std::string detail() const {
                if (ratios.empty()) return "no process measured it";
                return "first " + std::to_string(bench::median(firsts) / 1e6) + " ms, later " +
                       std::to_string(bench::median(laters) / 1e6) + " ms, back to back " +
                       std::to_string(bench::median(hot) / 1e6) + " ms";
            }
            double ratio() const { return ratios.empty() ? 1e9 : bench::median(ratios); }
            double hotRatio() const { return backToBack.empty() ? 1e9 : bench::median(backToBack); }
        } fromDetail, fromStart;
        for (int i = 0; i < 18; ++i) {
            const bool detail = i % 2 == 0;
            Road& road = detail ? fromDetail : fromStart;
            QProcess child;
            QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
            e.insert(kFirstOpening, detail ? "detail" : "start");
            child.setProcessEnvironment(e);
            child.start(QCoreApplication::applicationFilePath(), {});
            if (!child.waitForFinished(60000) || child.exitCode() != 0) continue;
            const QList<QByteArray> f = child.readAllStandardOutput().trimmed().split(' ');
            if (f.size() != 3 || f[1].toDouble() <= 0 || f[2].toDouble() <= 0) continue;
            road.firsts.push_back(f[0].toDouble());
            road.laters.push_back(f[1].toDouble());
            road.hot.push_back(f[2].toDouble());
            road.ratios.push_back(f[0].toDouble() / f[1].toDouble());
            road.backToBack.push_back(f[0].toDouble() / f[2].toDouble());
        }
        figures.ratio(
            "airport screen: a process's first opening against its later ones, each tapped on a "
            "detail screen after a pause (median of 9 processes)",
            fromDetail.ratio(), 2, fromDetail.detail());
        figures.infoRatio(
            "airport screen: the same against later ones made back to back, caches warm",
            fromDetail.hotRatio());
        figures.infoRatio(
            "airport screen: the same, pushed on the start's stack with no detail screen "
            "before it",
            fromStart.ratio(), fromStart.detail());
    }
}
BENCHMARK(BM_OpenAirportScreen)->Unit(benchmark::kMillisecond);

void BM_DecodeAndShowRouteImage(benchmark::State& st) {
    std::multimap<std::string, std::string> q{
        {"DEPAPLOC", "40.6398,-73.7789"}, {"ARRAPLOC", "51.4706,-0.461941"}, {"PCTCOMPLETE", "40"}};
    const QByteArray gif = standin::MapImageService::encodeGif(standin::MapImageService::draw(q));
    QWidget holder;
    holder.resize(320, 416);
    auto* view = new ui::ImageView(&holder);
    view->setGeometry(0, 0, 320, 416);
    holder.show();
    auto show = [&] {
        view->setImage(QPixmap::fromImage(mapimage::decodeRouteImage(gif)));
        QImage image = holder.grab().toImage();
        benchmark::DoNotOptimize(image.constBits());
    };
    auto decode = [&] {
        QImage image = QImage::fromData(gif, "GIF");
        benchmark::DoNotOptimize(image.constBits());
    };
    for (auto _ : st) show();
    if (!told("image")) {
        const bench::Pair pair = bench::interleaved(100, show, decode);
        figures.timeBelow("route image: decode and show 320 x 416 (median)", pair.measured / 1e6,
                          10,
                          "decoding alone " + std::to_string(pair.baseline / 1e6) + " ms, " +
                              std::to_string(gif.size()) + " bytes");
    }
}
BENCHMARK(BM_DecodeAndShowRouteImage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsEmpty(kFirstOpening)) return firstOpeningChild(argc, argv);
    bench::runInWidgetApp(argc, argv);
    return figures.status();
}

// The tablet's trips pane (the right pane's root) with 200 trip flights in 20
// trips on routes between 16 airports of two continents, and its map of every
// flight; and the same with 1,000 trip flights in 100 trips, every other one with
// its status answer kept:
//
//  - "reloaded": the trips service reads the trip list again from the user
//    database and the pane rebuilds its toolbar, table and map and paints itself
//    once. This is what a trip sync's answer that changes no flight's places or
//    names, or the pane coming back from a flight's details, costs the user: the
//    map keeps its drawing (paths, airport circles, label bubbles) for the new
//    list. Goal: median under 30 ms at 200 flights, under 50 ms at 1,000.
//  - "rebuilt": the same rebuild and paint over the list already read.
//  - "one flight changed": the same over the list read, one flight's number
//    changed first, as after a status answer that changed a flight: the map
//    draws that flight again in place (its bubble over the kept drawing beneath
//    the bubbles). Goal at 1,000 flights: median under 50 ms.
//  - the floor: a plain widget of the pane's size whose paint event draws the
//    same pixels directly with QPainter from what was gathered once from the
//    built pane: the map's land as one image (the map keeps its land as tiles,
//    so blitting them is what any map pays); the paths' own drawing commands,
//    recorded once into a QPicture and played back; the circles and bubbles
//    drawn by their own drawing code at their places; the visible rows' and
//    toolbar's texts, icons and colours at their rectangles with their fonts,
//    and what a view paints of itself (the toolbar's bar, a row's background
//    and chevron, a button) as one image each. Nothing is built, laid out or
//    looked up: only the drawing of the pixels is left, which the pane cannot
//    skip (the markers are drawn by the same code, the paths by the same fills).
//
// The three run in alternating rounds in one process; the medians are compared.
// "one flight changed / floor" (200 flights) is the pane's own cost beyond
// drawing its pixels: the goal of 2x lets building the rows, paths and markers
// cost at most what drawing them does. (A rebuild that keeps the map's drawing
// draws far less than the floor.)
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <QPicture>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

#include "benchmain.h"
#include "core/appstate.h"
#include "core/localstore.h"
#include "core/tripmodel.h"
#include "core/tripstore.h"
#include "figures.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/device.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/userdefaults.h"
#include "platform/mapview/annotationview.h"
#include "platform/mapview/mapview.h"
#include "platform/mapview/overlay.h"
#include "platform/ui/image.h"
#include "platform/ui/imageview.h"
#include "platform/ui/tableview.h"
#include "platform/ui/transitions.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "screenkit/overlaybuilders.h"
#include "screenkit/screenstate.h"
#include "services/services.h"
#include "services/trips/tripsservice.h"
#include "shell/mainviewcontroller.h"
#include "tripdata.h"
#include "trips/rightviewcontroller.h"
#include "trips/tripsmapview.h"

namespace {

bench::Figures figures;
const QDate kDay(2011, 6, 15);

// The same pixels as the pane, drawn directly.
class Floor : public QWidget {
public:
    // One drawing step of the pane's views, in the order they paint.
    struct Step {
        QRect rect;
        QColor fill;     // a view's background colour, or none
        QPixmap pixmap;  // an image, or what a view paints of itself, or none
        QString text;    // a label's text as shown, or none
        QFont font;
        QColor color;
        int flags = 0;
        bool map = false;  // the map goes here
    };
    struct Marker {
        QRectF frame;
        jl::map::AnnotationView* view;
    };
    QColor background = Qt::white;
    std::vector<Step> steps;
    QRect mapRect;
    QImage land;
    QPicture lines;
    std::vector<Marker> markers;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), background);
        for (const Step& s : steps) {
            if (s.map) {
                paintMap(p);
                continue;
            }
            if (s.fill.isValid()) p.fillRect(s.rect, s.fill);
            if (!s.pixmap.isNull()) p.drawPixmap(s.rect, s.pixmap);
            if (!s.text.isEmpty()) {
                p.setFont(s.font);
                p.setPen(s.color);
                p.drawText(s.rect, s.flags, s.text);
            }
        }
    }
    void paintMap(QPainter& p) {
        p.save();
        p.setClipRect(mapRect);
        p.drawImage(mapRect.topLeft(), land);
        p.translate(mapRect.topLeft());
        p.drawPicture(0, 0, lines);
        for (const Marker& m : markers) {
            p.save();
            p.translate(m.frame.topLeft());
            m.view->drawRect(p, QRectF(QPointF(0, 0), m.frame.size()));
            p.restore();
        }
        p.restore();
    }
};

struct Pane {
    QTemporaryDir dir;
    jl::LocalStore store;
    jl::AppDelegateState state;
    jl::Services services{state};
    jl::ui::Window window{jl::ui::Window::tabletSize(false)};
    jl::MainViewController* shell = nullptr;
    jl::ui::animations::ScopedZeroDuration instant;
    Floor floor;

    // `trips` trips of ten flights; every `answerEvery`-th flight keeps its answer.
    Pane(int trips, int answerEvery) {
        jl::Paths::setDocuments(dir.filePath(QStringLiteral("documents")));
        jl::UserDefaults::setStandardPath(dir.filePath(QStringLiteral("defaults.ini")));
        jl::Clock::setNow(QDateTime(kDay, QTime(12, 0), Qt::UTC));
        jl::DeviceProfile::current().family = jl::DeviceFamily::Tablet;
        store.createEditableCopyOfDatabaseIfNeeded();
        store.initializeDatabase();
        jl::LocalStore::setShared(&store);
        state.store = &store;
        jl::AppDelegateState::setShared(&state);
        jl::screenState().IsNetWork = true;  // the pane has its map only when the network was there
        services.trips().store().tripsTableMigration();
        bench::writeTrips(services.trips().store(), trips, 10, kDay.addDays(-7), answerEvery);
        shell = new jl::MainViewController(services, &window);
        window.setRootViewController(shell);
        window.show();
        settle();
        services.trips().reload();
        pane()->view()->repaint();
        settle();
    }
    ~Pane() {
        window.setRootViewController(nullptr);
        jl::AppDelegateState::setShared(nullptr);
        jl::LocalStore::setShared(nullptr);
        jl::UserDefaults::setStandardPath({});
        jl::Clock::reset();
    }

    jl::RightViewController* pane() const { return shell->rview(); }
    jl::TripsMapView_4* map() const {
        return qobject_cast<jl::TripsMapView_4*>(pane()->tripsMap());
    }

    int rows() const {
        int n = 0;
        auto* table = pane()->myTableView();
        for (int s = 0; s < table->numberOfSections(); ++s) n += table->numberOfRowsInSection(s);
        return n;
    }

    // What the pane shows now, gathered into the floor's lists.
    void gatherFloor() {
        QWidget* root = pane()->view();
        floor.resize(root->size());
        floor.background = jl::ui::backgroundColor(root);
        jl::map::MapView* mv = map()->TripsMap();
        gather(root, root, mv);

        floor.mapRect = QRect(mv->mapTo(root, QPoint(0, 0)), mv->size());
        jl::map::MapView bare(QRect(QPoint(0, 0), mv->size()));
        bare.setMapType(mv->mapType());
        bare.setRegion(mv->region());
        floor.land = bare.grab().toImage();
        {
            QPainter record(&floor.lines);
            for (const auto& o : mv->overlays()) {
                if (jl::map::OverlayView* v = mv->viewForOverlay(o)) {
                    record.save();
                    v->draw(record, *mv);
                    record.restore();
                }
            }
        }
        std::vector<std::pair<double, Floor::Marker>> byDepth;
        const QRectF inView(QPointF(0, 0), QSizeF(mv->size()));
        for (const auto& a : mv->annotations()) {
            jl::map::AnnotationView* v = mv->viewForAnnotation(a);
            if (!v || v->isHidden() || v->size().isEmpty()) continue;
            if (!v->frame().intersects(inView)) continue;
            byDepth.push_back({v->zPosition(), {v->frame(), v}});
        }
        std::stable_sort(byDepth.begin(), byDepth.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [z, marker] : byDepth) floor.markers.push_back(marker);
        floor.show();
        floor.repaint();
    }
    // Labels become texts, image views images, plain views their colour; what
    // another view paints of itself (toolbar, buttons, a row's background and
    // chevron) is taken once as an image, its subviews then gathered on their own.
    void gather(QWidget* root, QWidget* w, QWidget* map) {
        for (QObject* o : w->children()) {
            auto* c = qobject_cast<QWidget*>(o);
            if (!c || !c->isVisible()) continue;
            const QRect r(c->mapTo(root, QPoint(0, 0)), c->size());
            if (!r.intersects(root->rect())) continue;
            Floor::Step step;
            step.rect = r;
            if (c == map) {
                step.map = true;
                floor.steps.push_back(step);
                continue;
            }
            const QColor bg = jl::ui::backgroundColor(c);
            if (bg.alpha() > 0) step.fill = bg;
            if (auto* image = qobject_cast<jl::ui::ImageView*>(c)) {
                step.pixmap = image->image();
            } else if (auto* label = qobject_cast<jl::ui::Label*>(c)) {
                step.text = label->displayedText();
                step.font = label->font();
                step.color = label->textColor();
                step.flags = int(label->alignment());
            } else if (!isPlain(c)) {
                QPixmap own(c->size());
                own.fill(Qt::transparent);
                c->render(&own, QPoint(), QRegion(), QWidget::RenderFlags());
                step.pixmap = own;
            }
            if (step.fill.isValid() || !step.pixmap.isNull() || !step.text.isEmpty())
                floor.steps.push_back(step);
            gather(root, c, map);
        }
    }
    static bool isPlain(const QWidget* w) {
        const QMetaObject* m = w->metaObject();
        return m == &QWidget::staticMetaObject || m == &jl::ui::View::staticMetaObject ||
               qobject_cast<const jl::TripsMapBase*>(w);
    }

    static void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// Arguments: trips of ten flights, every how many flights one keeps its answer.
void BM_TripsPane(benchmark::State& st) {
    const int flights = int(st.range(0)) * 10;
    Pane s(int(st.range(0)), int(st.range(1)));
    jl::TripsMapView_4* m = s.map();
    if (!m) {
        st.SkipWithError("the pane has no map");
        return;
    }
    if (s.rows() != flights || m->overlay_map()->_points.size() != flights) {
        st.SkipWithError("the pane does not show every flight");
        return;
    }
    const bool small = flights == 200;
    if (small) s.gatherFloor();
    std::vector<double> reloaded, rebuilt, changed, floor;
    for (auto _ : st) {
        reloaded.push_back(bench::nanos([&] {
            s.services.trips().reload();
            s.pane()->view()->repaint();
        }));
        st.PauseTiming();
        Pane::settle();
        st.ResumeTiming();
        rebuilt.push_back(bench::nanos([&] {
            s.pane()->reloadTripsData();
            s.pane()->view()->repaint();
        }));
        st.PauseTiming();
        Pane::settle();
        st.ResumeTiming();
        if (small) floor.push_back(bench::nanos([&] { s.floor.repaint(); }));
        // One flight of the list read renumbered; then back, drawn again off the clock.
        st.PauseTiming();
        jl::TripFlight& renumbered = *s.services.trips().trips().first()->tripFlights.first();
        const QString number = renumbered.FlightNumber;
        renumbered.FlightNumber = number + u'1';
        st.ResumeTiming();
        changed.push_back(bench::nanos([&] {
            s.pane()->reloadTripsData();
            s.pane()->view()->repaint();
        }));
        st.PauseTiming();
        renumbered.FlightNumber = number;
        s.pane()->reloadTripsData();
        s.pane()->view()->repaint();
        Pane::settle();
        st.ResumeTiming();
    }
    const double a = bench::median(reloaded) / 1e6, b = bench::median(rebuilt) / 1e6,
                 c = bench::median(floor) / 1e6, d = bench::median(changed) / 1e6;
    st.counters["reloaded_ms"] = a;
    st.counters["rebuilt_ms"] = b;
    st.counters["floor_ms"] = c;
    st.counters["changed_ms"] = d;
    st.counters["rows"] = s.rows();
    st.counters["paths"] = double(m->overlay_map()->_points.size());
    st.counters["steps"] = double(s.floor.steps.size());
    st.counters["markers"] = double(s.floor.markers.size());
    char detail[160];
    if (small)
        figures.infoTime(
            "tablet trips pane of 200 flights, one flight changed: rebuilt, drawn again, painted "
            "(median)",
            d);
    else
        figures.timeBelow(
            "tablet trips pane of 1,000 flights, one flight changed: rebuilt, drawn again, "
            "painted (median)",
            d, 50);
    if (!small) {
        std::snprintf(detail, sizeof detail, "reloaded %.2f ms, rebuilt over the list read %.2f ms",
                      a, b);
        figures.timeBelow(
            "tablet trips pane of 1,000 flights (half with answers): read, rebuilt, painted "
            "(median)",
            a, 50, detail);
        return;
    }
    std::snprintf(detail, sizeof detail,
                  "reloaded %.2f ms, rebuilt %.2f ms, the same pixels drawn directly %.2f ms", a, b,
                  c);
    figures.timeBelow("tablet trips pane of 200 flights: read, rebuilt, painted (median)", a, 30,
                      detail);
    figures.ratio(
        "tablet trips pane of 200 flights, one flight changed, rebuilt and painted / the same "
        "pixels drawn directly",
        c > 0 ? d / c : 99, 2.0);
}
BENCHMARK(BM_TripsPane)
    ->Unit(benchmark::kMillisecond)
    ->Args({20, 0})
    ->Args({100, 2})
    ->Iterations(40);

}  // namespace

int main(int argc, char** argv) {
    bench::runInWidgetApp(argc, argv);
    return figures.status();
}

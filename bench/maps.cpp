// Flight maps: the geometry of one flight, the overlays and aircraft of a
// 300-flight airport answer with one painted frame, a pre-4.0 route view's
// repaint of the same answer, and a pan frame over the land outlines at
// several zooms. Goals: geometry under 20 us per flight, the 300-flight answer
// (overlays, aircraft, one frame) under 16 ms, a pan frame under 16 ms.
#include <benchmark/benchmark.h>

#include "benchmain.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <random>

#include "core/appstate.h"
#include "core/routegeometry.h"
#include "platform/mapview/mapview.h"
#include "screenkit/overlaybuilders.h"
#include "screenkit/routeviews.h"

namespace {

using namespace jl;

// A busy airport's answer: 300 flights from Frankfurt to places around the world.
QList<std::shared_ptr<FlightPathObject>> airportAnswer(int count) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> lat(-45, 65), lon(-170, 170), pos(0, 1);
    QList<std::shared_ptr<FlightPathObject>> list;
    for (int i = 0; i < count; ++i) {
        auto f = std::make_shared<FlightPathObject>();
        f->sLocation = GeoLocation(50.03, 8.56);
        f->eLocation = GeoLocation(lat(rng), lon(rng));
        char buf[16];
        std::snprintf(buf, sizeof buf, "%.2f", pos(rng));
        f->flightPosition = std::strtof(buf, nullptr);
        f->isEnRoute = true;
        f->airlineName = QStringLiteral("Skyway");
        f->qzObj = std::make_shared<FlightObject>();
        f->qzObj->FlightNumber = QString::number(100 + i);
        list.append(f);
    }
    return list;
}

struct Views : map::MapViewDelegate {
    map::OverlayView* viewForOverlay(map::MapView&,
                                     const std::shared_ptr<map::Overlay>& o) override {
        auto line = std::static_pointer_cast<CustomLineView>(o);
        auto* v = new map::PolylineView(line);
        v->strokeColor = QColor(255, 128, 0);
        v->lineWidth = 3;
        if (line->isDashPattern) v->lineDashPattern = {6, 5};
        return v;
    }
    map::AnnotationView* viewForAnnotation(map::MapView& m,
                                           const std::shared_ptr<map::Annotation>& a) override {
        map::AnnotationView* v = m.dequeueReusableAnnotationView(kFlightViewIdentifier);
        if (v)
            v->setAnnotation(a);
        else
            v = new FlightAnotationView(a, kFlightViewIdentifier);
        v->setFrame(QRectF(0, 0, 20, 20));
        return v;
    }
};

void BM_FlightGeometry(benchmark::State& state) {
    const routes::ScreenPoint p0{612.5f, 210.25f}, p2{120.75f, 380.5f};
    for (auto _ : state) {
        const routes::Curve c =
            routes::makeCurve(routes::Variant::ByRouteMapOverlay, routes::CurveKind::Path, p0, p2,
                              6200.0, routes::Half::None);
        const routes::OverlaySplit s = routes::splitForOverlay(0.47f, [](int) { return true; });
        benchmark::DoNotOptimize(c.samples[s.aircraft]);
        benchmark::DoNotOptimize(routes::headingDegrees(c.p0, c.p2));
    }
}
BENCHMARK(BM_FlightGeometry)->Unit(benchmark::kMicrosecond);

// One flight through a builder: curve, shadow, 202 conversions, four overlays.
void BM_OverlayOneFlight(benchmark::State& state) {
    map::MapView map(QRect(0, 0, 1024, 748));
    map.setRegion({{30, 0}, {100, 200}});
    const auto flights = airportAnswer(1);
    for (auto _ : state) {
        ByRouteMapOverlay b;
        b.set_map(&map);
        b.setView(&map);
        b.drawPath(*flights.first());
        state.PauseTiming();
        map.removeOverlays(map.overlays());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OverlayOneFlight)->Unit(benchmark::kMicrosecond);

// Arg 1: the land drawn afresh too (the map type changes between runs, so no
// tile is kept), as on the first frame after the builder fitted a new region.
void BM_AirportAnswerOverlaysAndFrame(benchmark::State& state) {
    map::MapView map(QRect(0, 0, 1024, 748));
    int run = 0;
    Views views;
    map.setDelegate(&views);
    const auto flights = airportAnswer(300);
    QImage frame(map.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        map.removeOverlays(map.overlays());
        map.removeAnnotations(map.annotations());
        if (state.range(0) == 1)
            map.setMapType(++run % 2 ? map::MapType::Hybrid : map::MapType::Standard);
        ByAirportMapOverlay b;
        b.set_map(&map);
        b.setView(&map);
        b._points = flights;
        b.drawPolyLines();
        for (const auto& a : b.EnrouteFlights) map.addAnnotation(a);
        QPainter p(&frame);
        map.render(p);
    }
}
BENCHMARK(BM_AirportAnswerOverlaysAndFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same answer's later frames (a redraw without rebuilding).
void BM_AirportAnswerFrameOnly(benchmark::State& state) {
    map::MapView map(QRect(0, 0, 1024, 748));
    Views views;
    map.setDelegate(&views);
    ByAirportMapOverlay b;
    b.set_map(&map);
    b.setView(&map);
    b._points = airportAnswer(300);
    b.drawPolyLines();
    for (const auto& a : b.EnrouteFlights) map.addAnnotation(a);
    QImage frame(map.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&frame);
        map.render(p);
    }
}
BENCHMARK(BM_AirportAnswerFrameOnly)->Unit(benchmark::kMillisecond);

void BM_AirportRouteViewFrame(benchmark::State& state) {
    AppDelegateState app;
    AppDelegateState::setShared(&app);
    app.StatusQuery = 2;
    map::MapView map(QRect(0, 0, 1024, 748));
    map.setRegion({{30, 0}, {100, 200}});
    auto route =
        std::make_shared<FMapRoute>(airportAnswer(300), QRectF(0, 0, 1024, 748), FlightList{});
    map.addLayer(route);
    QImage frame(map.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&frame);
        map.render(p);
    }
    AppDelegateState::setShared(nullptr);
}
BENCHMARK(BM_AirportRouteViewFrame)->Unit(benchmark::kMillisecond);

// A pan step at a zoom given as the longitude span in degrees.
void BM_PanFrame(benchmark::State& state) {
    map::MapView map(QRect(0, 0, 1024, 748));
    map.setMapType(map::MapType::Hybrid);
    const double span = double(state.range(0)) / 100.0;
    double lon = 5;
    QImage frame(map.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        lon += span / 50;
        map.setRegion({{48, lon}, {span * 0.7, span}});
        QPainter p(&frame);
        map.render(p);
    }
}
// A frame after a zoom step: every land tile drawn afresh.
void BM_ZoomFrame(benchmark::State& state) {
    map::MapView map(QRect(0, 0, 1024, 748));
    map.setMapType(map::MapType::Hybrid);
    const double span = double(state.range(0)) / 100.0;
    QImage frame(map.size(), QImage::Format_ARGB32_Premultiplied);
    int step = 0;
    for (auto _ : state) {
        const double k = (++step % 2) ? 1.0 : 1.5;
        map.setRegion({{48, 5}, {span * 0.7 * k, span * k}});
        QPainter p(&frame);
        map.render(p);
    }
}
BENCHMARK(BM_ZoomFrame)
    ->Arg(36000)
    ->Arg(6000)
    ->Arg(1500)
    ->Arg(300)
    ->Arg(50)
    ->Arg(5)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_PanFrame)
    ->Arg(36000)
    ->Arg(6000)
    ->Arg(1500)
    ->Arg(300)
    ->Arg(50)
    ->Arg(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::runInWidgetApp(argc, argv, [] { map::MapView::setAnimationsEnabled(false); });
}

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <limits>

#include "platform/mapview/graphicscontext.h"
#include "platform/mapview/mapview.h"
#include "platform/mapview/overlay.h"

using namespace jl::map;

namespace {

struct RecordingDelegate : MapViewDelegate {
    QStringList events;
    AnnotationView* accessory = nullptr;
    std::function<AnnotationView*(MapView&, const std::shared_ptr<Annotation>&)> makeView;
    AnnotationView* viewForAnnotation(MapView& map, const std::shared_ptr<Annotation>& a) override {
        return makeView ? makeView(map, a) : nullptr;
    }
    void regionWillChange(MapView&, bool animated) override {
        events << QStringLiteral("will:%1").arg(animated);
    }
    void regionDidChange(MapView&, bool animated) override {
        events << QStringLiteral("did:%1").arg(animated);
    }
    void didSelectAnnotationView(MapView&, AnnotationView*) override {
        events << QStringLiteral("select");
    }
    void calloutAccessoryControlTapped(MapView&, AnnotationView* v) override { accessory = v; }
};

// How two paints of a map differ: the pixels that differ and the most any colour
// channel of one differs.
struct PixelDifference {
    int pixels = 0;
    int most = 0;
};
PixelDifference differenceOf(const QImage& a, const QImage& b) {
    PixelDifference d;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (p == q) continue;
            ++d.pixels;
            d.most = std::max({d.most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                               std::abs(qBlue(p) - qBlue(q))});
        }
    return d;
}
// A new block's land drawn straight onto a map: its hairline coast is clipped
// where the map's own image ends (Qt's hairlines are), so its smoothing may differ
// by a few levels from the block's; anything out of place differs far more (land
// and water are 30-70 levels apart in every map type).
constexpr int kCoastSmoothing = 8;

class MapViewTest : public ::testing::Test {
protected:
    void SetUp() override { MapView::setAnimationsEnabled(false); }
    void TearDown() override { MapView::setAnimationsEnabled(true); }
    MapView map{QRect(0, 0, 400, 300)};
};

}  // namespace

TEST_F(MapViewTest, ConversionsDoNotWrapAtTheDateLine) {
    map.setRegion({{0, 0}, {40, 60}});
    const QPointF p190 = map.convertCoordinate({10, 190});
    EXPECT_GT(p190.x(), map.width());
    EXPECT_NEAR(map.convertPoint(p190).longitude, 190.0, 1e-9);
    EXPECT_NEAR(map.convertPoint(p190).latitude, 10.0, 1e-9);
    // Left of the world's west edge the longitudes go below -180.
    EXPECT_LT(map.convertPoint(map.convertCoordinate({0, -200})).longitude, -180.0);

    const double world = map.convertCoordinate({0, 180}).x() - map.convertCoordinate({0, -180}).x();
    EXPECT_DOUBLE_EQ(world, map.worldWidth());
    EXPECT_NEAR(map.convertCoordinate({0, 10}).x() + world, map.convertCoordinate({0, 370}).x(),
                1e-6);
}

// Whatever a place holds, even at the deepest zoom, the projection gives it a
// point a painter can take; and the drawing context draws no box that is no
// number or lies beyond the painter's integers, while one in reach is drawn.
TEST_F(MapViewTest, EveryPlaceProjectsToAPointAPainterCanTake) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Coordinate places[] = {{nan, 0},    {0, nan},    {1e308, 1e308}, {-1e308, -1e308},
                                 {inf, -inf}, {-inf, inf}, {91, 181},      {0, 1e6}};
    for (const bool deepest : {false, true}) {
        map.setRegion({{0, 0}, {deepest ? 1e-9 : 40.0, deepest ? 1e-9 : 60.0}});
        for (const Coordinate& c : places) {
            SCOPED_TRACE(QStringLiteral("%1, %2%3")
                             .arg(c.latitude)
                             .arg(c.longitude)
                             .arg(deepest ? " at the deepest zoom" : "")
                             .toStdString());
            const QPointF p = map.convertCoordinate(c);
            EXPECT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y()));
            EXPECT_LT(std::abs(p.x()), 2e9);
            EXPECT_LT(std::abs(p.y()), 2e9);
        }
    }

    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QImage icon(30, 30, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::red);
    {
        QPainter painter(&image);
        PainterContext ctx(painter);
        ctx.setFillColor(Qt::red);
        ctx.setStrokeColor(Qt::red);
        for (const QRectF& box : {QRectF(nan, 10, 30, 30), QRectF(10, inf, 30, 30),
                                  QRectF(10, 10, nan, 30), QRectF(1e300, 1e300, 30, 30),
                                  QRectF(-1e300, 10, 30, 30), QRectF(3e9, -3e9, 30, 30)}) {
            ctx.fillEllipse(box);
            ctx.strokeEllipse(box);
            ctx.drawImage(box, icon);
            ctx.drawText(box, QStringLiteral("AA 100"), QFont(), Qt::red,
                         GraphicsContext::TextAlign::Center);
        }
    }
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(image.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;
    {
        QPainter painter(&image);
        PainterContext ctx(painter);
        ctx.drawImage(QRectF(17, 17, 30, 30), icon);
    }
    EXPECT_EQ(image.pixelColor(32, 32), QColor(Qt::red)) << "a box in reach is drawn";
}

TEST_F(MapViewTest, ConversionIntoAnotherViewShiftsByItsOffset) {
    QWidget host;
    host.resize(500, 500);
    auto& map = *new MapView(QRect(30, 40, 400, 300), &host);
    QWidget other(&host);
    other.setGeometry(10, 10, 100, 100);
    map.setRegion({{48, 2}, {10, 10}});
    const QPointF inMap = map.convertCoordinate({48, 2});
    const QPointF inOther = map.convertCoordinate({48, 2}, &other);
    EXPECT_NEAR(inOther.x() - inMap.x(), 20, 1e-9);
    EXPECT_NEAR(inOther.y() - inMap.y(), 30, 1e-9);
    const Coordinate back = map.convertPoint(inOther, &other);
    EXPECT_NEAR(back.latitude, 48, 1e-9);
    EXPECT_NEAR(back.longitude, 2, 1e-9);
}

TEST_F(MapViewTest, RegionRoundTripShowsAtLeastTheRegionAndIsStable) {
    const CoordinateRegion asked{{40, -30}, {30, 60}};
    map.setRegion(asked);
    const CoordinateRegion shown = map.region();
    EXPECT_NEAR(shown.center.longitude, asked.center.longitude, 1e-9);
    // The whole region is visible.
    const QPointF nw = map.convertCoordinate({55, -60}), se = map.convertCoordinate({25, 0});
    EXPECT_GE(nw.x(), -1e-6);
    EXPECT_GE(nw.y(), -1e-6);
    EXPECT_LE(se.x(), map.width() + 1e-6);
    EXPECT_LE(se.y(), map.height() + 1e-6);
    // What region() answers sets the same view again.
    map.setRegion(shown);
    const CoordinateRegion again = map.region();
    EXPECT_NEAR(again.center.latitude, shown.center.latitude, 1e-9);
    EXPECT_NEAR(again.center.longitude, shown.center.longitude, 1e-9);
    EXPECT_NEAR(again.span.latitudeDelta, shown.span.latitudeDelta, 1e-9);
    EXPECT_NEAR(again.span.longitudeDelta, shown.span.longitudeDelta, 1e-9);
    EXPECT_EQ(map.regionThatFits(asked), shown);
}

TEST_F(MapViewTest, RegionCallbacksFireForProgrammaticPanAndWheelChanges) {
    RecordingDelegate d;
    map.setDelegate(&d);
    map.setRegion({{0, 0}, {50, 50}}, false);
    map.setRegion({{10, 10}, {50, 50}}, true);
    EXPECT_EQ(d.events, (QStringList{"will:0", "did:0", "will:1", "did:1"}));

    d.events.clear();
    const Coordinate before = map.centerCoordinate();
    QTest::mousePress(&map, Qt::LeftButton, {}, QPoint(200, 150));
    QMouseEvent move(QEvent::MouseMove, QPointF(150, 150), QPointF(150, 150), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(&map, &move);
    QTest::mouseRelease(&map, Qt::LeftButton, {}, QPoint(150, 150));
    EXPECT_EQ(d.events, (QStringList{"will:0", "did:0"}));
    EXPECT_GT(map.centerCoordinate().longitude,
              before.longitude);  // dragged left: the map moves east

    d.events.clear();
    const double world = map.worldWidth();
    QWheelEvent wheel(QPointF(200, 150), map.mapToGlobal(QPointF(200, 150)), {}, QPoint(0, 120),
                      Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&map, &wheel);
    EXPECT_EQ(d.events, (QStringList{"will:0", "did:0"}));
    EXPECT_GT(map.worldWidth(), world);
}

TEST_F(MapViewTest, RemovedAnnotationsViewIsDequeuedByItsIdentifier) {
    RecordingDelegate d;
    map.setDelegate(&d);
    d.makeView = [](MapView& m, const std::shared_ptr<Annotation>& a) -> AnnotationView* {
        if (AnnotationView* v = m.dequeueReusableAnnotationView("dot")) {
            v->setAnnotation(a);
            return v;
        }
        return new AnnotationView(a, "dot");
    };
    auto a = std::make_shared<PointAnnotation>(Coordinate{1, 1});
    map.addAnnotation(a);
    AnnotationView* first = map.viewForAnnotation(a);
    ASSERT_NE(first, nullptr);
    map.removeAnnotation(a);
    EXPECT_TRUE(map.annotations().isEmpty());
    EXPECT_EQ(map.dequeueReusableAnnotationView("pin"), nullptr);

    auto b = std::make_shared<PointAnnotation>(Coordinate{2, 2});
    map.addAnnotation(b);
    EXPECT_EQ(map.viewForAnnotation(b), first);
    EXPECT_EQ(first->annotation(), b);
    EXPECT_EQ(map.dequeueReusableAnnotationView("dot"), nullptr);
}

// Many pins and paths go at once when a trips map reloads: what stays keeps its
// order and views, what goes gives its views back in the order it was named, and
// an overlay added twice loses one entry per naming, the first one first.
TEST_F(MapViewTest, RemovingManyAtOnceKeepsTheRestAndItsViews) {
    RecordingDelegate d;
    map.setDelegate(&d);
    d.makeView = [](MapView&, const std::shared_ptr<Annotation>& a) -> AnnotationView* {
        return new AnnotationView(a, "dot");
    };
    QList<std::shared_ptr<Annotation>> pins;
    QList<AnnotationView*> views;
    for (int i = 0; i < 6; ++i) {
        pins << std::make_shared<PointAnnotation>(Coordinate{double(i), double(i)});
        map.addAnnotation(pins.last());
        views << map.viewForAnnotation(pins.last());
    }
    map.addAnnotation(pins[2]);  // already there: nothing changes
    map.selectAnnotation(pins[4]);
    auto stranger = std::make_shared<PointAnnotation>(Coordinate{9, 9});
    map.removeAnnotations({pins[4], stranger, pins[1], pins[4]});
    EXPECT_EQ(map.annotations(),
              (QList<std::shared_ptr<Annotation>>{pins[0], pins[2], pins[3], pins[5]}));
    EXPECT_TRUE(map.selectedAnnotations().isEmpty());
    EXPECT_EQ(map.viewForAnnotation(pins[4]), nullptr);
    EXPECT_EQ(map.viewForAnnotation(pins[1]), nullptr);
    for (int i : {0, 2, 3, 5}) EXPECT_EQ(map.viewForAnnotation(pins[i]), views[i]) << i;
    EXPECT_EQ(map.dequeueReusableAnnotationView("dot"), views[1]);  // the last given back
    EXPECT_EQ(map.dequeueReusableAnnotationView("dot"), views[4]);
    EXPECT_EQ(map.dequeueReusableAnnotationView("dot"), nullptr);
    delete views[1];
    delete views[4];
    map.addAnnotation(pins[1]);
    EXPECT_EQ(map.annotations().last(), pins[1]);
    EXPECT_NE(map.viewForAnnotation(pins[1]), nullptr);

    struct Lines : MapViewDelegate {
        QList<OverlayView*> made;
        OverlayView* viewForOverlay(MapView&, const std::shared_ptr<Overlay>& o) override {
            made << new PolylineView(std::static_pointer_cast<Polyline>(o));
            return made.last();
        }
    } lines;
    map.setDelegate(&lines);
    auto a = std::make_shared<Polyline>(), b = std::make_shared<Polyline>(),
         c = std::make_shared<Polyline>();
    for (const auto& o : {a, b, a, c}) map.addOverlay(o);
    const QList<OverlayView*> lineViews = lines.made;
    ASSERT_EQ(lineViews.size(), 4);
    EXPECT_EQ(map.viewForOverlay(a), lineViews[0]);
    map.removeOverlays({c, a, std::make_shared<Polyline>()});
    EXPECT_EQ(map.overlays(), (QList<std::shared_ptr<Overlay>>{b, a}));
    EXPECT_EQ(map.viewForOverlay(c), nullptr);
    EXPECT_EQ(map.viewForOverlay(b), lineViews[1]);
    EXPECT_EQ(map.viewForOverlay(a), lineViews[2]);
    map.removeOverlay(a);
    EXPECT_EQ(map.overlays(), (QList<std::shared_ptr<Overlay>>{b}));
    EXPECT_EQ(map.viewForOverlay(a), nullptr);
    map.addOverlay(a);
    EXPECT_EQ(map.viewForOverlay(a), lines.made.last());
    map.setDelegate(nullptr);
}

namespace {
QColor probe(MapView& map, const QPointF& at) {
    QImage img(map.size(), QImage::Format_ARGB32);
    QPainter p(&img);
    map.render(p);
    p.end();
    return img.pixelColor(at.toPoint());
}

std::shared_ptr<Polyline> line(const Coordinate& a, const Coordinate& b) {
    const MapPoint pts[] = {mapPointForCoordinate(a), mapPointForCoordinate(b)};
    return Polyline::polylineWithPoints(pts, 2);
}

struct ColourDelegate : MapViewDelegate {
    QHash<Overlay*, QColor> colours;
    OverlayView* viewForOverlay(MapView&, const std::shared_ptr<Overlay>& o) override {
        auto* v = new PolylineView(std::static_pointer_cast<Polyline>(o));
        v->strokeColor = colours.value(o.get());
        v->lineWidth = 9;
        return v;
    }
};
}  // namespace

TEST_F(MapViewTest, OverlaysArePaintedInAddOrder) {
    ColourDelegate d;
    map.setDelegate(&d);
    map.setRegion({{0, 0}, {20, 20}});
    auto red = line({0, -8}, {0, 8});
    auto blue = line({-8, 0}, {8, 0});
    d.colours[red.get()] = Qt::red;
    d.colours[blue.get()] = Qt::blue;
    map.addOverlay(red);
    map.addOverlay(blue);
    const QPointF centre = map.convertCoordinate({0, 0});
    EXPECT_EQ(probe(map, centre), QColor(Qt::blue));
    EXPECT_EQ(probe(map, centre + QPointF(30, 0)), QColor(Qt::red));

    map.removeOverlays(map.overlays());
    map.addOverlay(blue);
    map.addOverlay(red);
    EXPECT_EQ(probe(map, centre), QColor(Qt::red));
}

TEST_F(MapViewTest, ClickSelectsTheTopmostViewAndItsCalloutAccessoryReachesTheDelegate) {
    RecordingDelegate d;
    map.setDelegate(&d);
    map.setRegion({{0, 0}, {20, 20}});
    d.makeView = [](MapView&, const std::shared_ptr<Annotation>& a) {
        auto* v = new AnnotationView(a, "box");
        v->setFrame(QRectF(0, 0, 20, 20));
        v->setCanShowCallout(true);
        v->setRightCalloutAccessory(true);
        return v;
    };
    auto lower = std::make_shared<PointAnnotation>(Coordinate{0, 0}, "lower");
    auto upper = std::make_shared<PointAnnotation>(Coordinate{0, 0}, "<b>upper</b>");
    map.addAnnotation(lower);
    map.addAnnotation(upper);
    const QPoint at = map.convertCoordinate({0, 0}).toPoint();
    QTest::mouseClick(&map, Qt::LeftButton, {}, at);
    ASSERT_EQ(map.selectedAnnotations().size(), 1);
    EXPECT_EQ(map.selectedAnnotations().first(), upper);

    // The callout stands above the view; its detail button at its right end.
    const QRectF f = map.viewForAnnotation(upper)->frame();
    const QRectF callout = map.calloutFrame();
    EXPECT_LT(callout.bottom(), f.top());
    EXPECT_TRUE(callout.contains(map.calloutAccessoryFrame()));
    QTest::mouseClick(&map, Qt::LeftButton, {}, callout.center().toPoint() - QPoint(20, 0));
    EXPECT_EQ(d.accessory, nullptr);
    QTest::mouseClick(&map, Qt::LeftButton, {}, map.calloutAccessoryFrame().center().toPoint());
    EXPECT_EQ(d.accessory, map.viewForAnnotation(upper));
    // A click on bare map deselects.
    QTest::mouseClick(&map, Qt::LeftButton, {}, QPoint(5, 295));
    EXPECT_TRUE(map.selectedAnnotations().isEmpty());
}

// A callout stays where the user sees it: inside the part of the map its window
// shows (its parent may cut the map off) and out of what the delegate says other
// views cover; with no room above its view it opens below, pointing up.
TEST_F(MapViewTest, TheCalloutStaysInTheShownPartOfTheMap) {
    struct Covering : RecordingDelegate {
        QMargins covered;
        QMargins calloutInsets(MapView&) override { return covered; }
    } d;
    d.makeView = [](MapView&, const std::shared_ptr<Annotation>& a) {
        auto* v = new AnnotationView(a, "box");
        v->setFrame(QRectF(0, 0, 20, 20));
        v->setCanShowCallout(true);
        v->setRightCalloutAccessory(true);
        return v;
    };
    // The window shows the map's left 300 of 400 points.
    QWidget window;
    window.resize(300, 300);
    auto* shown = new MapView(QRect(0, 0, 400, 300), &window);
    shown->setDelegate(&d);
    shown->setRegion({{0, 0}, {20, 20}});
    window.show();
    const QRectF visible(0, 0, 300, 300);
    struct Case {
        QPointF at;  // where the annotation stands on the map
        QMargins covered;
        bool below;
    };
    const Case cases[] = {
        {{280, 150}, {}, false},                     // near the window's right edge
        {{395, 150}, {}, false},                     // beyond it
        {{8, 150}, {}, false},                       // near the left edge
        {{150, 30}, {}, true},                       // near the top: no room above
        {{150, 90}, QMargins(0, 60, 0, 0), true},    // a bar covers the top
        {{150, 280}, QMargins(0, 0, 0, 80), false},  // one covers the bottom
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x() << "," << c.at.y());
        d.covered = c.covered;
        auto a = std::make_shared<PointAnnotation>(shown->convertPoint(c.at), "Airport Hotel");
        shown->addAnnotation(a);
        shown->selectAnnotation(a);
        const QRectF callout = shown->calloutFrame();
        ASSERT_FALSE(callout.isEmpty());
        const QRectF free = visible.marginsRemoved(QMarginsF(c.covered));
        EXPECT_TRUE(free.contains(callout)) << callout.x() << "," << callout.y() << " "
                                            << callout.width() << "x" << callout.height();
        EXPECT_TRUE(callout.contains(shown->calloutAccessoryFrame()));
        const QRectF f = shown->viewForAnnotation(a)->frame();
        if (c.below)
            EXPECT_GT(callout.top(), f.bottom());
        else
            EXPECT_LT(callout.bottom(), f.top());
        // Its detail button works where it is drawn.
        d.accessory = nullptr;
        QTest::mouseClick(shown, Qt::LeftButton, {},
                          shown->calloutAccessoryFrame().center().toPoint());
        EXPECT_EQ(d.accessory, shown->viewForAnnotation(a));
        shown->removeAnnotation(a);
    }
}

TEST_F(MapViewTest, HigherZLiesOnTopAndDroppingPinsStartAbove) {
    map.setRegion({{0, 0}, {20, 20}});
    auto a = std::make_shared<PointAnnotation>(Coordinate{0, 0});
    auto b = std::make_shared<PointAnnotation>(Coordinate{0, 0});
    map.addAnnotation(a);
    map.addAnnotation(b);
    const QPointF at = map.convertCoordinate({0, 0}) + QPointF(0, -10);
    EXPECT_EQ(map.annotationViewAt(at), map.viewForAnnotation(b));  // the later one
    map.viewForAnnotation(a)->setZPosition(1);
    EXPECT_EQ(map.annotationViewAt(at), map.viewForAnnotation(a));

    RecordingDelegate d;
    d.makeView = [](MapView&, const std::shared_ptr<Annotation>& ann) {
        auto* pin = new PinAnnotationView(ann, "pin");
        pin->setPinColor(PinAnnotationView::PinColor::Purple);
        pin->setAnimatesDrop(true);
        return pin;
    };
    map.setDelegate(&d);
    MapView::setAnimationsEnabled(true);
    auto c = std::make_shared<PointAnnotation>(Coordinate{1, 1});
    map.addAnnotation(c);
    EXPECT_GT(map.viewForAnnotation(c)->dropOffset(), 0);
    MapView::setAnimationsEnabled(false);
    auto e = std::make_shared<PointAnnotation>(Coordinate{1, 1});
    map.addAnnotation(e);
    EXPECT_EQ(map.viewForAnnotation(e)->dropOffset(), 0);
    map.setDelegate(nullptr);
}

TEST_F(MapViewTest, UserLocationIsAnAnnotationOnlyWhileShownAndKnown) {
    map.setShowsUserLocation(true);
    EXPECT_TRUE(map.annotations().isEmpty());
    map.setUserLocation(Coordinate{52.5, 13.4});
    ASSERT_EQ(map.annotations().size(), 1);
    EXPECT_EQ(map.annotations().first(), map.userLocation());
    map.setShowsUserLocation(false);
    EXPECT_TRUE(map.annotations().isEmpty());
}

// The outlines the map draws put land and sea where they are, in the coarse
// outlines of a view of the world and in the finer ones of a close-up (a standard
// map: land (236, 232, 222), water (166, 196, 226), read at the view's centre).
TEST_F(MapViewTest, LandAndSeaLieWhereTheyAreAtBothLevelsOfDetail) {
    const QColor land(236, 232, 222), water(166, 196, 226);
    struct Case {
        const char* where;
        Coordinate centre;
        double span;
        QColor colour;
    } cases[] = {
        {"Kansas, the world's view", {38.5, -98.0}, 120, land},
        {"the Pacific, the world's view", {0.0, -150.0}, 120, water},
        {"Kansas, close up", {38.5, -98.0}, 0.5, land},
        {"the Atlantic, close up", {35.0, -40.0}, 0.5, water},
        {"Australia's centre, close up", {-25.0, 134.0}, 0.5, land},
        {"the Bay of Bengal, close up", {15.0, 88.0}, 0.5, water},
        // Islands only the finer outlines hold.
        {"Mallorca, close up", {39.62, 2.98}, 0.2, land},
        {"Gotland, close up", {57.5, 18.55}, 0.2, land},
    };
    for (const Case& c : cases) {
        map.setRegion({c.centre, {c.span, c.span}});
        const QImage shot = map.grab().toImage();
        EXPECT_EQ(shot.pixelColor(shot.width() / 2, shot.height() / 2), c.colour) << c.where;
    }
}

// The land's tiles are kept for the process: a map opened again on a region drawn
// before (by any map) draws no land and shows the same pixels; another map type,
// or a zoom in motion, draws its own.
TEST_F(MapViewTest, AMapOpenedAgainOnARegionDrawsNoLand) {
    const CoordinateRegion closeUp{{40.6398, -73.7789}, {0.04, 0.04}};
    map.setRegion(closeUp);
    const QImage first = map.grab().toImage();
    const int drawn = MapView::landTilesDrawn();
    {
        MapView again{QRect(0, 0, 400, 300)};
        again.setRegion(closeUp);
        EXPECT_EQ(again.grab().toImage(), first);
        EXPECT_EQ(MapView::landTilesDrawn(), drawn) << "the second map drew its land again";
        again.setMapType(MapType::Satellite);
        again.grab();
        EXPECT_GT(MapView::landTilesDrawn(), drawn) << "another map type has land of its own";
    }

    // An animated zoom keeps the land of where it ends.
    MapView::setAnimationsEnabled(true);
    const CoordinateRegion arrival{{51.4706, -0.461941}, {0.04, 0.04}};
    map.setRegion(arrival, true);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            map.grab();
            return std::abs(map.centerCoordinate().latitude - 51.4706) < 1e-9;
        },
        5000));
    const QImage arrived = map.grab().toImage();
    const int settled = MapView::landTilesDrawn();
    map.setRegion(arrival, false);
    EXPECT_EQ(map.grab().toImage(), arrived);
    EXPECT_EQ(MapView::landTilesDrawn(), settled) << "the zoom's last region was not kept";
}

// A tile's outlines leave out the runs of points beyond one of its sides; its
// pixels are the same as when every outline that meets it is drawn whole. A small
// map keeps its tiles, whose hidden parts a larger map then shows beside a block
// of its own: the same two maps drawn with whole outlines must match them, at both
// ratios, close up (coasts and borders cut across tiles) and from afar.
TEST_F(MapViewTest, TrimmedLandOutlinesDrawTheSamePixelsAsWholeOnes) {
    struct Case {
        const char* where;
        CoordinateRegion region;
    } cases[] = {
        {"New York's airport", {{40.6398, -73.7789}, {0.04, 0.04}}},
        {"London's airport", {{51.4706, -0.461941}, {0.04, 0.04}}},
        {"Sydney's harbour", {{-33.85, 151.25}, {0.1, 0.1}}},
        {"Istanbul's strait", {{41.1, 29.05}, {0.3, 0.3}}},
        {"Fiji at the date line", {{-17.0, 179.9}, {3, 3}}},
        {"the fjords", {{61.0, 6.0}, {2, 2}}},
        {"the Caribbean", {{18.0, -72.0}, {12, 12}}},
        {"the world", {{20.0, 0.0}, {120, 120}}},
    };
    auto draw = [](MapView& m, qreal ratio) {
        QImage image(m.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::black);
        QPainter p(&image);
        m.render(p);
        return image;
    };
    // The small map, then the large one with the small one's tiles kept.
    auto drawBoth = [&](const CoordinateRegion& region, qreal ratio, bool trimmed) {
        MapView::dropLandTiles();
        MapView::setLandOutlinesTrimmed(trimmed);
        MapView m{QRect(0, 0, 400, 300)};
        m.setRegion(region);
        const int before = MapView::landTilesDrawn();
        draw(m, ratio);
        const int small = MapView::landTilesDrawn() - before;
        m.resize(1000, 800);
        const QImage large = draw(m, ratio);
        EXPECT_GT(MapView::landTilesDrawn() - before, small) << "the large map drew no block";
        MapView::setLandOutlinesTrimmed(true);
        return large;
    };
    for (const qreal ratio : {1.0, 2.0})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.where) + " at " + std::to_string(ratio) + "x");
            const QImage trimmed = drawBoth(c.region, ratio, true);
            const QImage whole = drawBoth(c.region, ratio, false);
            EXPECT_EQ(differenceOf(trimmed, whole).pixels, 0);
        }
    MapView::dropLandTiles();
}

// A paint draws of a new block of land only the part it shows, and the rest when
// a later paint shows it: a paint clipped to a small part of a small map, the
// whole small map, then the map made larger (its kept tiles' hidden parts beside a
// block of its own) show the same pixels as when every block is drawn whole, at
// whole ratios and one between. At a whole ratio a block's paints before the
// event loop runs draw onto the map (the same but for the coast's smoothing), and
// the block is drawn when it runs: a paint after that shows the block's pixels.
TEST_F(MapViewTest, LandDrawnAsShownIsThePixelsOfWholeBlocks) {
    const CoordinateRegion cases[] = {
        {{40.6398, -73.7789}, {0.04, 0.04}},  // New York's airport
        {{41.1, 29.05}, {0.3, 0.3}},          // Istanbul's strait
        {{20.0, 0.0}, {120, 120}},            // the world
    };
    auto draw = [](MapView& m, qreal ratio, const QRect& clip) {
        QImage image(m.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::black);
        QPainter p(&image);
        if (!clip.isNull()) p.setClipRect(clip);
        m.render(p);
        return image;
    };
    auto paints = [&](const CoordinateRegion& region, qreal ratio, bool asShown, bool settle) {
        MapView::dropLandTiles();
        MapView::setLandDrawnAsShown(asShown);
        MapView m{QRect(0, 0, 400, 300)};
        m.setRegion(region);
        std::vector<QImage> shots;
        auto shoot = [&](const QRect& clip) {
            shots.push_back(draw(m, ratio, clip));
            if (settle) QCoreApplication::processEvents();
        };
        shoot(QRect(150, 110, 70, 50));
        shoot({});
        m.resize(1000, 800);
        shoot({});
        MapView::setLandDrawnAsShown(true);
        return shots;
    };
    for (const qreal ratio : {1.0, 1.5, 2.0})
        for (const CoordinateRegion& region : cases) {
            const std::vector<QImage> whole = paints(region, ratio, false, false);
            for (const bool settle : {false, true}) {
                SCOPED_TRACE(std::to_string(region.center.latitude) + " at " +
                             std::to_string(ratio) + "x" + (settle ? ", settled" : ""));
                const std::vector<QImage> asShown = paints(region, ratio, true, settle);
                for (size_t i = 0; i < whole.size(); ++i) {
                    const PixelDifference d = differenceOf(asShown[i], whole[i]);
                    // From the blocks alone: at a ratio between whole ones, and the
                    // second paint once the first one's block was drawn.
                    if (ratio != std::floor(ratio) || (settle && i == 1))
                        EXPECT_EQ(d.pixels, 0) << "paint " << i;
                    else
                        EXPECT_LE(d.most, kCoastSmoothing) << "paint " << i;
                }
            }
        }
    MapView::dropLandTiles();
}

TEST(MapProjection, MapPointsRoundTripAndDistancesUseTheMeanEarthRadius) {
    const Coordinate c{51.47, -0.45};
    const Coordinate back = coordinateForMapPoint(mapPointForCoordinate(c));
    EXPECT_NEAR(back.latitude, c.latitude, 1e-9);
    EXPECT_NEAR(back.longitude, c.longitude, 1e-9);
    EXPECT_DOUBLE_EQ(mapPointForCoordinate({0, 0}).x, kWorldSize / 2);
    // A quarter of the equator.
    EXPECT_NEAR(distanceMeters({0, 0}, {0, 90}), 6371000.0 * 3.14159265358979323846 / 2, 1e-3);
}

namespace {

// The segments that lie wholly inside `r`, in order.
std::vector<QLineF> inside(const std::vector<QLineF>& lines, const QRectF& r) {
    std::vector<QLineF> out;
    for (const QLineF& l : lines)
        if (r.contains(l.p1()) && r.contains(l.p2())) out.push_back(l);
    return out;
}

}  // namespace

TEST(PolylineSegments, OnlyWhatTheMapShowsIsCutAndTheDashesStayInPlace) {
    // Close up, a long path runs far beyond both edges of the map; it bends
    // off the map and on it.
    const QPolygonF line{{-90000, 40}, {-3000, 90}, {-10.5, 20}, {150.25, 70},
                         {260, 10},    {3100, 95},  {87000, 30}};
    const QRectF map(0, 0, 400, 100);
    const QRectF everything(-1e6, -1e6, 2e6, 2e6);
    const QRectF middle = map.adjusted(20, 20, -20, -20);
    const QList<QList<double>> patterns{{8, 8}, {5, 3, 2.5, 3}};
    for (const QList<double>& pattern : patterns) {
        SCOPED_TRACE(pattern.size());
        const std::vector<QLineF> whole = lineSegments(line, pattern, everything);
        const std::vector<QLineF> shown = lineSegments(line, pattern, map);
        const std::vector<QLineF> a = inside(whole, middle), b = inside(shown, middle);
        ASSERT_FALSE(a.empty());
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_NEAR(a[i].x1(), b[i].x1(), 1e-6) << i;
            EXPECT_NEAR(a[i].y1(), b[i].y1(), 1e-6) << i;
            EXPECT_NEAR(a[i].x2(), b[i].x2(), 1e-6) << i;
            EXPECT_NEAR(a[i].y2(), b[i].y2(), 1e-6) << i;
        }
        for (const QLineF& l : shown) {
            EXPECT_TRUE(map.contains(l.p1()) && map.contains(l.p2()))
                << l.x1() << "," << l.y1() << " " << l.x2() << "," << l.y2();
        }
        EXPECT_LT(shown.size() * 100, whole.size());
    }
    // A whole line: the three pieces that cross the map, cut at its edges.
    const std::vector<QLineF> solid = lineSegments(line, {}, map);
    ASSERT_EQ(solid.size(), 3u);
    for (const QLineF& l : solid) EXPECT_TRUE(map.contains(l.p1()) && map.contains(l.p2()));
    EXPECT_EQ(solid[0].x1(), 0);
    EXPECT_EQ(solid[0].p2(), QPointF(150.25, 70));
    EXPECT_EQ(solid[1], QLineF(150.25, 70, 260, 10));
    EXPECT_EQ(solid[2].p1(), QPointF(260, 10));
    EXPECT_EQ(solid[2].x2(), 400);
}

namespace {
// A dot drawn inside its frame, which it says, or one that does not say where it
// draws.
struct DotView : AnnotationView {
    DotView(std::shared_ptr<Annotation> a, bool says, double side)
        : AnnotationView(std::move(a), QString()), says_(says) {
        setFrame(QRectF(0, 0, side, side));
    }
    void drawRect(QPainter& p, const QRectF& r) override {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(QColor(200, 0, 0), 1.5));
        p.setBrush(says_ ? QColor(255, 128, 0) : QColor(40, 90, 200, 160));
        p.drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    std::optional<QRectF> drawnRect() const override {
        if (!says_) return std::nullopt;
        return QRectF(QPointF(0, 0), size());
    }
    bool says_;
};

struct PanDelegate : MapViewDelegate {
    OverlayView* viewForOverlay(MapView&, const std::shared_ptr<Overlay>& o) override {
        auto* v = new PolylineView(std::static_pointer_cast<Polyline>(o));
        v->strokeColor = QColor(255, 128, 0, 200);
        v->lineWidth = 4;
        if (++lines % 2) v->lineDashPattern = {4, 4};
        return v;
    }
    AnnotationView* viewForAnnotation(MapView&, const std::shared_ptr<Annotation>& a) override {
        ++dots;
        return new DotView(a, dots % 3 != 0, dots % 2 ? 15 : 10.5);
    }
    int lines = 0, dots = 0;
};

// A curve of many points from `a` to `b` (longitudes may pass 180).
std::shared_ptr<Polyline> curve(const Coordinate& a, const Coordinate& b) {
    std::vector<MapPoint> pts;
    for (int i = 0; i <= 200; ++i) {
        const double t = i / 200.0;
        pts.push_back(mapPointForCoordinate(
            {a.latitude + (b.latitude - a.latitude) * t + 12 * std::sin(t * 3.14159265358979),
             a.longitude + (b.longitude - a.longitude) * t}));
    }
    return Polyline::polylineWithPoints(pts.data(), int(pts.size()));
}

// Drags the map by `by` points, as a finger does.
void drag(MapView& map, const QPointF& by) {
    const QPointF from(200, 150);
    QMouseEvent press(QEvent::MouseButtonPress, from, map.mapToGlobal(from), Qt::LeftButton,
                      Qt::LeftButton, {});
    QApplication::sendEvent(&map, &press);
    // Past the threshold and back, then to where the drag ends.
    for (const QPointF& at : {from + QPointF(10, 10), from, from + by}) {
        QMouseEvent move(QEvent::MouseMove, at, map.mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                         {});
        QApplication::sendEvent(&map, &move);
    }
    QMouseEvent release(QEvent::MouseButtonRelease, from + by, map.mapToGlobal(from + by),
                        Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(&map, &release);
}
}  // namespace

// A panned map keeps its drawing and, after a pan by whole pixels, moves it and
// draws only what came into view and the lines that reach the map's edges, with
// its views over it: each frame must be, pixel for pixel, the map's
// whole drawing at the same place, whether the drawing was moved (small and
// large pans, across the date line where the land repeats) or drawn again (a pan
// by part of a pixel, one held at the world's edge, one farther than the map is
// high), at both ratios. The pans are rehearsed first with the event loop run
// after each paint, so that their land is drawn in blocks: new land drawn onto a
// map keeps the coast's smoothing of where the map was when it was drawn.
TEST_F(MapViewTest, APanShowsTheSamePixelsAsTheWholeDrawing) {
    struct Pan {
        const char* what;
        QPointF by;
        bool moved;  // whether the kept drawing was moved
    };
    const Pan pans[] = {
        {"one point right", {1, 0}, true},
        {"a few points up and left", {-7, -5}, true},
        {"half a point", {0.5, 0}, false},
        {"another half", {0.5, 0}, false},
        {"far down", {150, 140}, true},
        {"a quarter point down", {0, 0.25}, false},
        {"farther than the map is high", {0, -450}, false},
        {"east across the date line", {-150, 0}, true},
        {"to the north edge", {0, 900}, false},
        {"along the north edge", {25, 0}, true},
        {"back down", {3, -60}, true},
    };
    for (const qreal ratio : {1.0, 2.0})
        for (const bool rehearsal : {true, false}) {
            SCOPED_TRACE(std::to_string(ratio) + "x");
            PanDelegate d;
            MapView m{QRect(0, 0, 400, 300)};
            m.setDelegate(&d);
            m.setRegion({{30, 160}, {60, 60}});
            m.addOverlay(curve({35.6, 139.7}, {21.3, 202.2}));
            m.addOverlay(curve({-33.9, 151.2}, {37.6, 237.6}));
            m.addOverlay(curve({60, 100}, {10, 190}));
            m.addOverlay(curve({50, 160}, {55, 175}));
            for (int i = 0; i < 24; ++i)
                m.addAnnotation(std::make_shared<PointAnnotation>(
                    Coordinate{10 + i * 2.37, 120 + i * 3.91}, QString()));
            auto paint = [&](bool whole) {
                QImage image((m.size() * ratio), QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(ratio);
                image.fill(Qt::black);
                if (whole) {
                    QPainter p(&image);
                    m.render(p);
                } else {
                    static_cast<QWidget&>(m).render(&image);
                }
                if (rehearsal) QCoreApplication::processEvents();
                return image;
            };
            paint(false);
            drag(m, {2, 0});  // the map keeps its drawing from its first pan on
            paint(false);
            for (const Pan& pan : pans) {
                SCOPED_TRACE(pan.what);
                const int moved = MapView::framesMoved();
                drag(m, pan.by);
                const QImage shown = paint(false);
                EXPECT_EQ(MapView::framesMoved() - moved, pan.moved ? 1 : 0);
                const QImage whole = paint(true);
                if (!rehearsal) {
                    EXPECT_EQ(differenceOf(shown, whole).pixels, 0);
                }
            }
        }
    MapView::dropLandTiles();
}

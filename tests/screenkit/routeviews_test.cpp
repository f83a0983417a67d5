/*
 * Draws the route views into a recording context and checks the strokes, fills, images and texts
 * in the order they were made. Inputs come partly from the constructor and partly from the shared
 * state and screens objects, so a test fills those before it builds a route. Drawing also has side
 * effects: it collects aircraft annotations, in screens for some views and on the map for others,
 * and a repeated drawing must not collect them again. The last tests cover the helpers around the
 * views: finding a tapped aircraft, turning the icon, sizing annotation views and the stored map
 * style.
 */
#include "screenkit/routeviews.h"

#include <optional>

#include "screenkit/markers.h"
#include "support/mapsfixture.h"

using namespace mapstest;
using jl::FlightAnotation;

namespace {

class RouteViewTest : public MapsTest {
protected:
    void SetUp() override {
        MapsTest::SetUp();
        // Asks for latitudes 36 to 56 and longitudes -76 to 4, which hold both London and New
        // York.
        map.setRegion({{46, -36}, {20, 80}});
    }
    const QColor orange{255, 128, 0};
    const QColor shadow{0, 0, 0, 128};
};

}  // namespace

TEST_F(RouteViewTest, OneFlightIsSolidToThePositionAndDashedAfter) {
    // No flight object is passed to this route, so its position and airline name come from
    // screens.
    screens.flightPosition = 0.5;
    screens.airLineName = "Skyway 100";
    jl::FMapRoute route(kLHR, kJFK, QRectF(0, 0, 500, 280), jl::FlightList{});
    RecordingContext ctx;
    route.drawRect(ctx, map);
    const QList<Op> strokes = ctx.of(Op::Stroke);
    ASSERT_EQ(strokes.size(), 4);
    // Shadow then path, each solid up to the position sample and dashed after it.
    EXPECT_EQ(strokes[0].color, shadow);
    EXPECT_EQ(strokes[2].color, orange);
    // Index i is the solid part of a curve and i + 1 the dashed part that follows it, first for
    // the shadow and then for the path.
    for (int i : {0, 2}) {
        EXPECT_TRUE(strokes[i].dash.isEmpty());
        EXPECT_EQ(strokes[i + 1].dash, (QList<double>{4, 4}));
        EXPECT_EQ(strokes[i].points.size(), 52);  // the start and samples 0.00 to 0.50
        // Both parts contain the position sample, so no gap opens where the style changes.
        EXPECT_EQ(strokes[i].points.last(), strokes[i + 1].points.first());
        EXPECT_EQ(strokes[i].width, 4);
        EXPECT_EQ(strokes[i + 1].width, 4);
    }
    EXPECT_EQ(strokes[3].points.size(),
              53);  // from the position sample: samples 0.50 to 1.00, the end point
    // Red airport dots on the standard style, under the curves.
    const QList<Op> fills = ctx.of(Op::Fill);
    ASSERT_EQ(fills.size(), 2);
    EXPECT_EQ(fills[0].color, QColor(255, 0, 0));
    EXPECT_EQ(fills[0].rect.size(), QSizeF(12, 12));
    EXPECT_EQ(ctx.ops.first().kind, Op::Fill);

    // The aircraft: a 30-point icon at the position, collected once.
    const QList<Op> images = ctx.of(Op::Image);
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(images[0].rect.size(), QSizeF(30, 30));
    ASSERT_EQ(screens.allFlightAnnotations.size(), 1);
    EXPECT_EQ(screens.selectedFlightAnotation, screens.allFlightAnnotations.first());
    EXPECT_EQ(screens.allFlightAnnotations.first()->airLineNmae, "Skyway 100");
    // After the first drawing isAsded is set, and the second drawing below leaves the list at one
    // annotation.
    EXPECT_TRUE(screens.isAsded);
    // A tap is matched against the annotation's coordinate, not the picture, so the two have to
    // agree on the screen.
    const QPointF at = map.convertCoordinate(screens.allFlightAnnotations.first()->coordinate());
    EXPECT_NEAR(at.x(), images[0].rect.center().x(), 0.01);
    EXPECT_NEAR(at.y(), images[0].rect.center().y(), 0.01);
    RecordingContext again;
    route.drawRect(again, map);
    EXPECT_EQ(screens.allFlightAnnotations.size(), 1);
}

TEST_F(RouteViewTest, PositionsThatMatchNoSampleStrokeOneStyle) {
    for (const auto& [p, dashed] :
         {std::pair{0.0, true}, std::pair{1.0, false}, std::pair{1.2, false}}) {
        screens.flightPosition = p;
        jl::FMapRoute route(kLHR, kJFK, QRectF(0, 0, 500, 280), jl::FlightList{});
        RecordingContext ctx;
        route.drawRect(ctx, map);
        // The last stroke belongs to the path, not its shadow. At 0.0 nothing is flown and it is
        // dashed; at 1.0, and past the end at 1.2, it is solid.
        const Op last = ctx.of(Op::Stroke).last();
        EXPECT_EQ(!last.dash.isEmpty(), dashed) << p;
    }
}

TEST_F(RouteViewTest, DateLineFlightDrawsBothHalvesAndCentresOnTheChosenCorner) {
    screens.timeStamp = true;
    screens.showSource = true;
    screens.flightPosition = 0.4;
    jl::FMapRoute route(kNRT, kSFO, QRectF(0, 0, 500, 280), jl::FlightList{});
    // The centre mixes the two airports: latitude of the departure, longitude of the arrival.
    EXPECT_EQ(route.region().center, (jl::map::Coordinate{kNRT.latitude, kSFO.longitude}));
    map.setRegion(route.region());
    RecordingContext ctx;
    route.drawRect(ctx, map);
    // Twice the four strokes of a flight that does not cross the date line.
    EXPECT_EQ(ctx.of(Op::Stroke).size(), 8);
    EXPECT_EQ(ctx.of(Op::Image).size(), 2);
    // The icon is drawn twice, yet the flight is collected once; a second annotation would make
    // one aircraft count as two.
    EXPECT_EQ(screens.allFlightAnnotations.size(), 1);
    EXPECT_TRUE(ctx.allFinite());
}

TEST_F(RouteViewTest, StyleChoosesDotAndLineColours) {
    setStyle(2);
    screens.flightPosition = 0.5;
    jl::FMapRoute one(kLHR, kJFK, QRectF(), jl::FlightList{});
    RecordingContext ctx;
    one.drawRect(ctx, map);
    EXPECT_EQ(ctx.of(Op::Fill).first().color, QColor(Qt::white));
    EXPECT_EQ(ctx.of(Op::Stroke).last().color, QColor(Qt::white));

    // The airport map's dots follow the map type, the big one always outlined red.
    state.StatusQuery = 2;
    jl::FMapRoute airport({flight(kLHR, kJFK, 0.5), flight(kLHR, kFCO, 0.2)}, QRectF(),
                          jl::FlightList{});
    // The style is still 2 in this loop, so the orange dots on the standard map show that the map
    // type decides here.
    for (auto type : {jl::map::MapType::Standard, jl::map::MapType::Hybrid}) {
        map.setMapType(type);
        RecordingContext a;
        airport.drawRect(a, map);
        const QList<Op> fills = a.of(Op::Fill), outlines = a.of(Op::StrokeEllipse);
        // Both flights leave from London, which gets one dot: three airports, not four ends.
        ASSERT_EQ(fills.size(), 3);
        ASSERT_EQ(outlines.size(), 3);
        const bool standard = type == jl::map::MapType::Standard;
        EXPECT_EQ(fills[0].color, standard ? QColor(255, 128, 0) : QColor(255, 255, 0));
        EXPECT_EQ(outlines[0].color, standard ? QColor(255, 0, 0) : QColor(0, 255, 0));
        EXPECT_EQ(outlines[2].color, QColor(255, 0, 0));
        EXPECT_GT(fills[2].rect.width(),
                  fills[0].rect.width());  // the queried airport's large dot, last
        // Here the dots are drawn after the curves, unlike those of the single flight, which lie
        // under them.
        EXPECT_EQ(a.ops.last().kind, Op::StrokeEllipse);
    }
}

TEST_F(RouteViewTest, AirportQueryWithoutSelectionCentresOnTheQueriedAirport) {
    state.StatusQuery = 2;
    // Type 1 takes the airport's place from DLatitude and DLongitude; type 0, used in the next
    // test, takes Latitude and Longitude.
    screens.deparatureType = 1;
    auto f = std::make_shared<jl::FlightObject>();
    f->Latitude = "51.47";
    f->Longitude = "-0.45";
    f->DLatitude = "40.64";
    f->DLongitude = "-73.78";
    const jl::FlightList answer{f};
    jl::FMapRoute route({flight(kLHR, kJFK, 0.5)}, QRectF(), answer);
    EXPECT_EQ(route.region().center, (jl::map::Coordinate{40.64, -73.78}));
    // The span is a fixed 20 by 20 degrees and does not depend on how far the drawn flight
    // reaches.
    EXPECT_EQ(route.region().span, (jl::map::CoordinateSpan{20, 20}));

    // Only flights in the air get an icon; annotations wait for the whole drawing.
    jl::FMapRoute all({flight(kLHR, kJFK, 0.5), flight(kLHR, kFCO, 0.0)}, QRectF(),
                      jl::FlightList{});
    RecordingContext ctx;
    all.drawRect(ctx, map);
    // The flight at position 0.0 is still on the ground, so one icon is drawn for two flights.
    EXPECT_EQ(ctx.of(Op::Image).size(), 1);
    EXPECT_EQ(screens.allFlightAnnotations.size(), 1);
    EXPECT_EQ(screens.allFlightAnnotations.first()->airLineNmae, "Skyway 100");
}

// The queried airport's place comes from the first flight that knows it; an
// answer in which none does fits the drawn flights instead of centring on 0, 0.
TEST_F(RouteViewTest, AirportQueryCentresOnTheFirstFlightThatKnowsTheAirport) {
    state.StatusQuery = 2;
    screens.deparatureType = 0;
    struct Case {
        const char* name;
        QList<QStringList> answer;  // latitude, longitude of each flight's departure
        // Empty when no flight in the answer has a usable place, in which case the region must
        // come from the drawn flights.
        std::optional<jl::map::Coordinate> centre;
    } cases[] = {
        {"first without", {{"", ""}, {"51.47", "-0.45"}}, jl::map::Coordinate{51.47, -0.45}},
        {"first not a number", {{"x", "y"}, {"51.47", "-0.45"}}, jl::map::Coordinate{51.47, -0.45}},
        {"none knows it", {{"", ""}}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        jl::FlightList answer;
        for (const auto& ll : c.answer) {
            auto f = std::make_shared<jl::FlightObject>();
            f->Latitude = ll[0];
            f->Longitude = ll[1];
            answer.append(f);
        }
        // The drawn flight and the answer are separate arguments: the first can be fitted even
        // when the second knows no place.
        jl::FMapRoute route({flight(kLHR, kJFK, 0.5)}, QRectF(), answer);
        if (c.centre) {
            EXPECT_EQ(route.region().center, *c.centre);
            EXPECT_EQ(route.region().span, (jl::map::CoordinateSpan{20, 20}));
        } else {
            // Text that is not a number must not be read as 0, which would put the centre in the
            // Gulf of Guinea.
            EXPECT_NE(route.region().center, (jl::map::Coordinate{0, 0}));
            EXPECT_GT(route.region().span.latitudeDelta, 0);
        }
    }
}

TEST_F(RouteViewTest, SameAirportTwiceDrawsDotsButNoAircraft) {
    screens.flightPosition = 0.5;
    jl::FMapRoute route(kLHR, kLHR, QRectF(), jl::FlightList{});
    RecordingContext ctx;
    route.drawRect(ctx, map);
    // Start and end coincide, so the curve has no length and no heading; the dots can still be
    // drawn, but an aircraft could not be turned.
    EXPECT_TRUE(ctx.allFinite());
    EXPECT_EQ(ctx.of(Op::Fill).size(), 2);
    EXPECT_TRUE(ctx.of(Op::Image).isEmpty());
    EXPECT_TRUE(screens.allFlightAnnotations.isEmpty());
}

TEST_F(RouteViewTest, ByRouteViewPutsEveryAircraftOnOneCurveTurnedAlike) {
    state.StatusQuery = 1;
    screens.flightPosition = 0.9;
    // Three aircraft on the same route, at different positions, share one curve.
    for (double p : {0.2, 0.5, 0.9}) screens.allFlightPositions.append(flight(kLHR, kJFK, p));
    jl::FlightMapRoute route(kLHR, kJFK, QRectF(0, 0, 320, 416));
    RecordingContext ctx;
    route.drawRect(ctx, map);
    EXPECT_EQ(ctx.of(Op::Image).size(), 3);
    EXPECT_EQ(map.annotations().size(), 3);
    // The shared position was 0.9 before. Code that needs the old value after this view has drawn
    // must keep its own copy.
    EXPECT_DOUBLE_EQ(screens.flightPosition, 0.5);
    for (const auto& s : ctx.of(Op::Stroke)) {
        EXPECT_EQ(s.width, 4);
        // With several aircraft on the curve there is no single place to split it, and it is solid
        // throughout.
        EXPECT_TRUE(s.dash.isEmpty());
    }
    RecordingContext again;
    route.drawRect(again, map);
    EXPECT_EQ(map.annotations().size(), 3);

    // The query kind is read at each drawing, so a route built for kind 1 falls silent once the
    // kind changes.
    state.StatusQuery = 0;
    RecordingContext none;
    route.drawRect(none, map);
    EXPECT_TRUE(none.ops.isEmpty());
}

TEST_F(RouteViewTest, ByFlightViewDrawsLegsWithMidCurveLabels) {
    QList<std::shared_ptr<jl::FlightPathObject>> legs{
        flight(kLHR, kCDG, 0.5), flight(kCDG, kFCO, 0.5), flight(kFCO, kJFK, 0.5)};
    // A missing airline name has to reach the annotation as null and not as some replacement text.
    legs[1]->airlineName = QString();
    jl::ByFlightMapRoute route(legs, QRectF(0, 0, 320, 416));
    RecordingContext ctx;
    route.drawRect(ctx, map);
    EXPECT_EQ(ctx.of(Op::Fill).size(), 4);  // three arrival dots and the first departure on top
    EXPECT_EQ(ctx.ops.last().kind, Op::StrokeEllipse);
    EXPECT_EQ(ctx.ops.last().color, QColor(255, 0, 0));
    // A shadow and a path for each of three legs, with no split at the position 0.5.
    EXPECT_EQ(ctx.of(Op::Stroke).size(), 6);
    EXPECT_TRUE(ctx.of(Op::Image).isEmpty());
    const auto anns = map.annotations();
    ASSERT_EQ(anns.size(), 3);
    auto second = std::dynamic_pointer_cast<FlightAnotation>(anns[1]);
    EXPECT_TRUE(second->airLineNmae.isNull());
    // This view labels with the short "SW 100", where the others take "Skyway 100" from flights
    // made by the same helper.
    EXPECT_EQ(std::dynamic_pointer_cast<FlightAnotation>(anns[0])->airLineNmae, "SW 100");
    EXPECT_EQ(second->sAirportCode, "AAA");
    RecordingContext again;
    route.drawRect(again, map);
    EXPECT_EQ(map.annotations().size(), 3);
}

TEST_F(RouteViewTest, TripsViewDrawsOlderFlightsFirstWithTheirBubbles) {
    // The newer flight is listed first on purpose: the drawing order below must come from
    // isOlderFlight, not from the list.
    auto newer = flight(kLHR, kJFK, 0.5, false, "Intercontinental Skyways");
    newer->isEnRoute = true;
    newer->sAirportName = "LHR";
    newer->dAirportName = "JFK";
    auto older = flight(kCDG, kFCO, 0.5);
    older->isEnRoute = true;
    older->isOlderFlight = true;
    older->sAirportName = "CDG";
    // Markup in a name must be drawn letter for letter, never interpreted.
    older->dAirportName = "<i>FCO</i>";
    jl::TripsMapRoute route({newer, older}, QRectF(0, 0, 726, 918));
    route.setRegion(map, route);
    // Each call moves the line frame on: from the 726 by 918 it was built with to 726 by 700, then
    // to 800 by 500.
    route.mapRegionChanged(map);
    EXPECT_EQ(route.lineFrame(), QRectF(0, 0, 726, 700));
    route.mapRegionChanged(map);
    EXPECT_EQ(route.lineFrame(), QRectF(0, 0, 800, 500));

    RecordingContext ctx;
    route.drawRect(ctx, map);
    const QList<Op> texts = ctx.of(Op::Text);
    // Three texts for each bubble, in the order departure, airline, arrival. Indices 0 to 2 belong
    // to the older flight and 3 to 5 to the newer.
    ASSERT_EQ(texts.size(), 6);
    EXPECT_EQ(texts[0].text, "CDG");
    EXPECT_EQ(texts[2].text, "<i>FCO</i>");
    EXPECT_EQ(texts[3].text, "LHR");
    EXPECT_EQ(texts[1].color, QColor(Qt::black));
    // Every text in bold 10, a long airline name too: it wraps in its box.
    for (const Op& t : texts) {
        EXPECT_EQ(t.font.pixelSize(), 10) << t.text.toStdString();
        EXPECT_TRUE(t.font.bold());
    }
    const QList<Op> bubbles = ctx.of(Op::Image);
    ASSERT_EQ(bubbles.size(), 2);
    EXPECT_EQ(bubbles[0].rect.size(), QSizeF(100, 30));
    ASSERT_EQ(screens.allFlightAnnotations.size(), 2);
    EXPECT_EQ(screens.allFlightAnnotations[0]->sAirportCode, "CDG");
    // The trips view collects its annotations in screens alone and puts none on the map.
    EXPECT_TRUE(map.annotations().isEmpty());
    // Both airports of each flight get a dot, under the paths.
    EXPECT_EQ(ctx.of(Op::Fill).size(), 4);
    EXPECT_EQ(ctx.ops.first().kind, Op::Fill);
}

TEST_F(RouteViewTest, TapWithinTwentyPointsFindsTheFirstAircraft) {
    auto a = std::make_shared<FlightAnotation>();
    a->setCoordinate(map.convertPoint(QPointF(300, 200)));
    auto b = std::make_shared<FlightAnotation>();
    b->setCoordinate(map.convertPoint(QPointF(310, 210)));
    const QList<std::shared_ptr<FlightAnotation>> list{a, b};
    // The reach is a square, edges included: this point is 20 off on both axes, about 28 in a
    // straight line, and still hits.
    EXPECT_EQ(jl::flightAnnotationNear(map, list, QPointF(320, 180)), a);
    EXPECT_EQ(jl::flightAnnotationNear(map, list, QPointF(280, 220)), a);
    EXPECT_EQ(jl::flightAnnotationNear(map, list, QPointF(331, 200)), nullptr);
    // 21 points from a horizontally, so a is out of reach, but 11 and 10 from b.
    EXPECT_EQ(jl::flightAnnotationNear(map, list, QPointF(321, 200)), b);
    EXPECT_EQ(jl::flightAnnotationNear(map, {a}, QPointF(300, 221)), nullptr);

    // A click on the map reaches the route's target.
    jl::TripsMapRoute route({}, QRectF());
    QPointF got(-1, -1);
    route.setTarget([&](const QPointF& p) { got = p; });
    // The map takes shared pointers but the route lives on the stack, so the deleter does nothing.
    auto layer = std::shared_ptr<jl::TripsMapRoute>(&route, [](auto*) {});
    map.addLayer(layer);
    EXPECT_TRUE(route.tapped(map, QPointF(12, 34)));
    EXPECT_EQ(got, QPointF(12, 34));
    // Once two touches are reported the gesture is no longer a tap, and tapped returns false.
    route.checkTouches(2);
    EXPECT_FALSE(route.tapped(map, QPointF(1, 1)));
    // The map outlives the route, and the pointer does not keep the route alive, so the layer has
    // to go before the test ends.
    map.removeLayer(layer);
}

TEST(FlightIcon, RotationGrowsTheCanvasToTheTurnedBox) {
    QImage icon(30, 30, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::red);
    // The side is 30 times the square root of 2, about 42.4, and gives 42.
    EXPECT_EQ(jl::CGImageRotatedByAngle(icon, 45).size(), QSize(42, 42));
    EXPECT_EQ(jl::CGImageRotatedByAngle(icon, 0).size(), QSize(30, 30));
    // The cosine of 90 degrees comes out slightly off zero in floating point; that remainder must
    // not add a pixel to the side.
    EXPECT_EQ(jl::CGImageRotatedByAngle(icon, 90).size(), QSize(30, 30));
    EXPECT_EQ(jl::CGImageRotatedByAngle(QImage(40, 20, QImage::Format_ARGB32), 90).size(),
              QSize(20, 40));
    EXPECT_FALSE(jl::getFlightImage().isNull());
}

TEST(FlightIcon, AnnotationViewsEmptyTheirFrameForAnnotationsOfAnotherClass) {
    auto circle = std::make_shared<jl::Circle>();
    jl::CircleAnotationView cv(circle, jl::kCircleViewIdentifier);
    // A frame with a real size comes first, so that the empty size below can only come from the
    // change of annotation.
    cv.setFrame(QRectF(0, 0, 10, 10));
    EXPECT_EQ(cv.myCircle, circle);
    cv.setAnnotation(std::make_shared<FlightAnotation>());
    EXPECT_TRUE(cv.size().isEmpty());

    jl::FlightAnotationView fv(std::make_shared<jl::SourcePin>(jl::map::Coordinate{}),
                               jl::kFlightViewIdentifier);
    // The wrong class is handled in the constructor too: the typed pointer stays null and the
    // frame is empty.
    EXPECT_EQ(fv.fAn, nullptr);
    EXPECT_TRUE(fv.size().isEmpty());
    EXPECT_EQ(FlightAnotation().title(), "");
}

TEST_F(RouteViewTest, AnnotationViewSizesFollowTheZoom) {
    jl::map::MapView square(QRect(0, 0, 500, 500));
    square.setRegion({{0, 0}, {170, 360}});  // the whole world
    // The icon grows with the zoom, from 15 points for the whole world to 26 for a span of 3
    // degrees.
    EXPECT_EQ(jl::getFlightAnotationFrame(square), QSizeF(15, 15));
    // The circle's frame keeps its origin at 3, 4 and has its size replaced, here 1 by 2.
    EXPECT_EQ(jl::getCircleAnotationFrame(square, QRectF(3, 4, 1, 1)), QRectF(3, 4, 2, 2));
    map.setRegion({{48, 2}, {3, 3}});
    EXPECT_EQ(jl::getFlightAnotationFrame(map), QSizeF(26, 26));
    // The deepest zoom still lies in the smallest band.
    map.setRegion({{48, 2}, {0.00001, 0.00001}});
    EXPECT_EQ(jl::getCircleAnotationFrame(map, QRectF(3, 4, 7, 7)), QRectF(3, 4, 16, 16));
    // A region that is not a number changes nothing.
    const auto before = map.region();
    map.setRegion({{std::nan(""), 0}, {10, 10}});
    // NaN never equals itself, so this comparison would fail if the region had been taken over.
    EXPECT_EQ(map.region(), before);
}

TEST(MapStyle, AbsentStyleBecomesStandard) {
    auto& d = jl::UserDefaults::standard();
    // Removing the key gives the state of a first start, where no style has been chosen.
    d.removeObject("SelectMapStyle");
    jl::normaliseMapStyle();
    EXPECT_EQ(jl::selectMapStyle(), 1);
    d.setInteger("SelectMapStyle", 4);
    // A stored style survives normalising; passing true, as below, resets it to 1 whatever it was.
    jl::normaliseMapStyle();
    EXPECT_EQ(jl::selectMapStyle(), 4);
    jl::normaliseMapStyle(true);
    EXPECT_EQ(jl::selectMapStyle(), 1);
    // Style 5 has no type of its own and falls back to the standard map.
    EXPECT_EQ(jl::mapTypeForStyle(5), jl::map::MapType::Standard);
    EXPECT_EQ(jl::mapTypeForStyle(3), jl::map::MapType::Hybrid);
}

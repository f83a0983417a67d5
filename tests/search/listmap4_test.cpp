// The 4.0 result list's map: what each query kind hands the path builders, the
// markers, the zoom sizes, the style change and the taps.
#include "search/phonemapsfixture.h"

using namespace jl;

namespace {

using PinColor = map::PinAnnotationView::PinColor;

// Adds nothing to its base and only gives these tests a name of their own. They leave out
// openMap's third argument or pass true, where the ListMap tests of the older list pass false.
class ListMap4 : public PhoneMapTest {};

// Runs each status on both boards. Flights still short of the end get the same position on either
// board, but a landed one gets 1.0 on departures and 100 on arrivals, and a scheduled one counts
// as en route only on arrivals.
TEST_F(ListMap4, AnAirportBoardPlacesEachFlightByItsStatus) {
    struct Case {
        const char* code;
        const char* status;
        int board;  // 0 departures, 1 arrivals
        double position;
        bool enRoute;
    };
    // Keys mode: an airborne flight's message is "EnRoute", a landed one's "Arrived".
    const Case cases[] = {
        {"A", "Active", 0, 0.46, true},  {"L", "Landed", 0, 1.0, true},
        {"S", "Scheduled", 0, 0, false}, {"C", "Cancelled", 0, 0, false},
        {"A", "Active", 1, 0.46, true},  {"S", "Scheduled", 1, 0, true},
        {"L", "Landed", 1, 100, false},  {"C", "Cancelled", 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " board " + std::to_string(c.board));
        // The board has to be in place before openMap, since the points checked below are those of
        // the map it opens.
        state.history->DepartureType = c.board;
        auto f = flight({.statusCode = c.code, .status = c.status});
        // QLatin1String compares the characters; a plain == between the two const char pointers
        // would compare addresses. Only landed flights get an actual arrival time.
        if (QLatin1String(c.code) == QLatin1String("L"))
            f->ActualGateArrivalDate = "2011-06-15 11:50:00";
        // The second flight is cancelled, which gives position 0 on either board, so an aircraft
        // on the map can only belong to the flight under test.
        map::MapView* map =
            openMap({f, flight({.number = "2", .statusCode = "C", .status = "Cancelled"})}, 2);
        ASSERT_NE(map, nullptr);
        const auto& points = list4()->overlay_map()->_points;
        ASSERT_EQ(points.size(), 2);
        EXPECT_NEAR(points[0]->flightPosition, c.position, 1e-6);
        EXPECT_EQ(points[0]->isEnRoute, c.enRoute);
        // An aircraft stands one hundredth short of the position: none at 0 or beyond 1.
        const bool aircraft = c.position > 0 && c.position <= 1;
        // Positions 0.46 and 1.0 give one aircraft, 0 and 100 give none. The 100 of a landed
        // arrival thus keeps its aircraft off the map.
        EXPECT_EQ(annotationsOf<FlightAnotation>(map).size(), aircraft ? 1 : 0);
        // Takes this case's list off the stack before the next case opens its own.
        nav->popToRootViewControllerAnimated(false);
    }
}

TEST_F(ListMap4, AnAirportMapCirclesTheQueriedAirportOnceAndEveryOtherEnd) {
    state.history->DepartureType = 1;  // arrivals at LAX
    map::MapView* map = openMap({flight({.from = "JFK"}), flight({.number = "2", .from = "ORD"}),
                                 flight({.number = "3", .from = "JFK"})},
                                2);
    // The order matters here: the queried airport's circle comes first, then one circle per flight
    // in the order of the answer.
    const auto circles = annotationsOf<Circle>(map);
    // One circle for LAX plus one each for JFK, ORD and JFK: 1 + 3 = 4.
    ASSERT_EQ(circles.size(), 4);
    EXPECT_TRUE(circles[0]->isSource);
    EXPECT_TRUE(circles[0]->isToDraw);
    for (int i = 1; i < 4; ++i) EXPECT_FALSE(circles[i]->isSource);
    // Two flights from JFK give two circles at the same place.
    EXPECT_EQ(circles[1]->coordinate().latitude, circles[3]->coordinate().latitude);
    // Each circle is a zoom-sized dot behind the paths' aircraft; the queried one larger.
    EXPECT_EQ(map->viewForAnnotation(circles[0])->reuseIdentifier(), "circleview");
    EXPECT_LT(map->viewForAnnotation(circles[0])->zPosition(), 0);
}

TEST_F(ListMap4, AFlightWithAnUnknownAirportStaysOffTheMap) {
    auto lost = flight({.number = "9", .from = "QQX"});
    // The flight that can't be placed stands between two good ones, so skipping it must not end
    // the work on those after it.
    map::MapView* map = openMap({flight({}), lost, flight({.number = "2", .to = "ORD"})}, 0);
    // For query kind 0 the points are read from mapoverlay_route, while the airport boards of kind
    // 2 keep theirs in overlay_map.
    const auto& points = list4()->mapoverlay_route()->_points;
    ASSERT_EQ(points.size(), 2);
    for (const auto& p : points) EXPECT_NE(p->qzObj, lost);
    // Nothing is drawn to the point 0, 0.
    for (const auto& a : map->annotations()) {
        // Both coordinates must be zero to fail, so a place that merely lies on the equator or on
        // the prime meridian would pass.
        EXPECT_FALSE(a->coordinate().latitude == 0 && a->coordinate().longitude == 0);
    }
}

TEST_F(ListMap4, TheDateLineTestTakesTheAnswersOffsets) {
    struct Case {
        const char *dep, *arr;
        bool crosses;
    };
    // The pairs fix the limit at a difference of 15: 9 - (-6) = 15 and 0 - (-15) = 15 cross, while
    // 8 - (-6) = 14 and 0 - (-14) = 14 do not.
    const Case cases[] = {{"9", "-6", true},   {"8", "-6", false}, {"0", "-15", true},
                          {"0", "-14", false}, {"10", "5", false}, {"-5", "-10", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dep) + " " + c.arr);
        // Despite its name, getTimeStamp answers yes or no. It is static and works from the flight
        // alone, so no list or map is opened here.
        EXPECT_EQ(QZListFlights_4::getTimeStamp(*flight({}, c.dep, c.arr)), c.crosses);
    }
}

TEST_F(ListMap4, CirclesAndAircraftFollowTheZoom) {
    state.history->DepartureType = 0;
    map::MapView* map =
        openMap({flight({.statusCode = "A", .status = "Active"}), flight({.number = "2"})}, 2);
    ASSERT_EQ(annotationsOf<FlightAnotation>(map).size(), 1);
    const auto plane = annotationsOf<FlightAnotation>(map).first();
    // The last circle belongs to the other end of a flight. The first would be the queried
    // airport, whose circle is larger and would not have the sides listed below.
    const auto circle = annotationsOf<Circle>(map).last();
    struct Case {
        QSize size;  // the map's size, so that the region shown is the one asked for
        map::CoordinateRegion region;
        double minLat, maxLat, minLon, maxLon;  // the band the shown span must lie in
        double circleSide, aircraftSide;
    };
    const Case cases[] = {
        {{220, 416}, {{0, 0}, {170, 190}}, 160, 181, 180, 200, 2.6, 15},
        {{208, 416}, {{0, 0}, {10, 5}}, 2, 100, 4, 6, 14, 26},
        {{400, 400}, {{0, 0}, {0.5, 0.5}}, 0.09, 0.9, 0.09, 0.9, 14.8, 26},
    };
    // The region is shown as asked: no room kept at the edges for pins here.
    map->setFitMargins({});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.circleSide);
        // The size goes in before the region, because the region is fitted to the shape the map
        // has at that moment.
        map->setGeometry(QRect(QPoint(0, 0), c.size));
        map->setRegion(c.region);
        // Reads back the span in use rather than trusting the request. The sides depend on the
        // zoom, so if the map had settled on another span, the size checks below would say nothing
        // about the intended band.
        const map::CoordinateSpan shown = map->region().span;
        ASSERT_GE(shown.latitudeDelta, c.minLat);
        ASSERT_LT(shown.latitudeDelta, c.maxLat);
        ASSERT_GE(shown.longitudeDelta, c.minLon);
        ASSERT_LT(shown.longitudeDelta, c.maxLon);
        // The view is asked for again after each region change, as its size must follow the zoom.
        // Both sides are cast to float so that rounding in the double arithmetic does not fail the
        // comparison.
        EXPECT_FLOAT_EQ(float(map->viewForAnnotation(circle)->size().width()), float(c.circleSide));
        EXPECT_FLOAT_EQ(float(map->viewForAnnotation(plane)->size().width()),
                        float(c.aircraftSide));
    }
}

TEST_F(ListMap4, ThreeLegsGiveGreenPurplePurpleAndRedPinsAndABannerEach) {
    map::MapView* map =
        openMap({flight({.from = "JFK", .to = "ORD"}), flight({.from = "ORD", .to = "DEN"}),
                 flight({.from = "DEN", .to = "SFO"})},
                0);
    QList<PinColor> pins;
    QStringList names;
    for (const auto& c : annotationsOf<Circle>(map)) {
        // Circles with isToDraw set are left out; each of the others must have a pin for its view.
        if (c->isToDraw) continue;
        auto* pin = dynamic_cast<map::PinAnnotationView*>(map->viewForAnnotation(c));
        ASSERT_NE(pin, nullptr);
        pins << pin->pinColor();
    }
    // Three legs have six ends but give four pins, since ORD and DEN, where one leg ends and the
    // next begins, get a single purple pin each.
    EXPECT_EQ(pins, (QList<PinColor>{PinColor::Green, PinColor::Purple, PinColor::Purple,
                                     PinColor::Red}));
    const auto banners = annotationsOf<FlightAnotation>(map);
    ASSERT_EQ(banners.size(), 3) << "one at the middle of each leg";
    for (const auto& b : banners)
        EXPECT_EQ(map->viewForAnnotation(b)->reuseIdentifier(), "eventview1");
    // A tap on the second banner opens the second leg.
    map->selectAnnotation(banners[1]);
    // Selecting a banner opens the detail at once, unlike an aircraft, which needs a press on its
    // callout button.
    ASSERT_NE(openedDetail(), nullptr);
    EXPECT_EQ(openedDetail()->qzObj(), answerFlights().at(1));
}

TEST_F(ListMap4, AStyleChangeRecoloursThePathsWithoutRebuildingTheMap) {
    UserDefaults::standard().setInteger(kSelectMapStyleKey, 2);
    map::MapView* map =
        openMap({flight({.statusCode = "A", .status = "Active"}), flight({.number = "2"})}, 1);
    EXPECT_EQ(map->mapType(), map::MapType::Satellite);
    const auto overlays = map->overlays();
    // Without overlays the colour loops below would pass without checking a thing.
    ASSERT_FALSE(overlays.isEmpty());
    // Goes through the map's current overlays and asks for their views on each call, so the second
    // call sees the colours after the style change.
    auto colours = [&] {
        QList<QColor> out;
        for (const auto& o : map->overlays())
            out << static_cast<map::PolylineView*>(map->viewForOverlay(o))->strokeColor;
        return out;
    };
    auto isShadow = [](const std::shared_ptr<map::Overlay>& o) {
        return std::static_pointer_cast<CustomLineView>(o)->isShadow;
    };
    QList<QColor> before = colours();
    // Lines are white over satellite pictures and orange (255, 128, 0) over the standard map;
    // shadows stay dark gray in both.
    for (int i = 0; i < overlays.size(); ++i)
        EXPECT_EQ(before[i], isShadow(overlays[i]) ? QColor(Qt::darkGray) : QColor(Qt::white));

    // Map Style: the picker comes up; "Standard" comes back to the list.
    pressRight();
    auto* picker = qobject_cast<MapSelectView*>(nav->modalViewController());
    ASSERT_NE(picker, nullptr);
    clickCell(picker->table(), {0, 0});
    EXPECT_EQ(map->mapType(), map::MapType::Standard);
    // The lists hold shared pointers, so equality means the very same overlay objects in the same
    // order, not just similar paths.
    EXPECT_EQ(map->overlays(), overlays) << "the same paths";
    const QList<QColor> after = colours();
    for (int i = 0; i < overlays.size(); ++i)
        EXPECT_EQ(after[i], isShadow(overlays[i]) ? QColor(Qt::darkGray) : QColor(255, 128, 0));
    EXPECT_EQ(rightButton()->text(), "Map Style");
}

TEST_F(ListMap4, TheStoredStyleIsReadWhenTheMapIsBuilt) {
    struct Case {
        qint64 stored;
        map::MapType type;
        qint64 after;
    };
    // A stored 4 shows as Standard and is written back as 1. A 7 shows as Standard too but stays
    // stored, and 3 is Hybrid and is left alone.
    const Case cases[] = {{4, map::MapType::Standard, 1},
                          {7, map::MapType::Standard, 7},
                          {3, map::MapType::Hybrid, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Stored anew for each case before the map opens, since opening it can rewrite the value,
        // as with 4.
        UserDefaults::standard().setInteger(kSelectMapStyleKey, c.stored);
        map::MapView* map = openMap({flight({}), flight({.number = "2"})}, 2);
        EXPECT_EQ(map->mapType(), c.type);
        EXPECT_EQ(storedMapStyleValue(), c.after);
        nav->popToRootViewControllerAnimated(false);
    }
}

TEST_F(ListMap4, TheCalloutButtonOfAnAircraftOpensItsFlight) {
    map::MapView* map =
        openMap({flight({.statusCode = "A", .status = "Active"}), flight({.number = "2"})}, 2);
    const auto planes = annotationsOf<FlightAnotation>(map);
    ASSERT_EQ(planes.size(), 1);
    map->selectAnnotation(planes[0]);
    EXPECT_EQ(openedDetail(), nullptr) << "selecting an aircraft only shows its callout";
    map::AnnotationView* v = map->viewForAnnotation(planes[0]);
    EXPECT_TRUE(v->hasRightCalloutAccessory());
    // Calls the list's handler directly with the aircraft's view, in place of a real press on the
    // button.
    list->calloutAccessoryControlTapped(*map, v);
    ASSERT_NE(openedDetail(), nullptr);
    EXPECT_EQ(openedDetail()->qzObj(), answerFlights().at(0));
}

TEST_F(ListMap4, TheFilterRedrawsAnAirportMapWithTheShownFlights) {
    state.history->DepartureType = 0;
    map::MapView* map = openMap(
        {flight({.airlineName = "American"}),
         flight({.airlineCode = "UA", .airlineName = "United", .number = "2", .to = "ORD"}),
         flight({.airlineCode = "UA", .airlineName = "United", .number = "3", .to = "DEN"})},
        2, true, {makeAirline("American"), makeAirline("United")});
    ASSERT_EQ(list4()->overlay_map()->_points.size(), 3);
    list->filterAction();
    // Row 0 stands for all airlines, so row 2 is United, the second airline of the answer, with
    // flights 2 and 3.
    pick(2);
    // The list narrows as soon as the row is picked, with the panel still open; the map follows
    // after the second filterAction closes it.
    ASSERT_EQ(list->flightObjects().size(), 2);
    list->filterAction();
    // The redraw may come later than the call that closes the panel, so the main loop runs until
    // the two points are there.
    EXPECT_TRUE(runMainLoopUntil([&] { return list4()->overlay_map()->_points.size() == 2; }, 2));
    EXPECT_EQ(annotationsOf<Circle>(map).size(), 3) << "the airport and the two other ends";
}

}  // namespace

namespace {

TEST_F(ListMap4, ThePickerComesUpUnderAPartlyCurledPage) {
    openMap({flight({}), flight({.number = "2"})}, 2);
    // The fixture makes animations take no time, which would end the transition before it could be
    // looked at. Real durations are on just for this call and are switched off again right after
    // it.
    ui::animations::setZeroDuration(false);
    list->mapSelectionAction();
    ui::animations::setZeroDuration(true);
    // The picker is already the modal controller while the page is still curling.
    ASSERT_NE(qobject_cast<MapSelectView*>(nav->modalViewController()), nullptr);
    const auto overlays = window->findChildren<ui::TransitionOverlay*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(overlays.size(), 1);
    EXPECT_EQ(overlays[0]->kind(), ui::ViewAnimationTransition::PartialCurlUp);
    // Ends the transition by hand, so that it is not still running when the fixture is torn down.
    overlays[0]->finish();
}

}  // namespace

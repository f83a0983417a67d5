// The result list's map before 4.0: route views, pins by board, the line touch,
// the in-list chooser of 3.0 and the picker of later systems.
#include "platform/foundation/device.h"
#include "search/phonemapsfixture.h"

using namespace jl;

namespace {

// Tests the older list on system 3.1, where the style button presents the picker. The one test of
// the in-list chooser lowers the version to 3.0 itself.
class ListMap : public PhoneMapTest {
protected:
    void SetUp() override {
        PhoneMapTest::SetUp();
        // Set after the base set-up, so that nothing done there can replace it.
        DeviceProfile::current().systemVersion = 3.1;
    }
    // Where a pin stands, by airport code.
    static QString codeAt(const AirportPin& pin, const FlightList& flights) {
        // A pin knows its airport only by name, so the code is looked up in the flights, at both
        // ends of each. This needs a distinct name per airport, which named() provides.
        for (const auto& f : flights) {
            if (pin.airportName == f->AirportName) return f->AirportCode;
            if (pin.airportName == f->DAirportName) return f->DAirportCode;
        }
        // With no match the code is empty and the pin reads "DestPin " with nothing after it,
        // which fails the comparison in the test.
        return {};
    }
    // Names both ends after their codes, such as "Airport JFK", so that codeAt can find its way
    // back from a pin.
    static std::shared_ptr<FlightObject> named(FlightSpec spec) {
        auto f = flight(spec);
        f->AirportName = QStringLiteral("Airport ") + spec.from;
        f->DAirportName = QStringLiteral("Airport ") + spec.to;
        return f;
    }
};

TEST_F(ListMap, DestinationPinsFollowTheBoard) {
    struct Case {
        int board;
        QStringList expected;  // pins: source first, then destination pins in order
    };
    // Flights from JFK: scheduled to LAX, arrived at ORD, en route to DEN.
    const Case cases[] = {
        {0, {"SourcePin JFK", "DestPin LAX", "DestPin DEN"}},
        // Arrivals: the queried end is the arrival; only arrived and airborne
        // flights mark where they came from.
        {1, {"SourcePin LAX", "DestPin JFK", "DestPin JFK"}},
    };
    // Each board gives three pins for three flights, but for different reasons: departures leave
    // out the landed flight to ORD, arrivals the scheduled one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.board);
        // The older list takes its board from the shared screens state, not from the history
        // record that the 4.0 tests set.
        screens.deparatureType = c.board;
        auto arrived = named({.number = "2", .statusCode = "L", .status = "Landed", .to = "ORD"});
        // FlightSpec carries only scheduled times, so the actual arrival is filled in by hand.
        arrived->ActualGateArrivalDate = "2011-06-15 11:50:00";
        const FlightList flights{
            named({}), arrived,
            named({.number = "3", .statusCode = "A", .status = "Active", .to = "DEN"})};
        map::MapView* map = openMap(flights, 2, false);
        ASSERT_NE(map, nullptr);
        QStringList pins;
        for (const auto& a : list->annotations()) {
            const auto pin = std::dynamic_pointer_cast<AirportPin>(a);
            ASSERT_NE(pin, nullptr);
            // Both kinds are AirportPins, so the cast to SourcePin tells them apart.
            const QString kind = std::dynamic_pointer_cast<SourcePin>(a)
                                     ? QStringLiteral("SourcePin")
                                     : QStringLiteral("DestPin");
            pins << kind + QLatin1Char(' ') + codeAt(*pin, flights);
        }
        EXPECT_EQ(pins, c.expected);
        // On an airport map the pins are invisible callout targets over painted dots.
        EXPECT_EQ(map->viewForAnnotation(list->annotations().first())->size(), QSizeF(10, 10));
        ASSERT_NE(list->routeView(), nullptr);
        // All three flights have a point in the route view, including the one left without a
        // destination pin.
        EXPECT_EQ(list->points().size(), 3);
        nav->popToRootViewControllerAnimated(false);
    }
}

TEST_F(ListMap, ALineTouchOpensTheFirstAircraftWithinTwentyPoints) {
    screens.deparatureType = 0;
    map::MapView* map =
        openMap({named({.statusCode = "A", .status = "Active"}),
                 named({.number = "2", .statusCode = "A", .status = "Active", .to = "ORD"})},
                2, false);
    // The aircraft are collected while the route view paints, so allFlightAnnotations may be read
    // only after this.
    paint(map);
    ASSERT_EQ(screens.allFlightAnnotations.size(), 2) << "the route view collected its aircraft";
    const auto first = screens.allFlightAnnotations[0];
    const QPointF at = map->convertCoordinate(first->coordinate());
    struct Case {
        QPointF offset;
        bool opens;
    };
    // The reach is a square, measured on each axis and with its edge included: (20, -20) opens
    // although it is about 28 points away, while (21, 0) is nearer and does not.
    const Case cases[] = {
        {{20, -20}, true}, {{-20, 20}, true}, {{21, 0}, false}, {{0, -21}, false}};
    for (const Case& c : cases) {
        // Packs both offsets into one number for the trace: (20, -20) gives 1980 and (0, -21)
        // gives -21.
        SCOPED_TRACE(c.offset.x() * 100 + c.offset.y());
        list->returnToRootView(at + c.offset);
        ASSERT_EQ(openedDetail() != nullptr, c.opens);
        if (c.opens) {
            EXPECT_EQ(openedDetail()->qzObj(), first->flightObj);
        }
        // Closes the detail again, or the next case would find it still open and take it for its
        // own.
        if (openedDetail()) nav->popViewControllerAnimated(false);
    }
    // Two aircraft both within reach: the one collected first opens.
    auto near = std::make_shared<FlightAnotation>();
    // convertPoint turns a place on the screen back into a coordinate, which puts this aircraft
    // five points right of and below the first.
    near->setCoordinate(map->convertPoint(at + QPointF(5, 5)));
    near->flightObj = answerFlights().at(1);
    screens.allFlightAnnotations = {first, near};
    // The touch is four points from the first aircraft on each axis and about one from the other,
    // so the order of collection decides, not the distance.
    list->returnToRootView(at + QPointF(4, 4));
    ASSERT_NE(openedDetail(), nullptr);
    EXPECT_EQ(openedDetail()->qzObj(), first->flightObj);
}

TEST_F(ListMap, ALegsMapShowsPinsAndBannersThatOpenTheirLeg) {
    map::MapView* map =
        openMap({named({.from = "JFK", .to = "ORD"}), named({.from = "ORD", .to = "DEN"}),
                 named({.from = "DEN", .to = "SFO"})},
                0, false);
    // Pins are taken from the list's own annotations, in their order along the trip; the banners
    // further down are looked up on the map after a paint.
    QList<map::PinAnnotationView::PinColor> colours;
    for (const auto& a : list->annotations())
        colours << static_cast<map::PinAnnotationView*>(map->viewForAnnotation(a))->pinColor();
    using C = map::PinAnnotationView::PinColor;
    EXPECT_EQ(colours, (QList<C>{C::Green, C::Purple, C::Purple, C::Red}));
    paint(map);
    const auto banners = annotationsOf<FlightAnotation>(map);
    ASSERT_EQ(banners.size(), 3);
    map->selectAnnotation(banners[2]);
    ASSERT_NE(openedDetail(), nullptr);
    EXPECT_EQ(openedDetail()->qzObj(), answerFlights().at(2));
}

TEST_F(ListMap, ARouteMapPutsOneAircraftOnTheRoutePerAirborneFlight) {
    map::MapView* map =
        openMap({named({.statusCode = "A", .status = "Active"}), named({.number = "2"}),
                 named({.number = "3", .statusCode = "A", .status = "Active"})},
                1, false);
    // Two of the three flights are airborne. Their positions are known before the first paint,
    // while the aircraft are counted after it.
    EXPECT_EQ(screens.allFlightPositions.size(), 2);
    paint(map);
    EXPECT_EQ(annotationsOf<FlightAnotation>(map).size(), 2);
    // A style change makes them again in the new look, never twice.
    UserDefaults::standard().setInteger(kSelectMapStyleKey, 2);
    list->updateMapStyle();
    paint(map);
    // Aircraft left over from the first paint would make this 4.
    EXPECT_EQ(annotationsOf<FlightAnotation>(map).size(), 2);
    EXPECT_EQ(map->mapType(), map::MapType::Satellite);
}

TEST_F(ListMap, OnSystemThreeTheChooserTurnsTheMapAfterThreeQuarterSeconds) {
    // Lowered before the map opens and the button is pressed, so that the whole test runs as on
    // system 3.0.
    DeviceProfile::current().systemVersion = 3.0;
    map::MapView* map = openMap({named({}), named({.number = "2"})}, 2, false);
    pressRight();
    // The chooser is a table inside the list itself, so no modal controller appears.
    ASSERT_NE(list->mapTable(), nullptr);
    EXPECT_EQ(nav->modalViewController(), nullptr);
    clickCell(list->mapTable(), {0, 2});
    // The stored value is the row plus one, so row 2 gives 3, Hybrid. It is stored at once, while
    // the map itself turns later.
    EXPECT_EQ(storedMapStyleValue(), 3);
    EXPECT_EQ(rightButton(), nullptr) << "a spinner while the style is applied";
    EXPECT_EQ(map->mapType(), map::MapType::Standard) << "not yet";
    // The change waits as one delayed call on the list, which the main loop has to run before the
    // map turns.
    EXPECT_EQ(pendingPerforms(list), 1);
    ASSERT_TRUE(runMainLoopUntil([&] { return map->mapType() == map::MapType::Hybrid; }, 3));
    // Lets the loop run a little longer, so that the button is back in place of the spinner before
    // it is checked.
    runMainLoopFor(0.01);
    ASSERT_NE(rightButton(), nullptr);
    EXPECT_EQ(rightButton()->text(), "Done") << "the chooser stays up";
    EXPECT_TRUE(list->isMapSelected());
}

TEST_F(ListMap, LaterSystemsPresentThePicker) {
    map::MapView* map = openMap({named({}), named({.number = "2"})}, 2, false);
    pressRight();
    auto* picker = qobject_cast<MapSelectView*>(nav->modalViewController());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(list->mapTable(), nullptr);
    clickCell(picker->table(), {0, 1});
    // The older list is given time to apply the style even with the picker, where the 4.0 test
    // checks the map type right after the tap.
    ASSERT_TRUE(runMainLoopUntil([&] { return map->mapType() == map::MapType::Satellite; }, 3));
    runMainLoopFor(0.01);
    EXPECT_EQ(rightButton()->text(), "Map Style");
}

TEST_F(ListMap, TheFilterMakesANewRouteViewOfTheShownFlights) {
    screens.deparatureType = 0;
    map::MapView* map =
        openMap({named({.airlineName = "American"}),
                 named({.airlineCode = "UA", .airlineName = "United", .number = "2", .to = "ORD"})},
                2, false, {makeAirline("American"), makeAirline("United")});
    RouteView* before = list->routeView();
    list->mapSelectionAction();  // a style pick keeps the drawing...
    list->filterAction();
    pick(2);
    list->filterAction();
    ASSERT_NE(list->routeView(), before);
    // Row 2 is United, which has one of the two flights, so one point is left.
    EXPECT_EQ(list->points().size(), 1) << "...until the filter redraws it";
    EXPECT_EQ(map->layers().size(), 1) << "the old route view is gone";
    EXPECT_FALSE(list->isMapSelected());
}

// isPickerSelected tells the closing panel whether there is a pick to draw. The first open and
// close uses it up, so the second pair finds it unset and keeps the route view.
TEST_F(ListMap, AClosedFilterWithoutANewPickDrawsNothingAgain) {
    screens.deparatureType = 0;
    openMap({named({.airlineName = "American"}),
             named({.airlineCode = "UA", .airlineName = "United", .number = "2", .to = "ORD"})},
            2, false, {makeAirline("American"), makeAirline("United")});
    list->filterAction();
    pick(2);
    list->filterAction();
    RouteView* drawn = list->routeView();
    // Makes sure there is a route view to keep; two null pointers would also compare equal at the
    // end.
    ASSERT_NE(drawn, nullptr);
    EXPECT_FALSE(list->isPickerSelected()) << "the pick was drawn";
    list->filterAction();
    list->filterAction();
    EXPECT_EQ(list->routeView(), drawn) << "no pick since: the map stays as it was";
}

}  // namespace

// The tablet's result maps: the frame (toolbar, popovers, rotation, map style) and
// what the by-airport, by-flight and by-route maps draw in both generations.
#include <QTest>

#include "flightmaps/flightmapsfixture.h"
#include "platform/foundation/runloop.h"

using namespace jl;

namespace {

using PinColor = map::PinAnnotationView::PinColor;
using O = ui::InterfaceOrientation;

class SearchMaps : public FlightMapsTest {};

TEST_F(SearchMaps, TheToolbarShowsFlightsInPortraitOnly) {
    state.history->DepartureType = 0;
    auto* byRoute = openMap<ByRouteMapView_4>({flight({}), flight({.number = "2"})}, 1, true);
    // Keys mode: a format's key followed by its values.
    const QString title = "%@ to %@ Airport JFK Airport LAX";
    // In keys mode nothing goes into the placeholders: the title is the key "%@ to %@" followed by
    // its two values, "Airport JFK" and "Airport LAX".
    EXPECT_EQ(toolbarTexts(byRoute), (QStringList{"Trips", "Flights", title, "Map Style"}));
    EXPECT_EQ(byRoute->bar()->width(), 726);
    EXPECT_EQ(byRoute->FMap()->size(), QSize(726, 918));
    turn(O::LandscapeLeft);
    EXPECT_EQ(toolbarTexts(byRoute), (QStringList{"Trips", title, "Map Style"}));
    EXPECT_EQ(byRoute->bar()->width(), 654);
    EXPECT_EQ(byRoute->FMap()->size(), QSize(654, 662));

    // A by-airport map filtered to one flight loses "Flights" at the next rotation.
    auto* board = openMap<byAirportMapView>({flight({}), flight({.number = "2", .to = "ORD"})}, 2);
    // The board was opened while the device was in landscape, so this turn is what gives it a
    // toolbar with "Flights" for its two flights.
    turn(O::Portrait);
    EXPECT_TRUE(toolbarTexts(board).contains("Flights"));
    board->setFlightObjects({flight({})});
    board->showFlightPathForFilter();
    EXPECT_TRUE(toolbarTexts(board).contains("Flights")) << "rebuilt only on rotation";
    // It takes two turns to see the effect: landscape leaves the button out for any number of
    // flights, so only the rebuild on the way back to portrait can show that one flight is not
    // enough for it.
    turn(O::LandscapeLeft);
    turn(O::Portrait);
    EXPECT_FALSE(toolbarTexts(board).contains("Flights"));
}

TEST_F(SearchMaps, TitlesNameTheAnswer) {
    struct Case {
        // Kind 0 opens the by-flight map and kind 2 an airport board. fourOh matters for a board
        // only, where it picks the class.
        int kind, departureType;
        bool fourOh;
        const char* title;
    };
    const Case cases[] = {
        {0, 0, true, "American 100"},
        {2, 0, true, "Departing flights from %@ Airport JFK"},
        {2, 1, true, "Arriving flights to %@ Airport LAX"},
        {2, 1, false, "Arriving flights to %@ Airport LAX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // The direction is set in both places before a screen is opened, so that either generation
        // finds it. Type 0 names the airport the flights leave (JFK), type 1 the one they reach
        // (LAX).
        state.history->DepartureType = c.departureType;
        screens.deparatureType = c.departureType;
        const FlightList flights{flight({}), flight({.number = "2"})};
        // The conditional needs one result type, and pointers to sibling classes have none in
        // common. The casts supply it; the last branch then converts by itself.
        TabletMapScreen* screen =
            c.kind == 0 ? static_cast<TabletMapScreen*>(openMap<ByFlightMapView_4>(flights, 0))
            : c.fourOh  ? static_cast<TabletMapScreen*>(openMap<byAirportMapView>(flights, 2))
                        : openMap<FlightMapDirectionIPad>(flights, 2);
        EXPECT_EQ(screen->titleText(), QString::fromLatin1(c.title));
    }
}

TEST_F(SearchMaps, BeforeFourOhTheMapComesWithTheFirstOrientationReport) {
    auto* screen = new ByRouteMapView(services());
    screen->setFlightObjects({flight({}), flight({.number = "2"})});
    openShell();
    right()->pushViewController(screen, false);
    // Pushing the screen builds its toolbar but no map, so code that runs before the first
    // orientation report has to expect a null FMap().
    EXPECT_EQ(screen->FMap(), nullptr);
    EXPECT_NE(screen->bar(), nullptr);
    // Called directly instead of through turn(), so that this one report is what creates the map.
    // It takes the landscape size, 654 by 662.
    screen->shouldAutorotateToInterfaceOrientation(O::LandscapeLeft);
    ASSERT_NE(screen->FMap(), nullptr);
    EXPECT_NE(screen->route(), nullptr) << "drawn before it is shown";
    EXPECT_EQ(screen->FMap()->size(), QSize(654, 662));
    // From 4.0 the map is made as the view loads.
    auto* four = new ByRouteMapView_4(services());
    four->setFlightObjects({flight({}), flight({.number = "2"})});
    // Asking for the view is enough to load it. The screen never enters a navigation stack, so the
    // test still owns it and has to delete it.
    four->view();
    EXPECT_NE(four->FMap(), nullptr);
    delete four;
}

TEST_F(SearchMaps, TheStylePopoverStaysOpenAndFollowsTheRotation) {
    auto* screen = openMap<ByFlightMapView_4>({flight({}), flight({.number = "2"})}, 0, true);
    screen->settingAction();
    ui::PopoverController* pop = screen->settingPop();
    ASSERT_NE(pop, nullptr);
    EXPECT_TRUE(pop->isPopoverVisible());
    EXPECT_EQ(pop->popoverContentSize(), QSize(320, 220));
    // The anchor under "Map Style" depends on the orientation: x is 640 on the 726 wide portrait
    // toolbar and 565 on the 654 wide landscape one, checked after the turn below.
    EXPECT_EQ(screen->settingPopRect(), QRect(640, 0, 100, 40));
    screen->settingAction();
    EXPECT_EQ(screen->settingPop(), pop) << "a second tap does nothing";

    // Satellite: the paths turn white, the popover stays.
    UserDefaults::standard().setInteger(kSelectMapStyleKey, 2);
    // Stands for the end of a style choice: the number is stored first, then the screen is told by
    // name through the meta-object. Both live in one thread, so the call has finished before the
    // next line.
    QMetaObject::invokeMethod(screen, "backToRoot");
    EXPECT_EQ(screen->FMap()->mapType(), map::MapType::Satellite);
    int lines = 0;
    for (const auto& o : screen->FMap()->overlays()) {
        // The cast is unchecked and relies on each overlay of this map being a CustomLineView.
        // Shadow lines are skipped, as the white colour is asked of the paths alone.
        auto line = std::static_pointer_cast<CustomLineView>(o);
        auto* v = static_cast<map::PolylineView*>(screen->FMap()->viewForOverlay(o));
        if (line->isShadow) continue;
        ++lines;
        EXPECT_EQ(v->strokeColor, QColor(Qt::white));
    }
    // Without this count the loop above would also pass on a map that has no paths or nothing but
    // shadows.
    EXPECT_GT(lines, 0);
    EXPECT_TRUE(pop->isPopoverVisible());

    turn(O::LandscapeLeft);
    runMainLoopFor(0.15);
    EXPECT_EQ(screen->settingPopRect(), QRect(565, 0, 100, 40));
    // settingPop() is asked again instead of using pop, so the check holds whether the rotation
    // kept the popover or put a new one in its place.
    EXPECT_TRUE(screen->settingPop()->isPopoverVisible());
}

// After a choice of style the older by-flight map stores 1 back for any stored
// style but 1, 2 and 3, and shows the standard map for it; the 4.0 map keeps
// what is stored.
TEST_F(SearchMaps, TheOlderByFlightMapStoresTheStandardStyleBackForAnUnknownOne) {
    const FlightList legs{flight({}), flight({.number = "2"})};
    auto* old = openMap<ByFlightMapView>(legs, 0);
    // The older screen is used again in the loop below, so the test relies on openMap leaving the
    // earlier screen alive.
    auto* four = openMap<ByFlightMapView_4>(legs, 0);
    struct Case {
        // stored is written before the call, older and fourOh are what each generation leaves in
        // the defaults, and type is the map both of them show.
        int stored, older, fourOh;
        map::MapType type;
    };
    const Case cases[] = {{0, 1, 0, map::MapType::Standard},  {1, 1, 1, map::MapType::Standard},
                          {2, 2, 2, map::MapType::Satellite}, {3, 3, 3, map::MapType::Hybrid},
                          {4, 1, 4, map::MapType::Standard},  {5, 1, 5, map::MapType::Standard},
                          {9, 1, 9, map::MapType::Standard},  {-1, 1, -1, map::MapType::Standard}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        for (TabletMapScreen* screen :
             {static_cast<TabletMapScreen*>(old), static_cast<TabletMapScreen*>(four)}) {
            // Both maps share this one key, so it is written again for each. With 9 stored the
            // older map leaves 1, and without this line the 4.0 map would start from that 1.
            UserDefaults::standard().setInteger(kSelectMapStyleKey, c.stored);
            QMetaObject::invokeMethod(screen, "backToRoot");
            EXPECT_EQ(UserDefaults::standard().integerForKey(kSelectMapStyleKey),
                      screen == old ? c.older : c.fourOh);
            EXPECT_EQ(screen->FMap()->mapType(), c.type);
        }
    }
}

TEST_F(SearchMaps, FlightsShowsTheListInPortraitAndLandscapeClosesIt) {
    auto* screen = openMap<ByFlightMapView_4>({flight({}), flight({.number = "2"})}, 0, true);
    screen->statusButAction();
    ui::PopoverController* pop = screen->flightsPopView();
    ASSERT_NE(pop, nullptr);
    // The popover shows the list's own controller, not a copy. The list cannot be in the left pane
    // at the same time, which is why landscape has to close the popover and hand it back.
    EXPECT_EQ(pop->contentViewController(), left());
    EXPECT_EQ(pop->popoverContentSize(), QSize(320, 640));
    EXPECT_EQ(pop->arrowDirection(), ui::PopoverArrowDirectionUp);
    screen->statusButAction();
    EXPECT_EQ(screen->flightsPopView(), pop);
    turn(O::LandscapeLeft);
    EXPECT_EQ(screen->flightsPopView(), nullptr);
    EXPECT_TRUE(left()->view()->isVisible()) << "the list is back in its pane";
    turn(O::Portrait);
    // Turning back to portrait restores the button only; the popover waits for another tap.
    EXPECT_EQ(screen->flightsPopView(), nullptr);
    EXPECT_TRUE(toolbarTexts(screen).contains("Flights"));
}

TEST_F(SearchMaps, TheStatusCardComesBackAtItsAircraftAfterARotation) {
    auto* screen = openMap<ByRouteMapView_4>(
        {flight(airborne("1")), flight({.number = "2"}), flight(airborne("3"))}, 1);
    // Only airborne flights get an aircraft, in the order of the flights: index 0 is flight 1 and
    // index 1 is flight 3. The test picks the second, so a card that went back to the first would
    // be noticed.
    const auto aircraft = screen->overlay_map()->EnrouteFlights;
    ASSERT_EQ(aircraft.size(), 2);
    screen->FMap()->selectAnnotation(aircraft[1]);
    ui::PopoverController* card = screen->airLinePop();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->popoverContentSize(), QSize(320, 376));
    const QRect before = screen->airlinePoprect();
    EXPECT_EQ(before.size(), QSize(10, 10));
    // A second aircraft while the card shows: nothing.
    screen->showJetloreInPopOver(aircraft[0]);
    EXPECT_EQ(screen->airLinePop(), card);

    // Reported directly and not through turn(), so that the moment between the report and the
    // delayed work can be observed.
    screen->shouldAutorotateToInterfaceOrientation(O::Portrait);
    EXPECT_EQ(screen->airlinePoprect(), before) << "not at once";
    EXPECT_GT(pendingPerforms(screen), 0);
    // The card can only be placed once the map has its new size. Its anchor therefore stays at the
    // old spot until the delayed calls have run, for which the loop gets up to five seconds.
    EXPECT_TRUE(runMainLoopUntil([&] { return pendingPerforms(screen) == 0; }, 5));
    // The expected point is worked out anew from the aircraft's coordinate on the turned map. It
    // becomes the top left corner of the 10 by 10 anchor, not its centre.
    const QPointF at = screen->FMap()->convertCoordinate(aircraft[1]->coordinate());
    EXPECT_EQ(screen->airlinePoprect(), QRect(at.toPoint(), QSize(10, 10)));
    EXPECT_TRUE(card->isPopoverVisible());

    // Closing it by a tap outside lets the same aircraft open it again.
    card->dismissAsUser();
    EXPECT_EQ(screen->airLinePop(), nullptr);
    EXPECT_TRUE(screen->FMap()->selectedAnnotations().isEmpty());
}

TEST_F(SearchMaps, AnAirportBoardDrawsOnePathPerFlightWithItsProgress) {
    state.history->DepartureType = 0;
    screens.deparatureType = 0;
    const FlightList flights{flight(airborne("1")), flight({.number = "2", .to = "ORD"}),
                             flight({.number = "3", .to = "SFO"})};
    auto* four = openMap<byAirportMapView>(flights, 2);
    const auto& paths = four->overlay_map()->_points;
    ASSERT_EQ(paths.size(), 3);
    // Paths keep the order of the flights, so index 0 is the airborne one. It alone is en route
    // and has an aircraft; the older map has to arrive at the same 0.46 further down.
    EXPECT_NEAR(paths[0]->flightPosition, 0.46, 1e-6);
    EXPECT_TRUE(paths[0]->isEnRoute);
    EXPECT_FALSE(paths[1]->isEnRoute);
    EXPECT_EQ(four->overlay_map()->EnrouteFlights.size(), 1);
    // Four circles for three flights: JFK is shared and drawn once, then LAX, ORD and SFO. The
    // older map splits the same four airports into one SourcePin and three DestPin.
    EXPECT_EQ(annotationsOf<Circle>(four->FMap()).size(), 4);

    auto* old = openMap<FlightMapDirectionIPad>(flights, 2);
    // route() is typed as a base class, and the flights can be read only from an FMapRoute. The
    // assertion keeps a different route type from being dereferenced as null.
    auto* route = dynamic_cast<FMapRoute*>(old->route());
    ASSERT_NE(route, nullptr);
    ASSERT_EQ(route->flights().size(), 3);
    EXPECT_NEAR(route->flights()[0]->flightPosition, 0.46, 1e-6);
    // One source pin and one pin at every other end.
    EXPECT_EQ(annotationsOf<SourcePin>(old->FMap()).size(), 1);
    EXPECT_EQ(annotationsOf<DestPin>(old->FMap()).size(), 3);
}

// Dragged, the board moves its kept drawing (its airports and aircraft keep their
// sizes) and shows what its whole drawing shows.
TEST_F(SearchMaps, ADraggedAirportBoardShowsItsWholeDrawing) {
    state.history->DepartureType = 0;
    const FlightList flights{flight(airborne("1")), flight({.number = "2", .to = "ORD"}),
                             flight(airborne("3"), "0", "0"), flight({.number = "4", .to = "SFO"})};
    // The list is const but the flights it points to are not. The change has to be made before
    // openMap, which draws from these objects.
    flights[2]->DAirportCode = "MIA";
    auto* four = openMap<byAirportMapView>(flights, 2);
    map::MapView* m = four->FMap();
    ASSERT_NE(m, nullptr);
    ASSERT_FALSE(annotationsOf<FlightAnotation>(m).isEmpty());
    // Paints through QWidget::render, the way the widget appears on screen, and so includes a kept
    // drawing that was merely moved. The cast is needed because the map's own render hides the
    // QWidget one.
    auto shown = [&] {
        QImage image(m->size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels. Both pictures start from the same black, so that
        // areas left unpainted cannot make them differ.
        image.fill(Qt::black);
        static_cast<QWidget*>(m)->render(&image);
        return image;
    };
    // Draws everything afresh with the map's own render, which gives the picture that the moved
    // drawing has to match pixel for pixel.
    auto whole = [&] {
        QImage image(m->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter p(&image);
        m->render(p);
        return image;
    };
    // Three drags: the map keeps its drawing from the first frame of the first
    // on; the end of the first fits the aircraft to the zoom, which the map draws
    // again; the end of the second changes nothing.
    int moved = map::MapView::framesMoved();
    // Each value is a factor that rotates the drag below and hides the turn() helper inside the
    // loop. With (0, -1) the step (12, 0) becomes (0, -12), with (-1, 0) it becomes (-12, 0), so
    // the three drags run in different directions.
    for (const QPointF turn : {QPointF(1, 0), QPointF(0, -1), QPointF(-1, 0)}) {
        if (turn == QPointF(0, -1)) {
            // The first drag has three frames: the first is drawn and kept, the other two are
            // moved, which gives 2. The count then restarts for the remaining two drags.
            EXPECT_EQ(map::MapView::framesMoved() - moved, 2);
            moved = map::MapView::framesMoved();
        }
        QPointF at(m->width() / 2.0, m->height() / 2.0);
        QTest::mousePress(m, Qt::LeftButton, {}, at.toPoint());
        for (const QPointF by : {QPointF(12, 0), QPointF(5, 7), QPointF(-40, -3)}) {
            at += QPointF(by.x() * turn.x() - by.y() * turn.y(),
                          by.x() * turn.y() + by.y() * turn.x());
            // Built by hand so that the event says the left button is held during the move.
            // sendEvent delivers it before returning, so the pictures can be compared at once.
            QMouseEvent move(QEvent::MouseMove, at, m->mapToGlobal(at), Qt::NoButton,
                             Qt::LeftButton, {});
            QApplication::sendEvent(m, &move);
            EXPECT_EQ(shown(), whole());
        }
        QTest::mouseRelease(m, Qt::LeftButton, {}, at.toPoint());
    }
    // Six frames in two drags. The first of the second drag is drawn again because the aircraft
    // were refitted, its other two are moved, and all three of the third are moved: 2 + 3 = 5.
    EXPECT_EQ(map::MapView::framesMoved() - moved, 5) << "the second drag's end forgot it";
}

TEST_F(SearchMaps, TheFilterRedrawsTheBoardInBothGenerations) {
    state.history->DepartureType = 0;
    const FlightList flights{flight({}), flight({.number = "2", .to = "ORD"})};
    auto* four = openMap<byAirportMapView>(flights, 2);
    four->setFlightObjects({flights[1]});
    four->showFlightPathForFilter();
    EXPECT_TRUE(four->overlay_map()->_points.isEmpty()) << "emptied at once, drawn 0.1 s later";
    // Runs past the 0.1 s delay of the redraw. The older map below draws within the call itself
    // and needs no such wait.
    runMainLoopFor(0.15);
    ASSERT_EQ(four->overlay_map()->_points.size(), 1);
    EXPECT_EQ(four->overlay_map()->_points[0]->qzObj, flights[1]);

    auto* old = openMap<FlightMapDirectionIPad>(flights, 2);
    old->setFlightObjects({flights[1]});
    old->showFlightPathForFilter();
    auto* route = dynamic_cast<FMapRoute*>(old->route());
    ASSERT_NE(route, nullptr);
    ASSERT_EQ(route->flights().size(), 1);
    EXPECT_EQ(route->flights()[0]->qzObj, flights[1]);
    // Counts the redraw made for the filter and not the drawing made when the screen opened.
    EXPECT_EQ(old->filterRedraws(), 1);
}

TEST_F(SearchMaps, ALineTouchBeforeFourOhOpensAnAircraftWithinTwentyPoints) {
    screens.deparatureType = 0;
    auto* screen = openMap<FlightMapDirectionIPad>(
        {flight(airborne("1")), flight({.number = "2", .to = "ORD"})}, 2);
    // The older map is painted before its aircraft are looked up; the tests of legs and routes
    // below keep the same order.
    paint(screen->FMap());
    ASSERT_EQ(screens.allFlightAnnotations.size(), 1);
    const QPointF at =
        screen->FMap()->convertCoordinate(screens.allFlightAnnotations[0]->coordinate());
    // One point too far along x is a miss, even with y exact.
    screen->returnToRootView(at + QPointF(21, 0));
    EXPECT_EQ(screen->airLinePop(), nullptr);
    // A hit, although the straight distance is about 28 points. Each axis is compared on its own
    // and 20 still counts, so the target is a square around the aircraft and not a circle.
    screen->returnToRootView(at + QPointF(20, 20));
    ASSERT_NE(screen->airLinePop(), nullptr);
    EXPECT_EQ(screen->airLinePop()->popoverContentSize(), QSize(320, 376));
}

TEST_F(SearchMaps, LegsGetGreenPurplePurpleRedPinsAndThreeLabels) {
    // Three legs that join make four airports: green for the start, purple for the two stops and
    // red for the end.
    const FlightList legs{flight({.from = "JFK", .to = "ORD"}),
                          flight({.from = "ORD", .to = "DEN"}),
                          flight({.from = "DEN", .to = "SFO"})};
    auto* old = openMap<ByFlightMapView>(legs, 0);
    QList<PinColor> colours;
    for (const auto& a : old->annotations())
        colours
            << static_cast<map::PinAnnotationView*>(old->FMap()->viewForAnnotation(a))->pinColor();
    EXPECT_EQ(colours, (QList<PinColor>{PinColor::Green, PinColor::Purple, PinColor::Purple,
                                        PinColor::Red}));
    paint(old->FMap());
    const auto labels = annotationsOf<FlightAnotation>(old->FMap());
    ASSERT_EQ(labels.size(), 3);
    // A label opens its leg's card inside a navigation controller.
    old->FMap()->selectAnnotation(labels[2]);
    ASSERT_NE(old->airLinePop(), nullptr);
    EXPECT_EQ(old->airLinePop()->popoverContentSize(), QSize(320, 410));
    EXPECT_NE(old->byFlightNav(), nullptr);

    auto* four = openMap<ByFlightMapView_4>(legs, 0);
    colours.clear();
    for (const auto& c : annotationsOf<Circle>(four->FMap())) {
        // Circles with isToDraw set do not count as pins here. The four that remain come in route
        // order.
        if (c->isToDraw) continue;
        colours
            << static_cast<map::PinAnnotationView*>(four->FMap()->viewForAnnotation(c))->pinColor();
    }
    EXPECT_EQ(colours, (QList<PinColor>{PinColor::Green, PinColor::Purple, PinColor::Purple,
                                        PinColor::Red}));
    // None of the legs is airborne, yet there are three entries: on a by-flight map this list
    // holds one label for each leg, while route maps and boards put only airborne flights in it.
    EXPECT_EQ(four->overlay_map()->EnrouteFlights.size(), 3);
}

TEST_F(SearchMaps, ARouteOfFiveFlightsTwoAirborneHasOnePathAndTwoAircraft) {
    const FlightList five{flight(airborne("1")), flight({.number = "2"}), flight(airborne("3")),
                          flight({.number = "4"}), flight({.number = "5"})};
    auto* four = openMap<ByRouteMapView_4>(five, 1);
    EXPECT_EQ(four->overlay_map()->EnrouteFlights.size(), 2);
    // Entries point to the flight object itself: the second aircraft belongs to the third flight,
    // because the flight between them is not airborne.
    EXPECT_EQ(four->overlay_map()->EnrouteFlights[1]->flightObj, five[2]);
    auto* old = openMap<ByRouteMapView>(five, 1);
    // The positions are known as soon as the map is open; the annotations are counted after a
    // paint.
    EXPECT_EQ(screens.allFlightPositions.size(), 2);
    paint(old->FMap());
    EXPECT_EQ(annotationsOf<FlightAnotation>(old->FMap()).size(), 2);
}

TEST_F(SearchMaps, ADateLineRouteIsDrawnInTwoHalves) {
    // Los Angeles (-7) to Tokyo (+9): the offsets add up to more than 14 hours.
    auto overlaysFor = [&](const char* arrOffset) {
        // Both runs fly to NRT and differ only in the arrival offset, so the offsets decide the
        // split and not the coordinates. With -7 and 9 the sum is 7 + 9 = 16, above 14.
        auto* screen =
            openMap<ByRouteMapView_4>({flight({.to = "NRT"}, "-7", arrOffset),
                                       flight({.number = "2", .to = "NRT"}, "-7", arrOffset)},
                                      1);
        return screen->FMap()->overlays().size();
    };
    // The undivided route is counted instead of assuming a number, since one path may consist of
    // several overlays. Splitting it has to double whatever that number is.
    const auto plain = overlaysFor("-7");
    EXPECT_EQ(overlaysFor("9"), 2 * plain);
}

TEST_F(SearchMaps, AFlightWithAnUnknownAirportStaysOffTheMap) {
    state.history->DepartureType = 0;
    screens.deparatureType = 0;
    auto lost = flight({.number = "9", .to = "QQX"});
    const FlightList flights{flight({}), lost};
    auto* four = openMap<byAirportMapView>(flights, 2);
    ASSERT_EQ(four->overlay_map()->_points.size(), 1);
    auto* old = openMap<FlightMapDirectionIPad>(flights, 2);
    EXPECT_EQ(dynamic_cast<FMapRoute*>(old->route())->flights().size(), 1);
    for (TabletMapScreen* s :
         {static_cast<TabletMapScreen*>(four), static_cast<TabletMapScreen*>(old)})
        for (const auto& a : s->FMap()->annotations())
            EXPECT_FALSE(a->coordinate().latitude == 0 && a->coordinate().longitude == 0);
}

TEST_F(SearchMaps, TripsLeavesNoPopoverOpen) {
    auto* screen = openMap<ByFlightMapView_4>({flight({}), flight({.number = "2"})}, 0, true);
    screen->settingAction();
    screen->statusButAction();
    screen->donebutAction();
    // The list of visible popovers is not tied to one screen, so this covers the style popover and
    // the flights popover together. One left open would outlive the screen it belongs to.
    EXPECT_TRUE(ui::PopoverController::visiblePopovers().isEmpty());
    EXPECT_EQ(stack(right()), QStringList{"RightViewController"});
}

}  // namespace

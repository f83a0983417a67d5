// The trips map in both generations and the phone trips screen's map side.
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <functional>
#include <memory>

#include "core/appstate.h"
#include "platform/foundation/device.h"
#include "platform/foundation/userdefaults.h"
#include "platform/ui/transitions.h"
#include "screenkit/bannerview.h"
#include "screenkit/markers.h"
#include "screenkit/overlaybuilders.h"
#include "screenkit/routeviews.h"
#include "services/trips/tripsservice.h"
#include "support/appfixture.h"
#include "support/mapsfixture.h"
#include "trips/tripsmapside.h"
#include "trips/tripsmapview.h"

using mapstest::annotationsOf;
using mapstest::paint;

using namespace jl;

namespace {

// Common ground for the map tests: an open store, the clock at noon UTC on 13 December 2010, map
// animations off and map style 1. Trips are put into the list directly and not saved, so each test
// decides exactly which flight objects the map is given and can compare them by pointer. Flights
// opened from a map through target are collected in tapped.
class TripsMap : public jltest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        openStore();
        pinNow(QDateTime(QDate(2010, 12, 13), QTime(12, 0), Qt::UTC));
        // A static switch shared by all maps of the process, which is why TearDown turns it on
        // again.
        map::MapView::setAnimationsEnabled(false);
        UserDefaults::standard().setInteger(QStringLiteral("SelectMapStyle"), 1);
    }
    void TearDown() override {
        map::MapView::setAnimationsEnabled(true);
        AppTest::TearDown();
    }

    // The default day is the day after the pinned one. The airport names are built from the codes,
    // "Airport SFO" for SFO, and the marker checks rely on that. The arrival time is left unset.
    static std::shared_ptr<TripFlight> tripFlight(const char* from, const char* to,
                                                  const char* number = "100",
                                                  QDate day = QDate(2010, 12, 14)) {
        auto f = std::make_shared<TripFlight>();
        f->AirlineCode = QStringLiteral("AA");
        f->FlightNumber = QString::fromLatin1(number);
        f->AirportCode = QString::fromLatin1(from);
        f->DAirportCode = QString::fromLatin1(to);
        f->AirportName = QStringLiteral("Airport ") + f->AirportCode;
        f->DAirportName = QStringLiteral("Airport ") + f->DAirportCode;
        f->DepartureDate = QDateTime(day, QTime(9, 0), Qt::UTC);
        return f;
    }
    // Appends to the list without touching the store. The name counts from the present size, so
    // the first trip after a clear is "Trip 1" again.
    std::shared_ptr<TripObject> addTrip(const TripFlightList& flights, bool tripit = false) {
        auto t = std::make_shared<TripObject>();
        t->tripName = QStringLiteral("Trip %1").arg(tripStore().tripList().size() + 1);
        t->tripFlights = flights;
        t->isTripit = tripit;
        tripStore().tripList().append(t);
        return t;
    }

    QList<std::shared_ptr<TripFlight>> tapped;
    // Captures the fixture, so it may be given to any view that does not outlive the test.
    TripFlightTarget target = [this](const std::shared_ptr<TripFlight>& f) { tapped << f; };
};

// Covers the ways an airport can be unusable: an empty code, one that is not known and a blank
// one. A flight with such an end is left out whole; its good end gets no marker either.
TEST_F(TripsMap, OnlyFlightsWithBothAirportsKnownAreDrawn) {
    auto ok1 = tripFlight("JFK", "LAX");
    auto ok2 = tripFlight("LAX", "SFO");
    addTrip({ok1, tripFlight("", "ORD"), ok2});
    addTrip({tripFlight("QQX", "ORD"), tripFlight("ORD", " ")});
    TripsMapView_4 fourOh(services().trips(), QRect(0, 0, 320, 372), QRect(0, 0, 320, 372));
    fourOh.showFlightPath();
    map::MapView* map = fourOh.TripsMap();
    // Two markers for each of the two drawn flights. LAX ends one and starts the other and is
    // marked twice, not merged.
    EXPECT_EQ(annotationsOf<Circle>(map).size(), 4);
    const auto bubbles = annotationsOf<FlightAnotation>(map);
    ASSERT_EQ(bubbles.size(), 2);
    EXPECT_EQ(bubbles[0]->tfObj, ok1);
    EXPECT_EQ(bubbles[1]->tfObj, ok2);
    for (const auto& a : map->annotations())
        EXPECT_FALSE(a->coordinate().latitude == 0 && a->coordinate().longitude == 0)
            << "nothing at 0, 0";

    // The older view draws in its constructor when there are trips, so no showFlightPath is
    // called. Its four annotations are the airport pins; the bubbles are made by the route view
    // when it paints.
    TripsMapView older(services().trips(), QRect(0, 0, 320, 372), QRect(0, 0, 320, 372));
    ASSERT_NE(older.route(), nullptr) << "drawn at once: there are trips";
    ASSERT_EQ(older.points().size(), 2);
    EXPECT_EQ(older.points()[0]->tfObj, ok1);
    EXPECT_EQ(older.annotations().size(), 4);
}

// The limit goes by calendar day, not by hours: at noon on the 13th, 23:59 on the 11th is older
// and 23:59 on the 12th is not. The case of 12 December 2009 has yesterday's day and month and
// shows that the year counts. A flight without a date is not older.
TEST_F(TripsMap, AFlightOlderThanYesterdayIsOlder) {
    struct Case {
        QDate day;
        bool older;
    };
    // Today is 13 December.
    const Case cases[] = {{{2010, 12, 11}, true},
                          {{2010, 12, 12}, false},
                          {{2010, 12, 13}, false},
                          {{2009, 12, 12}, true},
                          {{}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.day.toString().toStdString());
        auto f = tripFlight("JFK", "LAX");
        f->DepartureDate = c.day.isValid() ? QDateTime(c.day, QTime(23, 59), Qt::UTC) : QDateTime();
        EXPECT_EQ(TripsMapBase::isOlderFlight(*f), c.older);
    }
}

// A flight without a number has an empty middle text; the airline code "AA" is not shown by
// itself.
TEST_F(TripsMap, ABubbleNamesTheAirportsAndTheFlight) {
    auto noNumber = tripFlight("LAX", "SFO", "");
    addTrip({tripFlight("JFK", "LAX"), noNumber});
    TripsMapView_4 view(services().trips(), QRect(0, 0, 320, 372), QRect(0, 0, 320, 372));
    view.showFlightPath();
    QStringList texts;
    for (const auto& b : annotationsOf<FlightAnotation>(view.TripsMap())) {
        auto* v = dynamic_cast<FlightBannerView*>(view.TripsMap()->viewForAnnotation(b));
        ASSERT_NE(v, nullptr);
        texts << v->departureText + QLatin1Char('|') + v->flightText + QLatin1Char('|') +
                     v->arrivalText;
    }
    EXPECT_EQ(texts, (QStringList{"JFK|AA 100|LAX", "LAX||SFO"}));
}

// Fitted to the trips, the map keeps every label bubble whole, those of the
// legs at its edges too.
TEST_F(TripsMap, EveryBubbleStaysInsideTheMap) {
    // The legs reach from the west coast of North America to Paris, so bubbles sit close to the
    // edges of a map only 320 points wide.
    addTrip({tripFlight("LAX", "SEA", "1"), tripFlight("SEA", "ORD", "2")});
    addTrip({tripFlight("JFK", "LHR", "3"), tripFlight("LHR", "CDG", "4")});
    TripsMapView_4 view(services().trips(), QRect(0, 0, 320, 372), QRect(0, 0, 320, 372));
    view.showFlightPath();
    map::MapView* map = view.TripsMap();
    const auto bubbles = annotationsOf<FlightAnotation>(map);
    ASSERT_EQ(bubbles.size(), 4);
    for (const auto& b : bubbles) {
        map::AnnotationView* v = map->viewForAnnotation(b);
        ASSERT_NE(v, nullptr);
        // A bubble is centred on its coordinate shifted by its centre offset. Half the size is
        // taken off to get the top left corner: a bubble of 80 by 40 centred at 100, 100 would
        // start at 60, 80.
        const QPointF centre = map->convertCoordinate(b->coordinate()) + v->centerOffset();
        const QRectF frame(centre - QPointF(v->size().width() / 2, v->size().height() / 2),
                           v->size());
        EXPECT_TRUE(QRectF(map->rect()).contains(frame))
            << b->sAirportCode.toStdString() << " " << frame.x() << "," << frame.y() << " "
            << frame.width() << "x" << frame.height();
    }
}

TEST_F(TripsMap, ATapWithinTwentyPointsOfABubbleStartsTheLookup) {
    auto first = tripFlight("JFK", "LAX");
    addTrip({first, tripFlight("LHR", "CDG")});
    TripsMapView view(services().trips(), QRect(0, 0, 320, 372), QRect(0, 0, 320, 372));
    view.setTarget(target);
    // The route view fills allFlightAnnotations while it paints; before that there is no bubble to
    // aim at.
    paint(view.TripsMap());
    ASSERT_EQ(screens.allFlightAnnotations.size(), 2) << "the route view made the bubbles";
    const QPointF anchor =
        view.TripsMap()->convertCoordinate(screens.allFlightAnnotations[0]->coordinate());
    struct Case {
        QPointF offset;
        bool opens;
    };
    // The reach is measured on each axis, not as a radius: 15 and 15 is about 21 points away and
    // still opens. The two middle cases miss on one axis each, the last on both.
    const Case cases[] = {
        {{-15, -15}, true}, {{-25, 0}, false}, {{0, 25}, false}, {{25, 25}, false}};
    for (const Case& c : cases) {
        // Folds the offset into one number for the trace, so -15, -15 reads as -1515.
        SCOPED_TRACE(c.offset.x() * 100 + c.offset.y());
        tapped.clear();
        // Hands the tapped point over directly, in the map's own coordinates, with no mouse event
        // involved.
        view.returnToRootView(anchor + c.offset);
        ASSERT_EQ(tapped.size(), c.opens ? 1 : 0);
        if (c.opens) {
            EXPECT_EQ(tapped[0], first);
        }
    }
}

// The map shows flights of several trips at once, so the trip chosen earlier may be the wrong one.
// A tap has to replace it with the trip that holds the flight before it calls the target.
TEST_F(TripsMap, ATappedFlightIsSelectedWithItsOwnTrip) {
    auto local = addTrip({tripFlight("JFK", "LAX")});
    auto tripitFlight = tripFlight("ORD", "DEN", "200");
    auto tripit = addTrip({tripitFlight}, true);
    state.selTrip = local;  // the trip a row tap chose earlier
    TripsMapView_4 view(services().trips(), QRect(0, 0, 320, 372), QRect(0, 0, 320, 372));
    // The checks sit inside the callback because the state must be right when the lookup starts,
    // not merely after the selection has returned.
    view.setTarget([&](const std::shared_ptr<TripFlight>& f) {
        // By the time the lookup starts both are set.
        EXPECT_EQ(state.selectedTripFlight, f);
        EXPECT_EQ(state.selTrip, tripit);
        tapped << f;
    });
    view.showFlightPath();
    std::shared_ptr<FlightAnotation> bubble;
    for (const auto& b : annotationsOf<FlightAnotation>(view.TripsMap()))
        if (b->tfObj == tripitFlight) bubble = b;
    ASSERT_NE(bubble, nullptr);
    // Selecting the annotation stands for the tap.
    view.TripsMap()->selectAnnotation(bubble);
    ASSERT_EQ(tapped.size(), 1);
    EXPECT_EQ(tapped[0], tripitFlight);
}

// A new trip list whose flights draw what the map shows keeps the drawing; its
// bubbles then stand for the new list's flights, which a tap opens.
TEST_F(TripsMap, ADrawingOfTheSameFlightsIsKeptForTheNewList) {
    addTrip({tripFlight("JFK", "LAX", "1"), tripFlight("LAX", "SFO", "2")});
    TripsMapView_4 view(services().trips(), QRect(0, 0, 320, 372), QRect(0, 0, 320, 372));
    view.setTarget(target);
    view.showFlightPath();
    map::MapView* map = view.TripsMap();
    // These lists hold shared pointers, so the comparisons further down ask whether the very same
    // markers and lines are still there, not whether equal ones are.
    const auto before = map->annotations();
    const auto lines = map->overlays();
    // Something has to be selected for the later check to mean anything: a kept drawing must drop
    // the selection as a new one would.
    view.TripsMap()->selectAnnotation(annotationsOf<Circle>(map).first());

    // The list read again: the same flights in new objects.
    tripStore().tripList().clear();
    auto first = tripFlight("JFK", "LAX", "1"), second = tripFlight("LAX", "SFO", "2");
    addTrip({first, second});
    view.showFlightPath();
    EXPECT_EQ(map->annotations(), before) << "kept";
    EXPECT_EQ(map->overlays(), lines) << "kept";
    EXPECT_TRUE(map->selectedAnnotations().isEmpty()) << "as after a new drawing";
    const auto bubbles = annotationsOf<FlightAnotation>(map);
    ASSERT_EQ(bubbles.size(), 2);
    EXPECT_EQ(bubbles[0]->tfObj, first);
    EXPECT_EQ(bubbles[1]->tfObj, second);
    // The overlay map keeps points of its own, and these have to follow to the new flights along
    // with the bubbles.
    ASSERT_EQ(view.overlay_map()->_points.size(), 2);
    EXPECT_EQ(view.overlay_map()->_points[1]->tfObj, second);
    map->selectAnnotation(bubbles[1]);
    ASSERT_EQ(tapped.size(), 1);
    EXPECT_EQ(tapped[0], second);
    // The old trip is gone from the list, so a bubble still tied to it would select a trip that no
    // longer exists there.
    EXPECT_EQ(state.selTrip, tripStore().tripList().last()) << "the new list's trip";
}

// Whatever a flight shows on the map that changed, or a map moved since it was
// drawn, draws it again: the bubbles' and the airports' texts are the new ones,
// and the map is fitted to the trips again.
TEST_F(TripsMap, AChangeOfWhatTheMapShowsDrawsItAgain) {
    // Each case replaces the list with new objects that differ in one respect at most. In the last
    // one the flights are the same and the map has been moved, so the move alone must cause the
    // new drawing.
    struct Case {
        const char* what;
        std::function<void(TripFlight&)> change;
        QString bubble;   // the second bubble's texts
        QString airport;  // the last airport marker's name
        bool moveMap = false;
    };
    // The arrival case changes the code and leaves the name, hence a bubble that says SEA beside a
    // marker still named "Airport SFO".
    const Case cases[] = {
        {"flight number", [](TripFlight& f) { f.FlightNumber = QStringLiteral("22"); },
         "LAX|AA 22|SFO", "Airport SFO"},
        {"airline", [](TripFlight& f) { f.AirlineCode = QStringLiteral("UA"); }, "LAX|UA 2|SFO",
         "Airport SFO"},
        {"arrival", [](TripFlight& f) { f.DAirportCode = QStringLiteral("SEA"); }, "LAX|AA 2|SEA",
         "Airport SFO"},
        {"airport name", [](TripFlight& f) { f.DAirportName = QStringLiteral("Somewhere"); },
         "LAX|AA 2|SFO", "Somewhere"},
        {"map moved", [](TripFlight&) {}, "LAX|AA 2|SFO", "Airport SFO", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tripStore().tripList().clear();
        addTrip({tripFlight("JFK", "LAX", "1"), tripFlight("LAX", "SFO", "2")});
        TripsMapView_4 view(services().trips(), QRect(0, 0, 320, 372), QRect(0, 0, 320, 372));
        view.showFlightPath();
        map::MapView* map = view.TripsMap();
        const map::CoordinateRegion fitted = map->region();
        // Far from the fitted centre, so that a drawing kept as it was could not match the fitted
        // region.
        if (c.moveMap) map->setCenterCoordinate({10, 10});

        tripStore().tripList().clear();
        auto second = tripFlight("LAX", "SFO", "2");
        c.change(*second);
        addTrip({tripFlight("JFK", "LAX", "1"), second});
        view.showFlightPath();
        const auto bubbles = annotationsOf<FlightAnotation>(map);
        ASSERT_EQ(bubbles.size(), 2);
        auto* v = dynamic_cast<FlightBannerView*>(map->viewForAnnotation(bubbles[1]));
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(
            v->departureText + QLatin1Char('|') + v->flightText + QLatin1Char('|') + v->arrivalText,
            c.bubble);
        // The last marker is the arrival of the second flight, the one the case changed.
        EXPECT_EQ(annotationsOf<Circle>(map).last()->airportName, c.airport);
        if (c.moveMap) {
            EXPECT_EQ(map->region(), fitted) << "fitted again";
        }
    }
}

// A trip list in which a few flights changed, moved, went or came draws only
// those again, in place: what the window shows is then, pixel for pixel, what a
// whole drawing of the same flights shows, and the flights that stayed keep
// their paths.
TEST_F(TripsMap, AFewFlightsChangedAreDrawnAgainInPlaceWithTheWholeDrawingsPixels) {
    using Flights = QList<std::shared_ptr<TripFlight>>;
    // Builds six flights among three airports. The third takes the given number and destination,
    // drop then removes the fifth, and add puts a seventh in second place, so that order has to be
    // kept as well. Each call makes new objects, so nothing can be recognised by its pointer.
    auto list = [this](const char* changedNumber, const char* changedTo, bool drop, bool add) {
        Flights f{tripFlight("JFK", "LAX", "1"), tripFlight("LAX", "SFO", "2"),
                  tripFlight("SFO", "JFK", "3"), tripFlight("JFK", "SFO", "4"),
                  tripFlight("LAX", "JFK", "5"), tripFlight("SFO", "LAX", "6")};
        f[2] = tripFlight("SFO", changedTo, changedNumber);
        if (drop) f.removeAt(4);
        if (add) f.insert(1, tripFlight("LAX", "JFK", "7"));
        return f;
    };
    struct Case {
        const char* what;
        Flights after;
        int keptLines;  // overlays of the first drawing still on the map
    };
    // The first drawing has 24 overlays, four to a flight. A new number changes the bubble and not
    // the path, so all 24 stay; a moved or removed flight loses its four, which leaves 20; an
    // added flight takes none away.
    const Case cases[] = {
        {"a flight renumbered", list("33", "JFK", false, false), 24},
        {"a flight moved", list("3", "LAX", false, false), 20},
        {"a flight gone", list("3", "JFK", true, false), 20},
        {"a flight added", list("3", "JFK", false, true), 24},
    };
    // What the window shows once it has painted what it was asked to (only that).
    auto shown = [](QWidget& w) {
        // Lets the pending paints run and then reads the window from the screen. Rendering the
        // widget afresh would hide an area that was not asked to repaint.
        QCoreApplication::processEvents();
        return w.screen()->grabWindow(w.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    const QRect frame(0, 0, 320, 372);
    // A map of the first list, shown and painted.
    auto firstMap = [&] {
        tripStore().tripList().clear();
        addTrip(list("3", "JFK", false, false));
        auto map = std::make_unique<TripsMapView_4>(services().trips(), frame, frame);
        map->show();
        map->showFlightPath();
        // The first list must really be painted before it changes, or the window would have no old
        // pixels that an incomplete repaint could leave behind.
        shown(*map);
        return map;
    };
    // The land under these flights drawn in its blocks first: a block's first
    // paint draws straight onto the window, where the coast's smoothing may differ
    // by a level or two from the block's.
    firstMap();
    QCoreApplication::processEvents();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto map = firstMap();
        TripsMapView_4& view = *map;
        // A copy taken before the new list is drawn; what is still on the map afterwards is
        // counted against it.
        const auto first = view.TripsMap()->overlays();

        tripStore().tripList().clear();
        addTrip(c.after);
        view.showFlightPath();
        const QImage inPlace = shown(view);
        int kept = 0;
        for (const auto& o : view.TripsMap()->overlays()) kept += first.contains(o) ? 1 : 0;
        EXPECT_EQ(kept, c.keptLines) << "drawn again in place";
        const auto bubbles = annotationsOf<FlightAnotation>(view.TripsMap());
        ASSERT_EQ(bubbles.size(), c.after.size());
        for (qsizetype i = 0; i < bubbles.size(); ++i)
            EXPECT_EQ(bubbles[i]->tfObj, c.after[i]) << "a tap opens the new list's flight";

        // A second map that starts empty and so has to draw everything: the reference for the one
        // updated in place.
        TripsMapView_4 whole(services().trips(), frame, frame);
        whole.show();
        whole.showFlightPath();
        const QImage drawn = shown(whole);
        ASSERT_EQ(inPlace.size(), frame.size());
        EXPECT_EQ(inPlace, drawn);
        // Also guards the reference: the window and a direct rendering of the map must agree, or
        // the comparison above would prove little.
        EXPECT_EQ(drawn, whole.grab().toImage().convertToFormat(QImage::Format_RGB32))
            << "the window shows what the map draws directly";
    }
}

// Drawn in parts (a flight's worth of work at a time), the map shows its land
// until every flight is on it; then the window shows, pixel for pixel, what a
// whole drawing of the same flights shows, with the same markers, paths and
// bubbles in the same order. A delete (the list drawn again at once or in
// parts) or a new style while the parts run leaves nothing of the flights drawn
// before it; the same flights read again go on, a tap opening the new list's.
TEST_F(TripsMap, ADrawingInPartsEndsAsTheWholeDrawingAndFollowsChangesMeanwhile) {
    const char* codes[] = {"JFK", "LAX", "SFO", "SEA", "ORD", "LHR", "CDG"};
    // Makes four trips of ten flights, numbered 1 to 40. The two ends are three places apart among
    // seven codes, so no flight starts where it lands: trip 1, flight 5 is number 16, from CDG to
    // SFO on 10 December. The days run from the 5th to the 14th, so each trip has flights older
    // than yesterday and some that are not.
    auto fill = [&] {
        tripStore().tripList().clear();
        for (int t = 0; t < 4; ++t) {
            QList<std::shared_ptr<TripFlight>> flights;
            for (int i = 0; i < 10; ++i) {
                const QByteArray number = QByteArray::number(t * 10 + i + 1);
                flights << tripFlight(codes[(t + i) % 7], codes[(t + i + 3) % 7],
                                      number.constData(), QDate(2010, 12, 5 + i));
            }
            addTrip(flights);
        }
    };
    struct Case {
        const char* what;
        std::function<void(TripsMapView_4&)> meanwhile;  // after a few parts
        int flights;                                     // on the map at the end
    };
    // Both deletes take flights 3 to 7 out of the first trip and drop the last trip of ten: 40 - 5
    // - 10 = 25. The other cases keep the count at 40.
    const Case cases[] = {
        {"nothing", [](TripsMapView_4&) {}, 40},
        {"a delete, drawn again at once",
         [this](TripsMapView_4& v) {
             tripStore().tripList().first()->tripFlights.remove(2, 5);
             tripStore().tripList().removeLast();
             v.showFlightPath();
         },
         25},
        {"a delete, drawn again in parts",
         [this](TripsMapView_4& v) {
             // The same delete as above, but here the drawing in parts is itself replaced by
             // another one in parts.
             tripStore().tripList().first()->tripFlights.remove(2, 5);
             tripStore().tripList().removeLast();
             v.showFlightPathInParts(std::chrono::nanoseconds(0));
         },
         25},
        {"the same flights read again",
         [&](TripsMapView_4& v) {
             // fill makes new objects, so bubbles drawn before this point have to be tied to the
             // new flights too.
             fill();
             v.showFlightPathInParts(std::chrono::nanoseconds(0));
         },
         40},
        {"a new style",
         [](TripsMapView_4& v) {
             UserDefaults::standard().setInteger(QStringLiteral("SelectMapStyle"), 3);
             v.applyMapStyle();
         },
         40},
    };
    // The map inside a window, away from its corner, as the trips pane holds it.
    const QRect frame(30, 40, 320, 372);
    // Cuts the map's frame out of the window, so the host around it plays no part in the
    // comparison.
    auto shown = [&](QWidget& w) {
        QCoreApplication::processEvents();
        return w.screen()
            ->grabWindow(w.winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32)
            .copy(frame);
    };
    // The host owns the map as its parent, so the map lives as long as the window does. It is
    // shown before it is drawn, as the map drawn in parts is.
    auto drawWhole = [&](ui::View& host) {
        auto* whole =
            new TripsMapView_4(services().trips(), frame, QRect(QPoint(), frame.size()), &host);
        host.show();
        whole->showFlightPath();
        return whole;
    };
    // Lists the annotations in order, each by its position to six decimals and bubbles with their
    // flight number too. Equal lists therefore mean the same markers in the same order.
    auto marks = [](map::MapView* map) {
        QStringList out;
        for (const auto& a : map->annotations()) {
            QString mark = QString::number(a->coordinate().latitude, 'f', 6) + QLatin1Char(',') +
                           QString::number(a->coordinate().longitude, 'f', 6);
            if (auto b = std::dynamic_pointer_cast<FlightAnotation>(a))
                mark += QLatin1Char(' ') + b->tfObj->FlightNumber;
            out << mark;
        }
        return out;
    };
    {
        // The land under these flights drawn in its blocks first (see above).
        fill();
        ui::View host(QRect(0, 0, 400, 440));
        drawWhole(host);
        shown(host);
        QCoreApplication::processEvents();
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The style case leaves style 3 behind; every case has to start from 1.
        UserDefaults::standard().setInteger(QStringLiteral("SelectMapStyle"), 1);
        fill();
        ui::View host(QRect(0, 0, 400, 440));
        auto* view =
            new TripsMapView_4(services().trips(), frame, QRect(QPoint(), frame.size()), &host);
        host.show();
        // Paints the window with the bare land first, which is what it should go on showing while
        // the parts run.
        shown(host);
        view->showFlightPathInParts(std::chrono::nanoseconds(0));
        map::MapView* map = view->TripsMap();
        EXPECT_TRUE(view->isDrawingInParts());
        EXPECT_TRUE(map->holdsDrawing());
        EXPECT_TRUE(annotationsOf<FlightAnotation>(map).isEmpty()) << "the circles come first";
        // Goes up to 60 turns into the drawing. It must still be running then, otherwise the
        // change would come after the end and the case would test nothing of the overlap.
        for (int turn = 0; turn < 60 && view->isDrawingInParts(); ++turn)
            QCoreApplication::processEvents();
        ASSERT_TRUE(view->isDrawingInParts()) << "more parts than that";
        c.meanwhile(*view);
        // The bound makes a drawing that never ends fail the assert below instead of hanging the
        // run.
        for (int turn = 0; turn < 100000 && view->isDrawingInParts(); ++turn)
            QCoreApplication::processEvents();
        ASSERT_FALSE(view->isDrawingInParts());
        EXPECT_FALSE(map->holdsDrawing());
        const QImage inParts = shown(host);

        const auto bubbles = annotationsOf<FlightAnotation>(map);
        ASSERT_EQ(bubbles.size(), c.flights);
        EXPECT_EQ(annotationsOf<Circle>(map).size(), 2 * c.flights);
        // One index runs over all the trips: the bubbles have to follow the order of the list,
        // trip by trip and flight by flight.
        qsizetype i = 0;
        for (const auto& trip : tripStore().tripList())
            for (const auto& f : trip->tripFlights) EXPECT_EQ(bubbles[i++]->tfObj, f);

        ui::View wholeHost(QRect(0, 0, 400, 440));
        TripsMapView_4* whole = drawWhole(wholeHost);
        const QImage drawn = shown(wholeHost);
        EXPECT_EQ(marks(map), marks(whole->TripsMap()));
        // Asserted first, because the loop uses one index for the overlays of both maps.
        ASSERT_EQ(map->overlays().size(), whole->TripsMap()->overlays().size());
        for (qsizetype o = 0; o < map->overlays().size(); ++o) {
            auto* line = static_cast<map::PolylineView*>(map->viewForOverlay(map->overlays()[o]));
            auto* wholeLine = static_cast<map::PolylineView*>(
                whole->TripsMap()->viewForOverlay(whole->TripsMap()->overlays()[o]));
            EXPECT_EQ(line->strokeColor, wholeLine->strokeColor) << o;
        }
        EXPECT_EQ(map->mapType(), whole->TripsMap()->mapType());
        ASSERT_EQ(inParts.size(), frame.size());
        EXPECT_TRUE(inParts == drawn) << "the window shows the whole drawing's pixels";
    }
}

// The two generations clear in different ways: the newer map loses all its overlays and
// annotations, while the older one keeps its route view and empties the points in it.
TEST_F(TripsMap, AnEmptyTripListClearsTheMap) {
    addTrip({tripFlight("JFK", "LAX"), tripFlight("LAX", "SFO")});
    TripsMapView_4 fourOh(services().trips(), QRect(0, 0, 320, 372), QRect(0, 0, 320, 372));
    fourOh.showFlightPath();
    EXPECT_FALSE(fourOh.TripsMap()->overlays().isEmpty());
    TripsMapView older(services().trips(), QRect(0, 0, 320, 372), QRect(0, 0, 320, 372));
    // Makes the bubbles exist, so that finding none at the end is a real change.
    paint(older.TripsMap());
    ASSERT_FALSE(screens.allFlightAnnotations.isEmpty());

    tripStore().tripList().clear();
    fourOh.showFlightPath();
    EXPECT_TRUE(fourOh.TripsMap()->overlays().isEmpty());
    EXPECT_TRUE(fourOh.TripsMap()->annotations().isEmpty());
    older.showFlightPath(true);
    EXPECT_TRUE(older.TripsMap()->annotations().isEmpty()) << "no pins";
    ASSERT_NE(older.route(), nullptr) << "the route stays, empty";
    EXPECT_TRUE(older.route()->points().isEmpty());
    // The shared bubble list is renewed by painting, so it is looked at only after the map has
    // painted without flights.
    paint(older.TripsMap());
    EXPECT_TRUE(screens.allFlightAnnotations.isEmpty()) << "no bubbles";
}

// The phone trips screen's map side, on a plain screen with a table and a toolbar.
class TripsMapFlip : public TripsMap {
protected:
    // The table takes the upper 372 points and the toolbar the 44 below, 416 in all. The toolbar
    // is not handed to TripsMapSide and can be recognised by its tag alone.
    void SetUp() override {
        TripsMap::SetUp();
        screen = std::make_unique<ui::View>(QRect(0, 0, 320, 416));
        table = new ui::View(QRect(0, 0, 320, 372), screen.get());
        toolbar = new ui::View(QRect(0, 372, 320, 44), screen.get());
        ui::setTag(toolbar, TripsMapSide::kToolbarTag);
        screen->show();
        side = std::make_unique<TripsMapSide>(services().trips(), screen.get(), target);
    }
    // The side was built on a plain pointer to the screen, so it goes before the screen does.
    void TearDown() override {
        side.reset();
        screen.reset();
        TripsMap::TearDown();
    }
    // The map shown, its drawing ended when it took more than one part (a busy
    // machine).
    void showMap() {
        // Segment 1 is the map and 0 the table.
        side->tripSegAction(1, table);
        // Null when the older variant is in use; that one has no drawing in parts to wait for.
        if (TripsMapView_4* view = side->mapView_4())
            runMainLoopUntil([view] { return !view->isDrawingInParts(); }, 5);
    }
    // The topmost of the screen's children that is shown.
    QWidget* front() const {
        // Qt keeps child widgets in stacking order with the topmost last, so the last visible one
        // found is the one in front.
        QWidget* top = nullptr;
        for (QObject* o : screen->children())
            if (auto* w = qobject_cast<QWidget*>(o); w && w->isVisible()) top = w;
        return top;
    }

    // Flips end at once, so the tests can look at the front view straight after a segment action.
    ui::animations::ScopedZeroDuration instant;
    std::unique_ptr<ui::View> screen;
    // The screen owns the table and the toolbar as their parent; these are plain pointers for the
    // tests.
    QWidget* table = nullptr;
    QWidget* toolbar = nullptr;
    std::unique_ptr<TripsMapSide> side;
};

// System 4.0 gets the newer map and 3.1 the older one, and the other accessor stays null. Flipping
// to the table and back must bring up the same map again, not a second one.
TEST_F(TripsMapFlip, MapFlipsInTheVariantOfTheSystemAndIsMadeOnce) {
    addTrip({tripFlight("JFK", "LAX")});
    struct Case {
        double version;
        bool fourOh;
    };
    for (const Case c : {Case{4.0, true}, Case{3.1, false}}) {
        SCOPED_TRACE(c.version);
        DeviceProfile::current().systemVersion = c.version;
        // A new side for each version, so that the variant is chosen afresh and not taken over
        // from the case before.
        side = std::make_unique<TripsMapSide>(services().trips(), screen.get(), target);
        showMap();
        QWidget* map = c.fourOh ? static_cast<QWidget*>(side->mapView_4()) : side->mapView();
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(c.fourOh ? side->mapView() : static_cast<QWidget*>(side->mapView_4()), nullptr);
        EXPECT_EQ(front(), map);
        EXPECT_EQ(map->geometry(), QRect(0, 0, 320, 372));
        map::MapView* inner = c.fourOh ? side->TripsMap_4() : side->TripsMap();
        EXPECT_EQ(inner->geometry(), QRect(0, 0, 320, 372));
        EXPECT_FALSE(inner->annotations().isEmpty()) << "drawn";
        side->tripSegAction(0, table);
        EXPECT_EQ(front(), toolbar) << "the table, then the toolbar over it";
        showMap();
        EXPECT_EQ(c.fourOh ? static_cast<QWidget*>(side->mapView_4()) : side->mapView(), map)
            << "made once";
        // The map is a child of the screen, which both cases share; left there, it would stay
        // among the children that front looks through.
        delete map;
    }
}

// In the older variant the map is made without a route as long as no trip exists. The first reload
// with a trip creates it: one flight gives one point on the route and two pins.
TEST_F(TripsMapFlip, WithoutTripsTheMapIsEmptyUntilTripsCome) {
    DeviceProfile::current().systemVersion = 3.1;
    showMap();
    ASSERT_NE(side->mapView(), nullptr);
    EXPECT_TRUE(side->TripsMap()->annotations().isEmpty());
    EXPECT_EQ(side->mapView()->route(), nullptr) << "nothing drawn yet";
    addTrip({tripFlight("JFK", "LAX")});
    side->reloadTripsData();
    ASSERT_NE(side->mapView()->route(), nullptr);
    EXPECT_EQ(side->mapView()->route()->points().size(), 1);
    EXPECT_EQ(side->TripsMap()->annotations().size(), 2) << "the two airports' pins";
}

TEST_F(TripsMapFlip, TheMapDrawsAgainAfterADelete) {
    auto keep = tripFlight("JFK", "LAX");
    auto trip = addTrip({keep, tripFlight("LAX", "SFO")});
    showMap();
    map::MapView* map = side->TripsMap_4();
    ASSERT_EQ(annotationsOf<FlightAnotation>(map).size(), 2);
    // Changes the trip in place: the list still holds the same trip object, and the reload has to
    // notice that a flight is gone.
    trip->tripFlights.removeLast();
    side->reloadTripsData();
    const auto bubbles = annotationsOf<FlightAnotation>(map);
    ASSERT_EQ(bubbles.size(), 1);
    EXPECT_EQ(bubbles[0]->tfObj, keep);
    EXPECT_EQ(annotationsOf<Circle>(map).size(), 2);
}

// A style chosen elsewhere is picked up when the screen appears again. The paths change along with
// the map type, since their colours depend on the land beneath them.
TEST_F(TripsMapFlip, ANewStyleRecoloursTheTripsPaths) {
    addTrip({tripFlight("JFK", "LAX")});
    showMap();
    map::MapView* map = side->TripsMap_4();
    UserDefaults::standard().setInteger(QStringLiteral("SelectMapStyle"), 3);
    side->viewWillAppear();
    EXPECT_EQ(map->mapType(), map::MapType::Hybrid);
    // Each overlay is either a line or its shadow, and on the hybrid map these are white and dark
    // grey. The casts hold because trip paths are the one kind of overlay on this map.
    for (const auto& o : map->overlays()) {
        const bool shadow = std::static_pointer_cast<CustomLineView>(o)->isShadow;
        EXPECT_EQ(static_cast<map::PolylineView*>(map->viewForOverlay(o))->strokeColor,
                  shadow ? QColor(Qt::darkGray) : QColor(Qt::white));
    }
}

}  // namespace

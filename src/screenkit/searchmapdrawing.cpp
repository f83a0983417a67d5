/*
 * Turns a list of flights into path records and airport markers, then makes the annotation views
 * that show those markers. The board, leg and route functions come in a pin form and a circle
 * form, and each returns its result for the caller to put on a map. The view functions ask the map
 * for a reusable view first and set its annotation and look again on every call, because a reused
 * view still carries those of its last marker. fitToZoom and redisplayForStyle work later on, over
 * the annotations the map already holds.
 */
#include "searchmapdrawing.h"

#include "platform/foundation/clock.h"
#include "platform/foundation/strings.h"

namespace jl::searchmap {

// Both sides are display texts, not codes, so the key has to be the untranslated text, in Latin-1.
// "En Route" is the one key with a second chance: it also matches the text of "EnRoute".
bool statusIs(FlightObject& f, const char* key) {
    const QString message = f.getStatusMessage();
    const QString k = QString::fromLatin1(key);
    if (message == tr_(k)) return true;
    return k == QLatin1String("En Route") && message == tr_(QStringLiteral("EnRoute"));
}

// Position and flag are reset first, so a flight that fits no case ends at 0 and not en route. On
// the departures side an arrived flight counts like an airborne one. On the arrivals side a
// scheduled flight keeps position 0 but has the flag set, and the status code is looked at only
// when neither message matched.
void placeOnBoard(FlightPathObject& rec, FlightObject& f, bool departures) {
    rec.flightPosition = 0;
    rec.isEnRoute = false;
    if (departures) {
        if (statusIs(f, "Arrived") || statusIs(f, "En Route")) {
            rec.flightPosition = flightPositionOf(f);
            rec.isEnRoute = true;
        }
    } else if (statusIs(f, "En Route")) {
        rec.flightPosition = flightPositionOf(f);
        rec.isEnRoute = true;
    } else if (statusIs(f, "Scheduled")) {
        rec.isEnRoute = true;
    } else if (f.StatusCode == QLatin1String("L")) {
        // Beyond the end: drawn wholly as flown, no aircraft.
        rec.flightPosition = 100;
    }
}

// The flight must not be null. Position, en-route flag and older flag stay as the record was
// constructed; the callers fill in what their kind of drawing needs.
std::shared_ptr<FlightPathObject> recordFor(const std::shared_ptr<FlightObject>& f,
                                            const FlightEnds& ends) {
    auto rec = std::make_shared<FlightPathObject>();
    rec->sLocation = ends.departure;
    rec->eLocation = ends.arrival;
    rec->qzObj = f;
    rec->airlineName = f->AirlineName;
    rec->isTimeStamp = getTimeStamp(*f);
    return rec;
}

// The drawn flag decides more than the look: circleView makes a dot of a drawn circle and a pin of
// any other, and stack puts the dot behind and the pin in front.
std::shared_ptr<Circle> circleAt(const GeoLocation& at, const QString& name, bool source,
                                 bool drawn, bool middle) {
    auto c = std::make_shared<Circle>(coordinateOf(at));
    c->airportName = name;
    c->isSource = source;
    c->isToDraw = drawn;
    c->isMiddle = middle;
    return c;
}

// ---- before 4.0 ------------------------------------------------------------------------

Drawing airportBoard(const FlightList& flights, bool departures,
                     const std::function<bool(FlightObject&)>& pinsOtherEnd) {
    Drawing d;
    // Cleared only after a flight has passed the checks below, so a first entry without known
    // airports leaves the queried airport's pin to the next one.
    bool first = true;
    for (const auto& f : flights) {
        if (!f) continue;
        const auto ends = flightEnds(*f);
        if (!ends) continue;
        auto rec = recordFor(f, *ends);
        placeOnBoard(*rec, *f, departures);
        d.paths.append(rec);
        if (first) {
            d.markers.append(departures ? pinAt<SourcePin>(ends->departure, f->AirportName)
                                        : pinAt<SourcePin>(ends->arrival, f->DAirportName));
            first = false;
        }
        // An empty test accepts every flight. A refusal drops only this pin: the path and the
        // queried airport's pin are already in the drawing.
        if (pinsOtherEnd && !pinsOtherEnd(*f)) continue;
        d.markers.append(departures ? pinAt<DestPin>(ends->arrival, f->DAirportName)
                                    : pinAt<DestPin>(ends->departure, f->AirportName));
    }
    return d;
}

// Pins go by the place in the list. Legs A-B, B-C and C-D give a SourcePin at A, a MiddlePin at B
// and at C and a DestPin at D; a single leg gives just the SourcePin and the DestPin.
Drawing flightLegs(const FlightList& flights) {
    Drawing d;
    for (int i = 0; i < flights.size(); ++i) {
        const auto& f = flights.at(i);
        if (!f) continue;
        const auto ends = flightEnds(*f);
        if (!ends) continue;
        auto rec = recordFor(f, *ends);
        if (statusIs(*f, "En Route")) {
            rec->flightPosition = flightPositionOf(*f);
            rec->isEnRoute = true;
        }
        d.paths.append(rec);
        if (i == 0) d.markers.append(pinAt<SourcePin>(ends->departure, f->AirportName));
        if (i == flights.size() - 1)
            d.markers.append(pinAt<DestPin>(ends->arrival, f->DAirportName));
        else
            d.markers.append(pinAt<MiddlePin>(ends->arrival, f->DAirportName));
    }
    return d;
}

// The route, its time-stamp flag and both pins come from the first flight alone. An empty list or
// a null first entry gives an empty drawing, so callers have to check `route` before they use it.
RouteDrawing routeFlights(const FlightList& flights) {
    RouteDrawing d;
    if (flights.isEmpty() || !flights.first()) return d;
    const auto& first = flights.first();
    d.route = flightEnds(*first);
    // Without both ends of the route there is nothing to draw along.
    if (!d.route) return d;
    d.timeStamp = getTimeStamp(*first);
    for (const auto& f : flights) {
        if (!f || !statusIs(*f, "En Route")) continue;
        // Built by hand and not with recordFor: the record carries no end points, since the
        // flights share the one route. Four flights with one airborne give one path record and two
        // pins.
        auto rec = std::make_shared<FlightPathObject>();
        rec->flightPosition = flightPositionOf(*f);
        rec->qzObj = f;
        rec->airlineName = f->AirlineName;
        d.paths.append(rec);
    }
    d.markers.append(pinAt<SourcePin>(d.route->departure, first->AirportName));
    d.markers.append(pinAt<DestPin>(d.route->arrival, first->DAirportName));
    return d;
}

// ---- 4.0 ---------------------------------------------------------------------------------

Drawing airportBoard_4(const FlightList& flights, bool departures, const OlderTest& older) {
    Drawing d;
    // The queried airport's place, once, from the first shown flight that has one.
    std::optional<GeoLocation> queried;
    for (const auto& f : flights) {
        if (!f) continue;
        const auto ends = flightEnds(*f);
        if (!ends) continue;
        // Filled by the first flight that gets this far, which also adds the queried airport's one
        // dot; later flights only read it.
        if (!queried) {
            queried = departures ? ends->departure : ends->arrival;
            d.markers.append(
                circleAt(*queried, departures ? f->AirportName : f->DAirportName, true, true));
        }
        // Each path starts or ends at exactly the same point, even if the flights give the queried
        // airport slightly different coordinates. Only the copy is changed; the marker at the
        // other end uses the flight's own place.
        FlightEnds drawn = *ends;
        (departures ? drawn.departure : drawn.arrival) = *queried;
        auto rec = recordFor(f, drawn);
        placeOnBoard(*rec, *f, departures);
        // Without a test the record keeps its default older flag.
        if (older) rec->isOlderFlight = older(*f);
        d.paths.append(rec);
        d.markers.append(departures ? circleAt(ends->arrival, f->DAirportName, false, true)
                                    : circleAt(ends->departure, f->AirportName, false, true));
    }
    return d;
}

Drawing flightLegs_4(const FlightList& flights, const OlderTest& older) {
    Drawing d;
    const int last = int(flights.size()) - 1;
    for (int i = 0; i <= last; ++i) {
        const auto& f = flights.at(i);
        if (!f) continue;
        const auto ends = flightEnds(*f);
        if (!ends) continue;
        auto rec = recordFor(f, *ends);
        // Every leg gets the middle of the 0 to 1 range, whatever the flight's status is.
        rec->flightPosition = 0.5;
        if (older) rec->isOlderFlight = older(*f);
        d.paths.append(rec);
        // An airport gets two markers at one place: a named one that shows as a pin and a nameless
        // drawn one that shows as a dot. Three legs give 2 + 3 x 2 = 8 markers, with the pins
        // green, purple, purple and red.
        if (i == 0) {
            d.markers.append(circleAt(ends->departure, f->AirportName, true, false));
            d.markers.append(circleAt(ends->departure, QString(), false, true));
        }
        d.markers.append(circleAt(ends->arrival, f->DAirportName, false, false, i != last));
        d.markers.append(circleAt(ends->arrival, QString(), false, true));
    }
    return d;
}

Drawing routeFlights_4(const FlightList& flights, const OlderTest& older) {
    Drawing d;
    bool markers = false;
    for (const auto& f : flights) {
        if (!f) continue;
        const auto ends = flightEnds(*f);
        if (!ends) continue;
        auto rec = recordFor(f, *ends);
        if (statusIs(*f, "En Route")) {
            rec->flightPosition = flightPositionOf(*f);
            rec->isEnRoute = true;
        }
        if (older) rec->isOlderFlight = older(*f);
        d.paths.append(rec);
        // The two airports are marked once, from the first entry of the list. The flag keeps them
        // from being added again should the same flight object occur twice.
        if (!markers && f == flights.first()) {
            d.markers.append(circleAt(ends->departure, f->AirportName, true, false));
            d.markers.append(circleAt(ends->arrival, f->DAirportName, false, false));
            // The drawn pair keeps the names here, and the source flag gives the departure the
            // larger dot of 15 points against 10.
            d.markers.append(circleAt(ends->departure, f->AirportName, true, true));
            d.markers.append(circleAt(ends->arrival, f->DAirportName, false, true));
            markers = true;
        }
    }
    return d;
}

// ---- views -------------------------------------------------------------------------------

map::PinAnnotationView* pinView(map::MapView& map, const std::shared_ptr<map::Annotation>& a,
                                const QString& id, map::PinAnnotationView::PinColor color,
                                bool drops) {
    // The identifier should stand for one view class: reuse deletes a view of another class, and a
    // new one is made here.
    auto* v = reuse<map::PinAnnotationView>(map, id);
    if (!v) v = new map::PinAnnotationView(a, id);
    v->setPinColor(color);
    v->setAnimatesDrop(drops);
    v->setCanShowCallout(true);
    v->setZPosition(kInFront);
    v->setAnnotation(a);
    return v;
}

map::AnnotationView* tapTarget(map::MapView& map, const std::shared_ptr<map::Annotation>& a,
                               const QString& id, const QSizeF& size, bool callout) {
    auto* v = reuse<map::AnnotationView>(map, id);
    if (!v) v = new map::AnnotationView(a, id);
    v->setFrame(QRectF(QPointF(0, 0), size));
    v->setCanShowCallout(callout);
    v->setZPosition(kInFront);
    v->setAnnotation(a);
    return v;
}

FlightBannerView* bannerView(map::MapView& map, const std::shared_ptr<FlightAnotation>& a,
                             const QString& id, bool fromFlightRecord) {
    auto* v = reuse<FlightBannerView>(map, id);
    if (!v) v = new FlightBannerView(a, id);
    v->setAnnotation(a);
    if (fromFlightRecord) {
        const FlightObject* f = a->flightObj.get();
        QString label;
        // The label needs both parts: code "XY" and number "12" give "XY 12", and if either is
        // empty the label is empty. Without a flight record all three texts are empty.
        if (f && !f->AirlineCode.isEmpty() && !f->FlightNumber.isEmpty())
            label = f->AirlineCode + QLatin1Char(' ') + f->FlightNumber;
        v->setTexts(f ? f->AirportCode : QString(), label, f ? f->DAirportCode : QString());
        v->setCanShowCallout(false);
    } else {
        v->setTexts(a->sAirportCode, a->airLineNmae, a->dAirportCode);
    }
    v->setZPosition(kInFront);
    return v;
}

// A null view, or one whose annotation is not a Circle, is left as it is. The annotation has to be
// set before this is called.
void stack(map::AnnotationView* view) {
    auto c = view ? std::dynamic_pointer_cast<Circle>(view->annotation()) : nullptr;
    if (c) view->setZPosition(c->isToDraw ? kBehind : kInFront);
}

map::AnnotationView* circleView(map::MapView& map, const std::shared_ptr<Circle>& c) {
    if (c->isToDraw) {
        auto* v = reuse<CircleAnotationView>(map, kCircleViewIdentifier);
        if (!v) v = new CircleAnotationView(c, kCircleViewIdentifier);
        v->set_map(&map);
        v->setAnnotation(c);
        // The origin is half the side in both cases: 7.5 for 15 and 5 for 10. fitToZoom may
        // replace this size later.
        v->setFrame(c->isSource ? QRectF(7.5, 7.5, 15, 15) : QRectF(5, 5, 10, 10));
        v->setCanShowCallout(true);
        stack(v);
        return v;
    }
    using Color = map::PinAnnotationView::PinColor;
    // The middle flag is tested first, so it wins over the source flag.
    const Color color = c->isMiddle ? Color::Purple : c->isSource ? Color::Green : Color::Red;
    auto* v = pinView(map, c, kPinViewIdentifier, color, false);
    stack(v);
    return v;
}

// The frame is a starting size that fitToZoom replaces when the map's span asks for another.
FlightAnotationView* aircraftView(map::MapView& map, const std::shared_ptr<FlightAnotation>& a) {
    auto* v = reuse<FlightAnotationView>(map, kFlightViewIdentifier);
    if (!v) v = new FlightAnotationView(a, kFlightViewIdentifier);
    v->setAnnotation(a);
    v->setFrame(QRectF(0, 0, 30, 30));
    return v;
}

// A view whose size and place in the stack stay looks the same: the map is not
// told, so that a pan moves its kept drawing.
void fitToZoom(map::MapView& map, bool aircraft) {
    for (const auto& a : map.annotations()) {
        map::AnnotationView* v = map.viewForAnnotation(a);
        // An annotation may have no view at the moment; it is passed over.
        if (!v) continue;
        if (std::dynamic_pointer_cast<FlightAnotation>(a)) {
            if (!aircraft) continue;
            const QSizeF size = getFlightAnotationFrame(map);
            if (v->size() != size) v->setFrame(QRectF(v->frame().topLeft(), size));
        } else if (auto c = std::dynamic_pointer_cast<Circle>(a)) {
            if (c->isToDraw) {
                // The new frame is worked out from the present one and set only when its size
                // differs. Circles shown as pins keep their size and get only their stacking order
                // below.
                const QRectF frame = getCircleAnotationFrame(map, v->frame());
                if (frame.size() != v->size()) v->setFrame(frame);
            }
            stack(v);
        }
    }
}

void redisplayForStyle(map::MapView& map, bool aircraft) {
    recolourRouteLines(map);
    for (const auto& a : map.annotations()) {
        // With `aircraft` off the planes are left alone, while circles are redrawn whether they
        // show as dots or as pins.
        const bool plane = aircraft && std::dynamic_pointer_cast<FlightAnotation>(a);
        if (!plane && !std::dynamic_pointer_cast<Circle>(a)) continue;
        if (auto* v = map.viewForAnnotation(a)) v->setNeedsDisplay();
    }
    map.update();
}

}  // namespace jl::searchmap

/*
 * Writes a flight path and its end points to a keyed archive and reads them back. Each
 * encodeWithCoder stores a value under a text key and the matching fromCoder asks for that same
 * key, so the two must change together, and a renamed key no longer finds values in archives
 * already stored. Locations, flight and trip flight are nested objects, and archiveClasses
 * supplies the classes a decoder of such a path needs.
 */
#include "core/flightpathobject.h"

namespace jl {

void GeoLocation::encodeWithCoder(KeyedEncoder& c) const {
    c.encodeDouble(QStringLiteral("latitude"), latitude);
    c.encodeDouble(QStringLiteral("longitude"), longitude);
}

std::shared_ptr<GeoLocation> GeoLocation::fromCoder(KeyedDecoder& d) {
    auto g = std::make_shared<GeoLocation>();
    g->latitude = d.decodeDouble(QStringLiteral("latitude"));
    g->longitude = d.decodeDouble(QStringLiteral("longitude"));
    return g;
}

void FlightPathObject::encodeWithCoder(KeyedEncoder& c) const {
    c.encodeObject(QStringLiteral("sLocation"), sLocation ? &*sLocation : nullptr);
    c.encodeObject(QStringLiteral("eLocation"), eLocation ? &*eLocation : nullptr);
    c.encodeDouble(QStringLiteral("flightPosition"), flightPosition);
    c.encodeString(QStringLiteral("airlineName"), airlineName);
    c.encodeObject(QStringLiteral("qzObj"), qzObj.get());
    c.encodeString(QStringLiteral("sAirportName"), sAirportName);
    c.encodeString(QStringLiteral("dAirportName"), dAirportName);
    c.encodeObject(QStringLiteral("tfObj"), tfObj.get());
}

std::shared_ptr<FlightPathObject> FlightPathObject::fromCoder(KeyedDecoder& d) {
    auto p = std::make_shared<FlightPathObject>();
    // A null result leaves the optional empty, so an absent location does not become the point 0,
    // 0.
    if (auto s = d.decodeObjectOfClass<GeoLocation>(QStringLiteral("sLocation"))) p->sLocation = *s;
    if (auto e = d.decodeObjectOfClass<GeoLocation>(QStringLiteral("eLocation"))) p->eLocation = *e;
    p->flightPosition = d.decodeDouble(QStringLiteral("flightPosition"));
    p->airlineName = d.decodeString(QStringLiteral("airlineName"));
    p->qzObj = d.decodeObjectOfClass<FlightObject>(QStringLiteral("qzObj"));
    p->sAirportName = d.decodeString(QStringLiteral("sAirportName"));
    p->dAirportName = d.decodeString(QStringLiteral("dAirportName"));
    p->tfObj = d.decodeObjectOfClass<TripFlight>(QStringLiteral("tfObj"));
    return p;
}

ArchiveClassSet FlightPathObject::archiveClasses() {
    // FlightObject, the class of qzObj, is not named here; it has to come with TripFlight's own
    // set.
    return ArchiveClassSet().add<FlightPathObject>().add<GeoLocation>().add(
        TripFlight::archiveClasses());
}

}  // namespace jl

/*
 * Fills the gaps in a flight's departure and arrival airport fields. Both ends go through one
 * helper, which takes references to that end's fields, points the lookup at the airport's code and
 * copies its columns across.
 */
#include "airportcompletion.h"

#include "core/codelookups.h"
#include "core/flightobject.h"

namespace jl {

bool fillIfEmpty(QString& field, const QString& value) {
    if (!field.isEmpty() || value.isEmpty()) return false;
    field = value;
    return true;
}

namespace {

bool complete(const QString& code, QString& city, QString& country, QString& latitude,
              QString& longitude, AirportCodes& lookup) {
    // Nothing to do when every field is there already: no lookup at all.
    if (!city.isEmpty() && !country.isEmpty() && !latitude.isEmpty() && !longitude.isEmpty())
        return false;
    if (code.isEmpty() || !lookup.getAirportDetails(code)) return false;
    // The |= on bools doesn't short-circuit, so a written city doesn't stop the remaining fields
    // from being tried.
    bool wrote = fillIfEmpty(city, lookup.city());
    wrote |= fillIfEmpty(country, lookup.country());
    wrote |= fillIfEmpty(latitude, lookup.latitude());
    wrote |= fillIfEmpty(longitude, lookup.longitude());
    return wrote;
}

}  // namespace

bool completeDepartureAirport(FlightObject& f, AirportCodes& lookup) {
    return complete(f.AirportCode, f.City, f.CountryCode, f.Latitude, f.Longitude, lookup);
}

bool completeArrivalAirport(FlightObject& f, AirportCodes& lookup) {
    return complete(f.DAirportCode, f.DCity, f.DCountryCode, f.DLatitude, f.DLongitude, lookup);
}

bool completeFlightAirports(FlightObject& f, AirportCodes& lookup) {
    // Both calls run before the results are joined; inside the || a departure that wrote something
    // would skip the arrival.
    const bool dep = completeDepartureAirport(f, lookup);
    const bool arr = completeArrivalAirport(f, lookup);
    return dep || arr;
}

}  // namespace jl

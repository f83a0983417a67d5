/*
 * Works out where a flight's two airports lie, how far along it is and whether it crosses the date
 * line. What the flight record itself carries is used first, and the reference table is asked by
 * airport code only when that is missing or unusable.
 */
#include "flightends.h"

#include <QTimeZone>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "core/codelookups.h"
#include "core/routegeometry.h"
#include "platform/foundation/clock.h"

namespace jl {

namespace {

// Both texts must be numbers within 90 and 180 degrees, limits included. The isfinite tests are
// needed because "nan" parses and no comparison with it is true, so the range tests would let it
// through.
std::optional<GeoLocation> parsePlace(const QString& lat, const QString& lon) {
    bool okLat = false, okLon = false;
    const double la = lat.trimmed().toDouble(&okLat), lo = lon.trimmed().toDouble(&okLon);
    if (!okLat || !okLon || !std::isfinite(la) || !std::isfinite(lo) || std::abs(la) > 90 ||
        std::abs(lo) > 180)
        return std::nullopt;
    return GeoLocation(la, lo);
}

std::optional<GeoLocation> endOf(const QString& lat, const QString& lon, const QString& code,
                                 sqlite3* db) {
    // The two coordinates count as a pair: if one is unusable, both come from the table.
    if (auto p = parsePlace(lat, lon)) return p;
    return airportLocation(code, db);
}

// The leading whole number of a text ("-3.5" is -3); 0 for none.
int intValue(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // The bound keeps the conversion to int within its range; beyond it the text counts as having
    // no number.
    if (!ok || !std::isfinite(v) || std::abs(v) > 1e6) return 0;
    return int(v);
}

// The offset is the one in force now, daylight saving included, cut to whole hours: +5:30 gives 5
// and -3:30 gives -3.
int zoneHours(const QString& code, sqlite3* db) {
    if (code.isEmpty()) return 0;
    AirportCodes lookup = db ? AirportCodes(db) : AirportCodes();
    if (!lookup.getAirportDetails(code)) return 0;
    const QTimeZone zone(lookup.timeZone().toUtf8());
    if (!zone.isValid()) return 0;
    return int(zone.offsetFromUtc(Clock::now()) / 60.0 / 60.0);
}

}  // namespace

std::optional<GeoLocation> airportLocation(const QString& code, sqlite3* db) {
    AirportCodes lookup = db ? AirportCodes(db) : AirportCodes();
    return airportLocation(code, lookup);
}

std::optional<GeoLocation> airportLocation(const QString& code, AirportCodes& lookup) {
    if (code.trimmed().isEmpty()) return std::nullopt;
    if (!lookup.getAirportDetails(code)) return std::nullopt;
    return parsePlace(lookup.latitude(), lookup.longitude());
}

std::optional<FlightEnds> flightEnds(const FlightObject& f, sqlite3* db) {
    const auto dep = endOf(f.Latitude, f.Longitude, f.AirportCode, db);
    // Without a departure place the arrival is not looked up.
    if (!dep) return std::nullopt;
    const auto arr = endOf(f.DLatitude, f.DLongitude, f.DAirportCode, db);
    if (!arr) return std::nullopt;
    return FlightEnds{*dep, *arr};
}

float flightPositionOf(FlightObject& flight) {
    const double percent = flight.getPercentComplete().toDouble();
    // Rounded to two decimals through text, the same in every locale.
    char buf[64];
    // 37 percent is written as "0.37" and read back as 0.37; an unknown, empty percentage became 0
    // above.
    const auto written =
        std::to_chars(buf, buf + sizeof buf, percent / 100.0, std::chars_format::fixed, 2);
    float position = 0;
    if (written.ec == std::errc()) std::from_chars(buf, written.ptr, position);
    return position;
}

bool getTimeStamp(const FlightObject& f, sqlite3* db) {
    // A single missing offset sends both airports to the table, so the two compared values come
    // from one source.
    if (!f.DepartureAirportTimeZoneOffset.trimmed().isEmpty() &&
        !f.ArrivalAirportTimeZoneOffset.trimmed().isEmpty())
        return getTimeStampFromOffsets(f);
    return routes::crossesDateLine(zoneHours(f.AirportCode, db), zoneHours(f.DAirportCode, db));
}

bool getTimeStampFromOffsets(const FlightObject& f) {
    return routes::crossesDateLine(intValue(f.DepartureAirportTimeZoneOffset),
                                   intValue(f.ArrivalAirportTimeZoneOffset));
}

}  // namespace jl

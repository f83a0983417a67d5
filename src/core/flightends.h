#pragma once
#include <sqlite3.h>
#include <QString>
#include <optional>

#include "core/flightobject.h"
#include "core/flightpathobject.h"

// What the map screens take from a flight before they draw it: its two airports'
// places, its position along the path and whether it crosses the date line.
namespace jl {

class AirportCodes;

// An airport's place from the reference table, by a lookup of its own (never a
// place an earlier lookup left behind); none for a code the table lacks or a
// row without a usable place. `db` nullptr reads the shared reference database.
std::optional<GeoLocation> airportLocation(const QString& code, sqlite3* db = nullptr);
// The same through a lookup kept for many (its statement stays prepared).
std::optional<GeoLocation> airportLocation(const QString& code, AirportCodes& lookup);

struct FlightEnds {
    GeoLocation departure, arrival;
};
// The flight's two airports: the places the answer gave, else the reference
// table's by code. None when either stays unknown: such a flight stays off the
// map (it still shows in lists and cards).
std::optional<FlightEnds> flightEnds(const FlightObject& flight, sqlite3* db = nullptr);

// The position as the screens make it: "%.2f" of the percent completed / 100,
// read back as a number; 0 when the flight's dates are missing.
float flightPositionOf(FlightObject& flight);

// The date-line test of a flight: the two offsets of the answer when both are
// there, otherwise each airport's zone offset now (whole hours towards zero), an
// unknown airport counting as 0.
bool getTimeStamp(const FlightObject& flight, sqlite3* db = nullptr);
// The same from the two offsets alone, a missing one counting as 0 (the detail
// screens' form).
bool getTimeStampFromOffsets(const FlightObject& flight);

}  // namespace jl

#pragma once
#include <QString>

namespace jl {

class AirportCodes;
class FlightObject;

// Completes a flight's airport fields from the reference table of airports.
//
// The service's own values win: a field is written only while it is empty (absent
// or an empty text) and only with a non-empty reference value, so a code the
// reference table lacks, or a reference row with empty columns, never blanks what
// the answer carried. The flight record is shared by every screen that shows it.
//
// Departure end: City, CountryCode, Latitude, Longitude from AirportCode;
// arrival end: DCity, DCountryCode, DLatitude, DLongitude from DAirportCode.
// `lookup` is the cursor used for the reads (its current airport changes).
// Answers whether any field was written.
bool completeDepartureAirport(FlightObject& flight, AirportCodes& lookup);
bool completeArrivalAirport(FlightObject& flight, AirportCodes& lookup);
bool completeFlightAirports(FlightObject& flight, AirportCodes& lookup);

// Writes `value` into `field` when the field is empty and the value is not.
// Answers whether it wrote.
bool fillIfEmpty(QString& field, const QString& value);

}  // namespace jl

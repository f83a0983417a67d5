#pragma once
#include <QJsonObject>

#include "core/answerparsers.h"

namespace jl {

class AppDelegateState;
class FlightObject;
class AggregatedAirport;
class AirlineDetail;

// Records as JSON, every present text field under its own name: what
// jetlore-inspect prints and what the readers' golden files hold.
namespace recordjson {

// The flight's fields, its codeshares, and its derived values under "derived".
QJsonObject flight(FlightObject& f);
QJsonObject airport(const AggregatedAirport& a);
QJsonObject airline(const AirlineDetail& a);
// An assembled answer: "XMLResult" (whether anything readable came) and the
// three lists.
QJsonObject answer(bool recognised, const FlightList& flights, const AirportList& airports,
                   const AirlineList& airlines);

}  // namespace recordjson
}  // namespace jl

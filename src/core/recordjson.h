#pragma once
#include <QJsonObject>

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
// The answer assembled in the state: "XMLResult" and the three lists.
QJsonObject answer(AppDelegateState& state);

}  // namespace recordjson
}  // namespace jl

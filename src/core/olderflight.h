#pragma once
#include <QDate>
#include <QDateTime>

namespace jl {

class FlightObject;
class TripFlight;

// The older-flight rule, the one every screen goes by: a flight is an older one
// when it departed before yesterday, that is when its departure's day (as its
// airport's clock reads) lies before the day before `today`. A flight without a
// departure time is not older. Without `today`, today is the clock's (the device's
// calendar).
bool departedBeforeYesterday(const QDateTime& departure, const QDate& today);
bool isOlderFlight(const TripFlight& flight, const QDate& today);
bool isOlderFlight(const TripFlight& flight);
// A flight of an answer: its data is brought up to date first.
bool isOlderFlight(FlightObject& flight, const QDate& today);
bool isOlderFlight(FlightObject& flight);

}  // namespace jl

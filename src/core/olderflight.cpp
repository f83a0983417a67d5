/*
 * Both kinds of flight come down to one date comparison; the overloads without a day take it from
 * the clock.
 */
#include "core/olderflight.h"

#include "core/flightobject.h"
#include "core/tripmodel.h"
#include "platform/foundation/clock.h"

namespace jl {

bool departedBeforeYesterday(const QDateTime& departure, const QDate& today) {
    // With today 10 May, a departure on 8 May is older and one on 9 May is not.
    return departure.isValid() && departure.date() < today.addDays(-1);
}

bool isOlderFlight(const TripFlight& flight, const QDate& today) {
    return departedBeforeYesterday(flight.DepartureDate, today);
}

bool isOlderFlight(const TripFlight& flight) { return isOlderFlight(flight, Clock::now().date()); }

bool isOlderFlight(FlightObject& flight, const QDate& today) {
    flight.updateData();
    return departedBeforeYesterday(flight.depDate(), today);
}

bool isOlderFlight(FlightObject& flight) { return isOlderFlight(flight, Clock::now().date()); }

}  // namespace jl

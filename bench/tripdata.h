// Trips written into a user database for the benchmarks: local trips of flights
// on routes between 16 airports of two continents, one flight a day, some of them
// with the status answer a flight filed from a search keeps.
#pragma once
#include <QDate>
#include <memory>

#include "core/flightobject.h"
#include "core/servicevalues.h"
#include "core/tripmodel.h"
#include "core/tripstore.h"
#include "platform/sqlite/statement.h"

namespace bench {

struct TripAirport {
    const char* code;
    const char* city;
};
inline constexpr TripAirport kTripAirports[] = {
    {"JFK", "New York"},  {"LAX", "Los Angeles"}, {"ORD", "Chicago"},       {"ATL", "Atlanta"},
    {"DFW", "Dallas"},    {"DEN", "Denver"},      {"SFO", "San Francisco"}, {"SEA", "Seattle"},
    {"MIA", "Miami"},     {"BOS", "Boston"},      {"LHR", "London"},        {"CDG", "Paris"},
    {"FRA", "Frankfurt"}, {"AMS", "Amsterdam"},   {"MAD", "Madrid"},        {"FCO", "Rome"}};
inline constexpr int kTripAirportCount = int(sizeof kTripAirports / sizeof kTripAirports[0]);

// The status answer of a trip flight, as a search saves it with the flight.
inline std::shared_ptr<jl::FlightObject> answerFor(const jl::TripFlight& f) {
    auto a = std::make_shared<jl::FlightObject>();
    a->AirlineCode = f.AirlineCode;
    a->FlightNumber = f.FlightNumber;
    a->AirportCode = f.AirportCode;
    a->DAirportCode = f.DAirportCode;
    a->AirportName = QStringLiteral("Departure International Airport");
    a->DAirportName = QStringLiteral("Arrival International Airport");
    a->City = f.City;
    a->DCity = f.DCity;
    a->StatusCode = QStringLiteral("S");
    a->Status = QStringLiteral("Scheduled");
    a->PublishedDepartureDate = jl::service::formatServiceTime(f.DepartureDate);
    a->PublishedArrivalDate = jl::service::formatServiceTime(f.ArrivalDate);
    a->ScheduledGateDepartureDate = a->PublishedDepartureDate;
    a->ScheduledGateArrivalDate = a->PublishedArrivalDate;
    a->DepartureAirportTimeZoneOffset = QStringLiteral("-5");
    a->ArrivalAirportTimeZoneOffset = QStringLiteral("1");
    a->DepartureGate = QStringLiteral("31");
    a->ArrivalGate = QStringLiteral("A4");
    a->ScheduledAircraftType = QStringLiteral("B744");
    a->ActualAircraftType = QStringLiteral("B744");
    a->setTrackingId(f.trackingId);
    return a;
}

// Writes `trips` trips of `perTrip` flights, one a day from `firstDay` on, in one
// transaction; every `answerEvery`-th flight keeps a status answer (0: none).
inline void writeTrips(jl::TripStore& store, int trips, int perTrip, QDate firstDay,
                       int answerEvery = 0) {
    jl::sql::Transaction tx(store.userDatabase());
    for (int t = 0; t < trips; ++t) {
        auto trip = std::make_shared<jl::TripObject>();
        trip->tripName = QStringLiteral("Trip %1").arg(t + 1);
        trip->Status = jl::kTripStatusAdded;
        for (int i = 0; i < perTrip; ++i) {
            const int n = t * perTrip + i;
            const TripAirport& from = kTripAirports[n % kTripAirportCount];
            const TripAirport& to =
                kTripAirports[(n % kTripAirportCount + 1 + n % 3) % kTripAirportCount];
            auto f = std::make_shared<jl::TripFlight>();
            f->AirlineCode = QStringLiteral("AA");
            f->AirlineName = QStringLiteral("American Airlines");
            f->FlightNumber = QString::number(100 + n);
            f->AirportCode = QLatin1String(from.code);
            f->City = QLatin1String(from.city);
            f->DAirportCode = QLatin1String(to.code);
            f->DCity = QLatin1String(to.city);
            const QDate day = firstDay.addDays(n);
            f->DepartureDate = QDateTime(day, QTime(16, 0), Qt::UTC);
            f->ArrivalDate = QDateTime(day, QTime(21, 10), Qt::UTC);
            f->isDepartureTime = f->isArrivalTime = true;
            f->Status = jl::kTripStatusAdded;
            f->updateTrackingId();
            if (answerEvery > 0 && n % answerEvery == 0) f->qzobj = answerFor(*f);
            trip->tripFlights << f;
        }
        jl::TripStore::sortFlights(trip->tripFlights);
        trip->startdate = trip->tripFlights.first()->DepartureDate;
        store.SaveTrip(trip);
        for (const auto& f : trip->tripFlights) store.saveMyFlight(*f, trip);
    }
    tx.commit();
}

}  // namespace bench

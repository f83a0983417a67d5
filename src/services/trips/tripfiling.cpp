/*
 * Turns a found flight into a trip flight and files it in a new or an existing trip. The filing
 * functions check for refusals first, then change the objects in memory, then hand both rows to
 * storeTripAndFlight, which writes them in one transaction. The calendar event comes after the
 * commit, so a filing that is refused or not stored leaves no event behind. The flight passed to a
 * filing function must not be null.
 */
#include "tripfiling.h"

#include <QTimeZone>
#include <algorithm>

#include "core/codelookups.h"
#include "core/flightobject.h"
#include "core/servicevalues.h"
#include "core/tripstore.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/userdefaults.h"
#include "platform/sqlite/statement.h"
#include "services/trips/triphooks.h"

namespace jl::trips {

namespace {

// The whole-hour offset from UTC of an airport's zone now; 0 when unknown.
int zoneOffsetHours(const QString& code, sqlite3* staticdb) {
    if (code.isEmpty() || !staticdb) return 0;
    AirportCodes airport(staticdb);
    // The fallback 0 looks the same as a real UTC zone, so the caller cannot tell an unknown
    // airport from one at offset 0.
    if (!airport.getAirportDetails(code) || airport.timeZone().isEmpty()) return 0;
    const QTimeZone zone(airport.timeZone().toUtf8());
    if (!zone.isValid()) return 0;
    // Integer division cuts towards zero: 19800 seconds (5:30) gives 5 and -12600 (-3:30) gives
    // -3. The offset is the one in force now, not on the day of the flight, so daylight saving can
    // make the two differ.
    return zone.offsetFromUtc(Clock::now()) / 60 / 60;
}

}  // namespace

QString refusalKey(FileResult result) {
    switch (result) {
        case FileResult::Saved:
            return {};
        case FileResult::NoName:
            return QStringLiteral("Ptripname");
        case FileResult::NameTaken:
            return QStringLiteral("Trip already exists");
        case FileResult::NoTrip:
            return QStringLiteral("Pleaseselectatrip");
        case FileResult::Duplicate:
            return QStringLiteral("Alreadyaddedtrip");
        case FileResult::NotStored:
            return QStringLiteral("TripNotStored");
    }
    // Reached only by a value outside the enum; without a default case the compiler can warn when
    // a new result has no key.
    return {};
}

TripFlightPtr tripFlightFromFlight(const std::shared_ptr<FlightObject>& flight, sqlite3* staticdb,
                                   bool withAnswer) {
    if (!flight) return nullptr;
    FlightObject& f = *flight;
    f.updateData();
    auto tf = std::make_shared<TripFlight>();
    tf->FlightHistoryId = f.FlightHistoryId;
    tf->FlightNumber = f.FlightNumber;
    tf->DepartureDate = f.depDate();
    tf->ArrivalDate = f.arrDate();
    tf->AirlineCode = f.AirlineCode;
    tf->AirlineName = f.AirlineName;
    tf->AirportCode = f.AirportCode;
    tf->AirportName = f.AirportName;
    tf->City = f.City;
    tf->CountryCode = f.CountryCode;
    tf->DAirportCode = f.DAirportCode;
    tf->DAirportName = f.DAirportName;
    tf->DCity = f.DCity;
    tf->DCountryCode = f.DCountryCode;
    tf->ConfNumber = f.notes;
    // The trip flight shares the found flight instead of copying it, so later changes to that
    // object show through here as well.
    if (withAnswer) tf->qzobj = flight;

    int dep = 0, arr = 0;
    // Both offsets come from the same source. With a departure text of "-5" and an empty arrival
    // text, the "-5" is dropped too and both airports are looked up; without a reference table
    // both stay 0.
    if (f.DepartureAirportTimeZoneOffset.isEmpty() || f.ArrivalAirportTimeZoneOffset.isEmpty()) {
        dep = zoneOffsetHours(f.AirportCode, staticdb);
        arr = zoneOffsetHours(f.DAirportCode, staticdb);
    } else {
        dep = int(service::intValue(f.DepartureAirportTimeZoneOffset));
        arr = int(service::intValue(f.ArrivalAirportTimeZoneOffset));
    }
    tf->isTimeStamp = TripStore::isTimeStampFor(dep, arr);
    tf->Status = kTripStatusAdded;
    tf->updateTrackingId();
    return tf;
}

// Fills in missing tracking ids on the trip's flights too: the trip is const, but its flights are
// shared objects and change in memory. Nothing is written to the store.
bool isDuplicateIn(TripFlight& candidate, const TripObject& trip) {
    using service::sameId;
    if (candidate.trackingId.isEmpty()) candidate.updateTrackingId();
    for (const auto& stored : trip.tripFlights) {
        if (!stored) continue;
        if (stored->trackingId.isEmpty()) stored->updateTrackingId();
        if (sameId(stored->FlightHistoryId, candidate.FlightHistoryId) ||
            sameId(stored->trackingId, candidate.trackingId))
            return true;
        // Catches the same flight when neither id matches. The departure must be the same instant,
        // so the same flight number on the next day is no duplicate.
        if (stored->FlightNumber == candidate.FlightNumber &&
            stored->AirlineCode == candidate.AirlineCode &&
            stored->DepartureDate == candidate.DepartureDate &&
            stored->AirportCode == candidate.AirportCode &&
            stored->DAirportCode == candidate.DAirportCode)
            return true;
    }
    return false;
}

bool isNameTaken(const QString& name, const QList<TripPtr>& trips) {
    // The comparison is case-sensitive and trims nothing: "Rome" and "rome" count as two names.
    return std::any_of(trips.begin(), trips.end(),
                       [&](const TripPtr& t) { return t && t->tripName == name; });
}

int statusAfterAddingFlight(int status, bool rowChanged) {
    // A trip still waiting as added must not turn into a changed one. For a trip in step (0), a
    // moved start day gives changed, while an unmoved one leaves 0 and only the flight's own
    // status marks something to send.
    if (status == kTripStatusAdded || status == kTripStatusChanged) return status;
    return rowChanged ? kTripStatusChanged : status;
}

bool addFlightSorted(TripObject& trip, const TripFlightPtr& flight) {
    const QDateTime before = trip.startdate;
    trip.tripFlights << flight;
    TripStore::sortFlights(trip.tripFlights);
    // The list holds at least the flight just appended, so first() is valid. For a trip starting
    // 10 May 14:00, a flight on 10 May 08:00 moves the start but answers false; one on 9 May
    // answers true.
    trip.startdate = trip.tripFlights.first()->DepartureDate;
    // The trip's row keeps the start as a day.
    return trip.startdate.date() != before.date() || trip.startdate.isValid() != before.isValid();
}

bool storeTripAndFlight(TripStore& store, TripObject& trip, TripFlight& flight) {
    // Remembered because a rollback restores the database but not these objects; without putting
    // them back, the ids would name rows that do not exist.
    const qint64 tripId = trip.tripid, rowId = flight.rowId;
    sql::Transaction tx(store.userDatabase());
    // The trip goes first, so that a new trip has its id when the flight's row is written in it. A
    // failure at one step skips the rest, the commit included.
    if (store.SaveTrip(&trip) && store.saveMyFlight(flight, &trip) && tx.commit()) return true;
    tx.rollback();
    trip.tripid = tripId;
    flight.rowId = rowId;
    return false;
}

FileResult fileIntoNewTrip(TripStore& store, const QString& name, const TripFlightPtr& flight,
                           TripPtr* made) {
    if (name.isEmpty()) return FileResult::NoName;
    // Both name checks come before anything is created or changed, so a refusal leaves the flight
    // as it was.
    if (isNameTaken(name, store.tripList())) return FileResult::NameTaken;
    auto trip = std::make_shared<TripObject>();
    trip->tripName = name;
    if (flight->trackingId.isEmpty()) flight->updateTrackingId();
    trip->tripFlights = {flight};
    trip->startdate = flight->DepartureDate;
    trip->Status = kTripStatusAdded;
    flight->Status = kTripStatusAdded;
    // On failure the new trip is simply dropped and `made` stays untouched.
    if (!storeTripAndFlight(store, *trip, *flight)) return FileResult::NotStored;
    // The event once the flight has its row: its uid is made from the row.
    flight->CalenadrIdentifier = CalendarExport::shared().addToCalendar(*flight);
    if (made) *made = trip;
    return FileResult::Saved;
}

FileResult fileIntoExistingTrip(TripStore& store, const TripPtr& trip,
                                const TripFlightPtr& flight) {
    if (!trip) return FileResult::NoTrip;
    if (flight->trackingId.isEmpty()) flight->updateTrackingId();
    // Checked before the flight joins the list; afterwards it would match itself.
    if (isDuplicateIn(*flight, *trip)) return FileResult::Duplicate;
    // The trip is changed in place and may be on show, so its flights, start and status are kept
    // for the failure path. The flight's own Status and PlenkoTripId are not put back.
    const TripFlightList flightsBefore = trip->tripFlights;
    const QDateTime startBefore = trip->startdate;
    const int statusBefore = trip->Status;
    const bool rowChanged = addFlightSorted(*trip, flight);
    trip->Status = statusAfterAddingFlight(trip->Status, rowChanged);
    if (!trip->plenkoid.isEmpty()) flight->PlenkoTripId = trip->plenkoid;
    flight->Status = kTripStatusAdded;
    if (!storeTripAndFlight(store, *trip, *flight)) {
        trip->tripFlights = flightsBefore;
        trip->startdate = startBefore;
        trip->Status = statusBefore;
        return FileResult::NotStored;
    }
    flight->CalenadrIdentifier = CalendarExport::shared().addToCalendar(*flight);
    return FileResult::Saved;
}

}  // namespace jl::trips

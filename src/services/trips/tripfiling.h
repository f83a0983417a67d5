#pragma once
#include <sqlite3.h>
#include <QList>
#include <QString>
#include <memory>

#include "core/tripmodel.h"

namespace jl {
class TripStore;
}

// Filing a flight into a trip: the steps every screen that files a flight shares
// (the add-to-trip panels, the trip flight editor), without their views.
namespace jl::trips {

using TripPtr = std::shared_ptr<TripObject>;
using TripFlightPtr = std::shared_ptr<TripFlight>;

// Why a filing was refused; Saved when it was not. NotStored: the rows could not
// be written (the disk full, say), and nothing was.
enum class FileResult { Saved, NoName, NameTaken, NoTrip, Duplicate, NotStored };

// The string-table key of a refusal's alert (empty for Saved).
QString refusalKey(FileResult result);

// The trip flight of a found flight: its ids, dates, airline, airports, the
// flight's notes as the confirmation note, the answer itself (withAnswer) and the
// date-line flag; Status 1 (added). The offsets come from the flight's offset
// texts; when either is missing and `staticdb` is given, both come from the
// airports' time zones in the reference table.
TripFlightPtr tripFlightFromFlight(const std::shared_ptr<FlightObject>& flight, sqlite3* staticdb,
                                   bool withAnswer = true);

// Whether `candidate` is already in `trip`: the same flight-history id, or the
// same tracking id, or the same number, airline, departure instant and airports.
// Flights without a tracking id get one first.
bool isDuplicateIn(TripFlight& candidate, const TripObject& trip);

// Whether any trip of `trips` (imported ones included) is called exactly `name`.
bool isNameTaken(const QString& name, const QList<TripPtr>& trips);

// The status of a trip that was in step, or already waiting to be sent, after a
// flight was added to it: a pending 1 or 2 stays, a trip in step becomes changed
// only when its own row (name, start date) changed.
int statusAfterAddingFlight(int status, bool rowChanged);

// Appends the flight, keeps the flights by departure and sets the trip's start
// date from the first. Answers whether the start day (what the trip's row
// keeps) changed.
bool addFlightSorted(TripObject& trip, const TripFlightPtr& flight);

// Writes the trip's row and the flight's row in it as one transaction: both are
// stored, or (false) neither is, and the ids the failed write gave them in
// memory are taken back.
bool storeTripAndFlight(TripStore& store, TripObject& trip, TripFlight& flight);

// Files `flight` (Status 1) into a new trip called `name` (Status 1): refuses an
// empty name or one that any trip of the store's trip list carries. The calendar
// event is made and both rows are written; the trip list is not rebuilt (the
// trips service marks the change and starts the sync pass after it). `made` receives the new trip.
FileResult fileIntoNewTrip(TripStore& store, const QString& name, const TripFlightPtr& flight,
                           TripPtr* made = nullptr);

// Files `flight` into `trip` unless it is already there (then nothing is
// written). The flight takes the trip's service id when it has one. A filing
// whose rows could not be written leaves `trip` as it was.
FileResult fileIntoExistingTrip(TripStore& store, const TripPtr& trip, const TripFlightPtr& flight);

}  // namespace jl::trips

/*
 * Merges the archive class sets that the record classes publish into one, with RecentAirports
 * added by type; a new record class has to be added here before readers using this set can accept
 * it.
 */
#include "core/recordclasses.h"

#include "core/answerrecords.h"
#include "core/flightobject.h"
#include "core/flightpathobject.h"
#include "core/historyobj.h"
#include "core/recents.h"
#include "core/tripitrecords.h"
#include "core/tripmodel.h"

namespace jl {

ArchiveClassSet allRecordClasses() {
    return ArchiveClassSet()
        .add(HistoryObj::archiveClasses())
        .add(FlightObject::archiveClasses())
        .add(AggregatedAirport::archiveClasses())
        .add(AirlineDetail::archiveClasses())
        .add(TripObject::archiveClasses())
        .add(TripFlight::archiveClasses())
        .add(FlightPathObject::archiveClasses())
        .add(tripItRecordClasses())
        .add<RecentAirports>();
}

}  // namespace jl

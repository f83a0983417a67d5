/*
 * Default behaviour of the two neighbour classes: the alert switches are read from the user
 * defaults, and the trip-table calls go to the trip store once one is set.
 */
#include "neighbours.h"

#include "core/tripstore.h"
#include "platform/foundation/userdefaults.h"

namespace jl {

bool DetailsNeighbour::isAllOFF() {
    UserDefaults& d = UserDefaults::standard();
    for (const char* key : {"StausChange", "TimeChange", "TermChange"}) {
        const QString k = QString::fromLatin1(key);
        // One key that is absent or "true" settles the answer, so the rest are not read.
        if (!d.hasKey(k) || d.stringForKey(k) == QLatin1String("true")) return false;
    }
    return true;
}

void TripsNeighbour::migrationv55() {
    if (tripStore_) tripStore_->migrationv55();
}
bool TripsNeighbour::updateTripMigration() {
    return tripStore_ ? tripStore_->updateTripMigration() : true;
}
void TripsNeighbour::tripsTableMigration() {
    if (tripStore_) tripStore_->tripsTableMigration();
}
void TripsNeighbour::populateTripList() {
    // A current list is left as it is, so repeated calls cost no rebuild.
    if (tripStore_ && !tripStore_->isListCurrent()) tripStore_->populateTripList();
}

void TripsNeighbour::prepareTripList() {
    if (tripStore_ && !tripStore_->isListCurrent()) tripStore_->prepareTripList();
}
void TripsNeighbour::deleteSegmentFlights(qint64 rowId) {
    if (tripStore_) tripStore_->deleteSegmentFlights(rowId);
}

}  // namespace jl

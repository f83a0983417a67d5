/*
 * Answers the alert question from the user defaults and passes the trip-table calls to the
 * application delegate's trip store, looked up at each call.
 */
#include "neighbourservices.h"

#include "core/appstate.h"
#include "core/tripstore.h"
#include "platform/foundation/userdefaults.h"

namespace jl {

bool DetailServices::isAllOFF() {
    UserDefaults& d = UserDefaults::standard();
    for (const char* key : {"StausChange", "TimeChange", "TermChange"}) {
        const QString k = QString::fromLatin1(key);
        // The comparison is exact: "TRUE" counts as off, a missing key as on.
        if (!d.hasKey(k) || d.stringForKey(k) == QLatin1String("true")) return false;
    }
    return true;
}

void TripServices::migrationv55() { appDelegate().tripStore().migrationv55(); }
bool TripServices::updateTripMigration() { return appDelegate().tripStore().updateTripMigration(); }
void TripServices::tripsTableMigration() { appDelegate().tripStore().tripsTableMigration(); }
// Goes to the store without asking isListCurrent() here, unlike
// TripsNeighbour::populateTripList().
void TripServices::populateTripList() { appDelegate().tripStore().populateTripList(); }
void TripServices::deleteSegmentFlights(qint64 rowId) {
    appDelegate().tripStore().deleteSegmentFlights(rowId);
}

}  // namespace jl

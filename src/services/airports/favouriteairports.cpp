/*
 * Forwards each favourite-airport call to the RecentLists given at construction and keeps no list
 * of its own, so that object must outlive this one.
 */
#include "services/airports/favouriteairports.h"

#include "core/recents.h"

namespace jl {

bool FavouriteAirports::checkFavsAirport(const QString& code) {
    return lists_.checkFavsAirport(code);
}

void FavouriteAirports::saveFavesAirport(const RecentAirports& airport, qint64 roworder) {
    lists_.saveFavesAirport(airport, roworder);
}

void FavouriteAirports::deleteFavsAirPort(const QString& code) { lists_.deleteFavsAirPort(code); }

int FavouriteAirports::favouriteCount() const { return int(lists_.favsAirports().size()); }

}  // namespace jl

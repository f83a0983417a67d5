#include "services/airports/favouriteairports.h"

#include "core/appstate.h"
#include "core/localstore.h"
#include "core/recents.h"

namespace jl {

LocalStore* FavouriteAirports::store() const { return store_ ? store_ : LocalStore::shared(); }

bool FavouriteAirports::checkFavsAirport(const QString& code) {
    LocalStore* s = store();
    return s && RecentLists(*s).checkFavsAirport(code);
}

void FavouriteAirports::saveFavesAirport(const RecentAirports& airport, qint64 roworder) {
    if (LocalStore* s = store()) RecentLists(*s).saveFavesAirport(airport, roworder);
}

void FavouriteAirports::deleteFavsAirPort(const QString& code) {
    if (LocalStore* s = store()) RecentLists(*s).deleteFavsAirPort(code);
}

int FavouriteAirports::favouriteCount() const { return int(appDelegate().favsAirports.size()); }

}  // namespace jl

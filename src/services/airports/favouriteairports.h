#pragma once
#include <QString>

namespace jl {

class RecentAirports;
class RecentLists;

// The user's favourite airports as the airport screen's star uses them: whether
// a code is a favourite, saving one at a row order, removing one. Kept in the
// user database by the application's recent and favourite lists.
class FavouriteAirports {
public:
    explicit FavouriteAirports(RecentLists& lists) : lists_(lists) {}
    virtual ~FavouriteAirports() = default;
    virtual bool checkFavsAirport(const QString& code);
    virtual void saveFavesAirport(const RecentAirports& airport, qint64 roworder);
    virtual void deleteFavsAirPort(const QString& code);
    // How many favourites the application loaded at its start.
    virtual int favouriteCount() const;

private:
    RecentLists& lists_;
};

}  // namespace jl

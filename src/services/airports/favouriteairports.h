#pragma once
#include <QString>

namespace jl {

class LocalStore;
class RecentAirports;

// The user's favourite airports as the airport screen's star uses them: whether
// a code is a favourite, saving one at a row order, removing one. Kept in the
// user database (the shared store unless another is given).
class FavouriteAirports {
public:
    explicit FavouriteAirports(LocalStore* store = nullptr) : store_(store) {}
    virtual ~FavouriteAirports() = default;
    virtual bool checkFavsAirport(const QString& code);
    virtual void saveFavesAirport(const RecentAirports& airport, qint64 roworder);
    virtual void deleteFavsAirPort(const QString& code);
    // How many favourites the application loaded at its start.
    virtual int favouriteCount() const;

private:
    LocalStore* store() const;
    LocalStore* store_;
};

}  // namespace jl

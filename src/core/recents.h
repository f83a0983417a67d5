#pragma once
#include <QList>
#include <QString>
#include <atomic>
#include <memory>

#include "platform/foundation/keyedarchive.h"

namespace jl {

class LocalStore;

// An airport of the recent list or of the favourites. Every field may be null.
// Country holds the country name in the recent list and the country code in
// the favourites.
class RecentAirports : public Archivable {
public:
    static constexpr const char* kClassName = "RecentAirports";

    QString AirportCode, AirportName, City, Country, latitude, longitude, icaoCode, postalCode,
        StateCode, FAACode;

    QString archiveClassName() const override { return QString::fromLatin1(kClassName); }
    void encodeWithCoder(KeyedEncoder& coder) const override;
    static std::shared_ptr<RecentAirports> fromCoder(KeyedDecoder& coder);

    // The keyed archive of one record, and back (null when the bytes are not one).
    QByteArray archived() const;
    static std::shared_ptr<RecentAirports> unarchived(const QByteArray& bytes,
                                                      QString* error = nullptr);

    bool operator==(const RecentAirports& o) const;
};

// An airline of the recent list.
struct RecentAirlines {
    QString AirlineCode, AirlineName;
};

// The recent airports and airlines and the favourite airports, kept in the user
// database. The recent lists are rebuilt lazily after a change; the favourites
// are read once at start. Recent-list writers and builders take the busy flag;
// the deletions and the favourites do not. The running application has one
// instance, the shell's, handed to the screens through their services: the
// lists here are the only copy in memory.
class RecentLists {
public:
    static constexpr int kListLimit = 30;

    explicit RecentLists(LocalStore& store);

    // Record that an airport / airline was used: a new row, or a newer time of use
    // for a code that is already there (its stored texts stay).
    void saveRecentAirport(const QString& name, const QString& code, const QString& city,
                           const QString& country);
    void saveRecentAirline(const QString& name, const QString& code);
    // Rebuild the lists, newest first, at most kListLimit, when the table changed.
    void loadRecentAirports();
    void loadRecentAirlines();
    // Remove the rows of a code (the callers remove the entry from the list).
    void deleteRecentAirPort(const QString& code);
    void deleteRecentAirlines(const QString& code);

    void saveFavesAirport(const RecentAirports& airport, qint64 roworder);
    void loadFavsAirport();
    bool checkFavsAirport(const QString& code);
    void deleteFavsAirPort(const QString& code);

    QList<RecentAirports>& recentAirports() { return recentAirports_; }
    QList<RecentAirlines>& recentAirlines() { return recentAirlines_; }
    const QList<RecentAirports>& favsAirports() const { return favsAirports_; }
    bool modifiedRecentAirports() const { return modifiedRecentAirports_; }
    bool modifiedRecentAirlines() const { return modifiedRecentAirlines_; }
    void setModifiedRecentAirports(bool v) { modifiedRecentAirports_ = v; }
    void setModifiedRecentAirlines(bool v) { modifiedRecentAirlines_ = v; }

private:
    LocalStore& store_;
    QList<RecentAirports> recentAirports_;
    QList<RecentAirlines> recentAirlines_;
    QList<RecentAirports> favsAirports_;
    // Set by a save and cleared by the rebuild, each while holding the busy flag.
    std::atomic<bool> modifiedRecentAirports_{true};
    std::atomic<bool> modifiedRecentAirlines_{true};
};

}  // namespace jl

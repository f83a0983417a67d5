#pragma once
#include <QString>
#include <QtGlobal>

namespace jl {

class AppDelegateState;

// The answers of recent status queries, kept in the user database's `history`
// table and keyed by the query text without its login parameters (cacheKey). A
// query repeated within 180 seconds, or a far-future by-flight query at any age,
// is answered from the table; rows older than five days are purged; at start-up
// the newest row restores the last query and its answer.
//
// The cache works on the application's shared state (the current query, its kind,
// the answer lists) and takes the user database's busy flag once for each of its
// operations; none of them calls another while it holds the flag.
class HistoryCache {
public:
    static constexpr double kFreshSeconds = 180.0;
    static constexpr qint64 kPurgeSeconds = 432000;  // five days
    static constexpr double kTabletAnnounceDelay = 0.1;

    explicit HistoryCache(AppDelegateState& state) : state_(state) {}
    HistoryCache(const HistoryCache&) = delete;
    HistoryCache& operator=(const HistoryCache&) = delete;

    // The lookup for the state's requestedURL. A hit puts the answer in place, sets
    // XMLResult "YES" and parsingState Ready, purges and answers true. A miss (no row, a row
    // too old, the bypass mark set, a row whose answer does not decode) answers
    // false; a row whose answer does not decode is deleted, so that it is fetched.
    bool lookup();
    // Stores the state's current answer under its requestedURL (updates the newest
    // row for that key in place), then purges: one hold of the busy flag.
    void save();
    // Deletes the rows saved more than five days ago.
    void purge();
    // Start-up: the newest row's query kind, query and answer.
    void restoreNewest();

    // The key of a query text: the text without its login parameters.
    static QString key(const QString& url);

private:
    // A hit's answer is in place: sort it (unless done), mark it ready, announce it.
    bool announceHit(bool sort = true);
    AppDelegateState& state_;
};

}  // namespace jl

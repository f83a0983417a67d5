#pragma once
#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>
#include <vector>

#include "core/answerparsers.h"
#include "core/historyobj.h"
#include "services/status/answermemo.h"

namespace jl {

class AppDelegateState;
struct StatusReply;
struct StatusRequest;

// The answers of recent status queries, kept in the user database's `history`
// table and keyed by the query text without its login parameters (cacheKey). A
// query repeated within 180 seconds, or a far-future by-flight query at any age,
// is answered from the table; rows older than five days are purged; at start-up
// the newest row restores the last query and its answer.
//
// The status service owns it, with the memory of the answers already read in this
// run (AnswerMemo), which it forgets whenever the user database is opened or
// closed. Each operation takes the user database's busy flag once; none of them
// calls another while it holds the flag.
class HistoryCache {
public:
    static constexpr double kFreshSeconds = 180.0;
    static constexpr qint64 kPurgeSeconds = 432000;  // five days

    // One stored answer.
    struct Stored {
        FlightList flights;
        AirportList airports;
        AirlineList airlines;
        QDateTime savedAt;  // of a lookup's hit
    };
    struct Lookup {
        // A fresh row's answer, its flights sorted for the request.
        std::optional<Stored> hit;
        // No row for the query, or one whose answer does not decode (and was
        // deleted, so that it is fetched): the previous answer is dropped at once.
        bool noStoredAnswer = false;
        // Answers the memory of answers let go during the lookup: the caller frees
        // them (after it has delivered the hit).
        std::vector<AnswerMemo::Answer> letGo;
    };
    // The newest row: its query's kind and record and its answer.
    struct Newest {
        int kind = 0;
        std::shared_ptr<HistoryObj> history;
        Stored answer;
    };

    // `state`: the database handles (without a store every lookup misses and
    // nothing is saved).
    HistoryCache(AppDelegateState& state, AnswerMemo& memo) : state_(state), memo_(memo) {}
    HistoryCache(const HistoryCache&) = delete;
    HistoryCache& operator=(const HistoryCache&) = delete;

    // The lookup for a request. A hit purges. A miss: no row, a row too old,
    // `bypass` set, a row whose answer does not decode (deleted).
    Lookup lookup(const StatusRequest& request, bool bypass);
    // Stores a reply's answer under its request's url (updates the newest row for
    // that key in place), then purges: one hold of the busy flag. Returns the
    // answers the memory let go as it took this one, for the caller to free (after
    // it has delivered the reply).
    [[nodiscard]] std::vector<AnswerMemo::Answer> save(const StatusReply& reply);
    // Deletes the rows saved more than five days ago.
    void purge();
    // Start-up: the newest row, if any.
    std::optional<Newest> newest();

    // The key of a query text: the text without its login parameters.
    static QString key(const QString& url);

    // The memory of answers read, emptied when the database was opened or closed
    // since it was last used.
    AnswerMemo& memo();

private:
    AppDelegateState& state_;
    AnswerMemo& memo_;
    quint64 memoGeneration_ = 0;
};

}  // namespace jl

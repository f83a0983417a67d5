#pragma once
#include <QList>
#include <QString>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "core/answerparsers.h"

namespace jl {

// Answers of the history cache already read in this run, kept in memory so that
// asking again for a fresh answer does not decode its archives again.
//
// The history table stays the authority: the cache looks its row up and applies
// its freshness rule as always, and only then asks the memo for the answer of that
// very row (its cache key, primary key and time stamp). A row that was rewritten,
// purged or never read in this run is not in the memo. Each answer's flights are
// held as copies and handed out as new copies, so no screen ever sees another's
// changes; its airports and airlines, and the codeshares of its flights, cannot be
// changed (const records), so the memo and every answer it hands out share them.
// The user database's store owns the memo; it forgets everything when the
// database is closed or opened again. Main thread only.
class AnswerMemo {
public:
    using Flights = FlightList;
    using Airports = AirportList;
    using Airlines = AirlineList;

    struct Answer {
        Flights flights;
        Airports airports;
        Airlines airlines;
    };
    // Identity of one stored answer: the history row's cache key, primary key and
    // time stamp (seconds).
    struct Row {
        QString key;
        qint64 pk = -1;
        double savedAt = 0;
        bool operator==(const Row&) const = default;
    };

    // How many answers are kept, and how many bytes they may take at most (as
    // estimated by bytesOf); the one used least recently goes first. An answer
    // larger than the whole budget is not kept.
    static constexpr int kCapacity = 8;
    static constexpr qint64 kMaxBytes = 32 * 1024 * 1024;

    explicit AnswerMemo(qint64 maxBytes = kMaxBytes) : maxBytes_(maxBytes) {}

    // Keeps copies of an answer as stored in that row (replacing any answer held
    // for the same key). Answers the answers it let go (replaced or the least
    // recently used), for the caller to free when it suits it.
    std::vector<Answer> remember(const Row& row, const Flights& flights, const Airports& airports,
                                 const Airlines& airlines);
    // Copies of the answer of that row, when the memo holds it; it becomes the
    // most recently used.
    std::optional<Answer> recall(const Row& row);
    void clear() {
        held_.clear();
        bytes_ = 0;
    }
    int size() const { return int(held_.size()); }
    qint64 bytes() const { return bytes_; }
    // An estimate of the memory an answer's records take.
    static qint64 bytesOf(const Answer& answer);

    // Copies of the flights (FlightObject::copy: records of their own); the
    // airports and airlines are shared, not copied (nothing changes them).
    static Flights copies(const Flights& flights);

private:
    struct Held {
        Row row;
        Answer answer;
        qint64 bytes = 0;
    };
    std::deque<Held> held_;  // least recently used first
    qint64 maxBytes_;
    qint64 bytes_ = 0;
};

}  // namespace jl

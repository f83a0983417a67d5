#pragma once
#include <sqlite3.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "core/answerrecords.h"
#include "core/flightobject.h"

namespace jl {

using FlightList = QList<std::shared_ptr<FlightObject>>;
using AirportList = QList<std::shared_ptr<const AggregatedAirport>>;
using AirlineList = QList<std::shared_ptr<const AirlineDetail>>;

// What an answer reader made of one answer's bytes: its records in document order,
// and how the reading went. The records are new and nobody else's.
struct StatusAnswer {
    // The reader saw the document begin (an empty answer never begins).
    bool started = false;
    // The document's root was the answer's own (the query's XMLResult "YES").
    bool recognised = false;
    // The answer broke off or was not well-formed: the records are what came before.
    bool broken = false;
    FlightList flights;
    AirportList airports;
    AirlineList airlines;
    // For each airport, how many flights came before it in the document: an
    // airport completes those flights only.
    std::vector<qsizetype> flightsBeforeAirport;
};

// A service date-time ("2011-06-15T10:30:00.000") as the records keep it
// ("2011-06-15 10:30:00"): every "T" becomes a blank and everything from the first
// "." on is dropped. An absent value stays absent.
QString updateDate(const QString& serviceTime);

// Reads a flight-history answer (FlightHistoryGetRecordsResponse). A large one is
// read in parts side by side, a few for each CPU there is to read them.
StatusAnswer readFlightHistory(const QByteArray& answer);
// The same in up to `parts` parts (readFlightHistoryInParts), or whole where it
// does not divide so or `parts` is 1.
StatusAnswer readFlightHistory(const QByteArray& answer, int parts);
// The answer read in up to `parts` parts beginning at flights' start tags, taken in
// turn by `threads` threads (0: as many as there are CPUs), the calling thread among
// them: the same records as one reading. Absent when it does not divide so (fewer
// than two parts, a flight's start tag met inside a comment, a section or another
// element, or bytes that do not read without error): it is then to be read whole,
// which reports what went wrong.
std::optional<StatusAnswer> readFlightHistoryInParts(const QByteArray& answer, int parts,
                                                     int threads = 0);
// Reads a schedule-verify answer (EMSFlightMonitorVerifyResponse). Its airports
// are completed from the reference airport table `staticdatabase` (none: no
// completion, as for an airport the table does not know).
StatusAnswer readScheduleVerify(const QByteArray& answer, sqlite3* staticdatabase);

}  // namespace jl

#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

#include "core/answerrecords.h"
#include "core/flightobject.h"

namespace jl {

class AppDelegateState;

using FlightList = QList<std::shared_ptr<FlightObject>>;
using AirportList = QList<std::shared_ptr<AggregatedAirport>>;
using AirlineList = QList<std::shared_ptr<AirlineDetail>>;

// The values of AppDelegateState::parsingState.
struct ParsingState {
    enum : int {
        Idle = 0,     // idle and armed: a screen may send a query
        Started = 1,  // the cache lookup or the fetch runs
        Reading = 2,  // the parser has begun to read the answer document
        Ready = 3,    // the answer is ready (also a failed or empty one)
    };
};

// The dispatch of one status query: the history cache, else the fetch and one of
// the two answer parsers; the records the parser hands over are collected, the
// flights completed with their airports' places, the answer sorted, cached and
// announced with updateJetloreNotification.
//
// It works on the application's shared state and is reached through that state's
// methods (pareseXML, the parser callbacks). The parser reports to the state, so
// that whoever derives from the state sees every callback; the state hands each
// one on to this object.
class QueryDispatch {
public:
    explicit QueryDispatch(AppDelegateState& state) : state_(state) {}
    QueryDispatch(const QueryDispatch&) = delete;
    QueryDispatch& operator=(const QueryDispatch&) = delete;

    // Runs one query for `url` (the state's pareseXML): only from ParsingState::Idle;
    // any other state records the URL and does nothing else.
    void run(const QString& url);
    // Runs the chosen parser over an answer at hand instead of fetching (tools).
    void runOnAnswer(const QByteArray& answer);
    // How many queries have run (a cache hit counts).
    quint64 queriesRun() const { return queriesRun_; }

    // ---- the parser's callbacks
    void startedParsing();
    void setXMLResult(const QString& result);
    void addToFlightObjectList(std::shared_ptr<FlightObject> flight);
    void addAirportObject(std::shared_ptr<AggregatedAirport> airport);
    void addAirlineObject(std::shared_ptr<AirlineDetail> airline);
    void answerIncomplete();
    void doneParsingJetlore();

    // Empties the collecting lists (every fetch starts empty).
    void resetCollected();

    // ---- sorts: <0, 0 or >0
    static int deptDateSort(FlightObject& a, FlightObject& b);
    static int arrDateSort(FlightObject& a, FlightObject& b);
    static int airlineNameSort(const AirlineDetail& a, const AirlineDetail& b);
    // Flights as the current query wants them: by arrival for an airport's
    // arrivals, else by departure. Flights without a readable time go last.
    void sortFlights(FlightList& flights) const;
    static void sortAirlines(AirlineList& airlines);

private:
    void runParser(const QByteArray* answer);

    AppDelegateState& state_;
    FlightList collectedFlights_;
    AirportList collectedAirports_;
    AirlineList collectedAirlines_;
    bool doneForQuery_ = false;
    bool incomplete_ = false;
    quint64 queriesRun_ = 0;
};

}  // namespace jl

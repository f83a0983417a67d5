#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/answerparsers.h"
#include "core/answerrecords.h"
#include "core/flightobject.h"
#include "core/historyobj.h"

namespace jl {

class AppDelegateState;
class StatusQueryClient;

// The values of QueryState::parsingState.
struct ParsingState {
    enum : int {
        Idle = 0,     // idle and armed: a screen may send a query
        Started = 1,  // the cache lookup or the fetch runs
        Reading = 2,  // the parser has begun to read the answer document
        Ready = 3,    // the answer is ready (also a failed or empty one)
    };
};

// The current status query and its answer: what the search forms and pickers
// edit, what the dispatch and the history cache write, what the screens that show
// an answer read. The dispatch owns the one instance; the application's shared
// state hands each value on under its own name.
struct QueryState {
    // The current query; its fields are edited in place by the forms and pickers.
    std::shared_ptr<HistoryObj> history = std::make_shared<HistoryObj>();
    int StatusQuery = 0;  // 0 by flight, 1 by route, 2 by airport
    bool isAboveTheeDays = false;
    // A ParsingState value: Idle (armed), Started, Reading, Ready.
    int parsingState = ParsingState::Idle;
    QString XMLResult;
    // The query text of the running or last query, logins included: it stays in
    // memory only (the history table keys on the text without them).
    QString requestedURL;
    // The answer lists keep their identity while a query replaces their contents.
    std::shared_ptr<FlightList> JetloreObjects = std::make_shared<FlightList>();
    std::shared_ptr<AirportList> AggregatedAirportObjects = std::make_shared<AirportList>();
    std::shared_ptr<AirlineList> AirlineDetailObjects = std::make_shared<AirlineList>();
    // When the current answer left the service: now for a fetched answer, the
    // stored time for one served from the history cache.
    QDateTime answerFetchedAt;
    // The next lookup ignores a fresh row (push navigation sets it).
    bool updateWithOutCache = false;
};

// The first airport of an answer with that code; none for an empty code.
std::shared_ptr<AggregatedAirport> answerAirport(const AirportList& airports, const QString& code);

// The dispatch of one status query: the history cache, else the fetch and one of
// the two answer readers; the flights of the answer read are completed with their
// airports' places, the answer sorted, cached and announced with
// updateJetloreNotification.
//
// It works on the application's shared state and is reached through that state's
// methods (pareseXML).
class QueryDispatch {
public:
    explicit QueryDispatch(AppDelegateState& state) : state_(state) {}
    QueryDispatch(const QueryDispatch&) = delete;
    QueryDispatch& operator=(const QueryDispatch&) = delete;

    // Runs one query for `url` (the state's pareseXML): only from ParsingState::Idle;
    // any other state records the URL and does nothing else.
    void run(const QString& url);
    // Whether a fetch of run() is on its way (the window keeps running meanwhile).
    bool isFetching() const { return fetching_; }
    // Runs the chosen reader over an answer at hand instead of fetching (tools):
    // the answer's flights in document order (the records now in the state).
    FlightList runOnAnswer(const QByteArray& answer);
    // How many queries have run (a cache hit counts).
    quint64 queriesRun() const { return queriesRun_; }

    // Takes an answer read: an answer that broke off is dropped (XMLResult "NO");
    // otherwise each airport completes the flights before it with its place. The
    // flights are sorted, the airlines too, a non-empty answer is saved in the
    // history cache, parsingState becomes Ready and the answer is announced.
    void assemble(StatusAnswer answer);

    // ---- sorts: <0, 0 or >0
    static int deptDateSort(FlightObject& a, FlightObject& b);
    static int arrDateSort(FlightObject& a, FlightObject& b);
    static int airlineNameSort(const AirlineDetail& a, const AirlineDetail& b);
    // Flights as the current query wants them: by arrival for an airport's
    // arrivals, else by departure. Flights without a readable time go last.
    void sortFlights(FlightList& flights) const;
    static void sortAirlines(AirlineList& airlines);

    // The query and its answer.
    QueryState& query() { return query_; }
    const QueryState& query() const { return query_; }

private:
    StatusAnswer read(const QByteArray& answer);
    // The fetch runs on a worker thread; its answer is read on the main thread.
    void fetchThenRead(const QString& url);
    void fetched(const std::optional<QByteArray>& body);

    friend class StatusQueryClient;
    AppDelegateState& state_;
    QueryState query_;
    // The client whose query runs (sent and not answered yet); one at most.
    const StatusQueryClient* waiting_ = nullptr;
    quint64 queriesRun_ = 0;
    bool fetching_ = false;
    // Lets a fetch that comes back after this object went drop its answer.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// What a status query answered, in the classes a screen routes on.
enum class QueryOutcome {
    NoAnswer,        // nothing usable arrived: no connection, an HTTP error, an
                     // answer that broke off or was not readable ("NetworkUnavailable")
    NoFlight,        // no flight, or one empty record ("NoFlightsFound")
    NotOperating,    // one flight with status code "NO" ("notoperational")
    NotAvailable,    // one flight with status code "DN" or "U" ("Noavbflight")
    OneFlight,       // one flight to show
    SeveralFlights,  // a list to show
};

// The string-table key of the alert a screen shows for an outcome; empty for
// OneFlight and SeveralFlights.
QString alertKey(QueryOutcome outcome);
// What a flight's status code allows: NotOperating ("NO"), NotAvailable ("DN",
// "U"), or OneFlight (a flight whose details can be shown).
QueryOutcome statusOutcome(const FlightObject& flight);

struct QueryAnswer {
    QueryOutcome outcome = QueryOutcome::NoAnswer;
    // The one flight of NotOperating, NotAvailable and OneFlight; none otherwise.
    std::shared_ptr<FlightObject> flight;
    // The answer's flights (the shared state's JetloreObjects, sorted).
    std::shared_ptr<FlightList> flights;
};

// Classifies the answer now in the state (parsingState Ready).
QueryAnswer classifyAnswer(const AppDelegateState& state);

// What StatusQueryClient::send hands the sender for one query: it finishes once,
// on the main thread, carrying the classified answer; NoAnswer is its error
// (nothing usable arrived). The client owns it until its next send or its end.
class StatusQueryReply : public QObject {
    Q_OBJECT
public:
    bool isFinished() const { return finished_; }
    bool hasError() const { return finished_ && answer_.outcome == QueryOutcome::NoAnswer; }
    const QueryAnswer& answer() const { return answer_; }

signals:
    void finished();

private:
    friend class StatusQueryClient;
    void finish(const QueryAnswer& answer);
    QueryAnswer answer_;
    bool finished_ = false;
};

// The one way a screen sends a status query and hears its answer.
//
//     StatusQueryClient query_{[this](const QueryAnswer& a) { answerReady(a); }};
//     ...
//     if (!query_.arm()) return;             // a query runs: do nothing
//     ... check the form; alerts may follow: the state is armed, nothing is sent
//     query_.send(url, aboveThreeDays);      // the answer comes to answerReady once
//
// arm() checks that no query runs (parsingState Idle or Ready and no client
// waiting), then sets parsingState Idle and XMLResult "NO". send() arms when that
// was not done, stores isAboveTheeDays, and schedules the state's pareseXML(url)
// on the main loop after 0.01 s. When the answer is announced, the client that
// sent it (and no other) sets parsingState Idle again and calls its handler once
// with the classified answer. A client destroyed while it waits cancels its
// pending send and is never called.
//
// The handler runs on the main thread inside the announcement; it may destroy the
// client.
class StatusQueryClient {
public:
    using AnswerHandler = std::function<void(const QueryAnswer&)>;
    static constexpr double kSendDelay = 0.01;

    // `state`: the state to query; none means AppDelegateState::shared() at the
    // time of each call.
    explicit StatusQueryClient(AnswerHandler onAnswer, AppDelegateState* state = nullptr);
    ~StatusQueryClient();
    StatusQueryClient(const StatusQueryClient&) = delete;
    StatusQueryClient& operator=(const StatusQueryClient&) = delete;

    // Whether a query may be sent now (see the class comment).
    bool canSend() const;
    // The "armed or finished" check and the arming; false (nothing changed) when a
    // query runs.
    bool arm();
    // Sends `url`: the reply that will carry its answer, or none (nothing sent)
    // when a query runs.
    StatusQueryReply* send(const QString& url, bool aboveThreeDays = false);
    // The reply of the last send; none before the first.
    StatusQueryReply* reply() const { return reply_.get(); }
    // Whether this client sent a query whose answer it has not had yet.
    bool isWaiting() const;

private:
    AppDelegateState& state() const;
    void answerArrived();
    void finish(const QueryAnswer& answer);

    AnswerHandler onAnswer_;
    AppDelegateState* state_;
    std::unique_ptr<StatusQueryReply> reply_;
};

}  // namespace jl

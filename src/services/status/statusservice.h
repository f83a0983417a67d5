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
#include "services/status/answermemo.h"
#include "services/status/historycache.h"

namespace jl {

class AppDelegateState;
class StatusQueryClient;

// The values of StatusService::parsingState().
struct ParsingState {
    enum : int {
        Idle = 0,     // idle and armed: a screen may send a query
        Started = 1,  // the cache lookup or the fetch runs
        Reading = 2,  // the parser has begun to read the answer document
        Ready = 3,    // the answer is ready (also a failed or empty one)
    };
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

// One status query: what a search form, a trips screen or a detail screen's
// refresh sends.
struct StatusRequest {
    // The query text, logins included: it stays in memory only (the history
    // table keys on the text without them).
    QString url;
    // A by-flight query more than three days ahead: read with the schedule
    // reader, and a stored answer of any age serves it.
    bool aboveThreeDays = false;
    // The query's kind (0 by flight, 1 by route, 2 by airport) and its record as
    // the form holds it: an airport's arrivals are sorted by arrival, and both are
    // saved with the answer (the start restores them into the form).
    int kind = 0;
    std::shared_ptr<HistoryObj> history;
};

// The answer to one status query: its outcome, its flights, airports and
// airlines (sorted), when it left the service and why nothing usable came.
struct StatusReply {
    QueryOutcome outcome = QueryOutcome::NoAnswer;
    // The one flight of NotOperating, NotAvailable and OneFlight; none otherwise.
    std::shared_ptr<FlightObject> flight;
    std::shared_ptr<FlightList> JetloreObjects = std::make_shared<FlightList>();
    std::shared_ptr<AirportList> AggregatedAirportObjects = std::make_shared<AirportList>();
    std::shared_ptr<AirlineList> AirlineDetailObjects = std::make_shared<AirlineList>();
    // Now for a fetched answer, the stored time for one served from the history
    // cache; invalid before the first answer.
    QDateTime fetchedAt;
    // Why nothing usable came (outcome NoAnswer); empty otherwise.
    QString error;
    // The query this answers.
    StatusRequest request;
};

// The first airport of an answer with that code; none for an empty code.
std::shared_ptr<const AggregatedAirport> answerAirport(const AirportList& airports,
                                                       const QString& code);

// Classifies an answer's sorted flights; `recognised` false (nothing readable
// came) is NoAnswer.
StatusReply classifyAnswer(StatusReply reply, bool recognised);

// The status query: the history cache, else the fetch and one of the two answer
// readers; the flights of the answer read are completed with their airports'
// places, the answer sorted, cached and handed to the client that asked. One
// query runs at a time. The service keeps the last answer (also the one the start
// restores) for the screens that show it later: answer().
//
// Screens send through a StatusQueryClient (below), made on the service.
class StatusService {
public:
    // `state`: the database handles and the platform's network indicator.
    explicit StatusService(AppDelegateState& state);
    ~StatusService();
    StatusService(const StatusService&) = delete;
    StatusService& operator=(const StatusService&) = delete;

    // The last answer (a failed one too), or the one the start restored.
    const StatusReply& answer() const { return answer_; }
    // A ParsingState value: Idle (armed), Started, Reading, Ready.
    int parsingState() const { return parsingState_; }
    // Whether a fetch is on its way (the window keeps running meanwhile).
    bool isFetching() const { return fetching_; }
    // How many queries have run (a cache hit counts).
    quint64 queriesRun() const { return queriesRun_; }
    // The next lookup ignores a fresh stored answer (a push alert's flight).
    void bypassCacheOnce() { bypassCache_ = true; }
    bool bypassesCache() const { return bypassCache_; }

    // An answer at hand becomes the last answer as it stands (tools and fixtures
    // that make their records in code); parsingState becomes Ready.
    void setAnswer(StatusReply reply);
    // Runs the chosen reader over an answer at hand instead of fetching (tools):
    // the answer's flights in document order; answer() holds the assembled answer.
    FlightList runOnAnswer(const QByteArray& bytes, StatusRequest request = {});

    // ---- the history cache
    // Start-up: the newest stored query's kind and record go to the state's
    // selections, its answer becomes answer().
    void restoreNewest();
    // Deletes the stored answers older than five days.
    void purge() { cache_.purge(); }
    HistoryCache& cache() { return cache_; }
    // The answers read in this run and kept in memory (none kept across an
    // opening or closing of the user database).
    AnswerMemo& memo() { return cache_.memo(); }

    // ---- sorts: <0, 0 or >0
    static int deptDateSort(FlightObject& a, FlightObject& b);
    static int arrDateSort(FlightObject& a, FlightObject& b);
    static int airlineNameSort(const AirlineDetail& a, const AirlineDetail& b);
    // Flights as a query of that kind wants them: by arrival for an airport's
    // arrivals, else by departure. Flights without a readable time go last.
    static void sortFlights(FlightList& flights, const StatusRequest& request);
    static void sortAirlines(AirlineList& airlines);

    // Takes an answer read for the running query: an answer that broke off is
    // dropped (no answer); otherwise each airport completes the flights before it
    // with its place. The flights are sorted, the airlines too, a non-empty answer
    // is saved in the history cache and handed to the client that asked.
    void assemble(StatusAnswer answer);

private:
    friend class StatusQueryClient;
    // The client's send: false (nothing done) while a query runs.
    bool start(StatusRequest request, StatusQueryClient& asker);
    void run();
    StatusAnswer read(const QByteArray& bytes);
    // The fetch runs on a worker thread; its answer is read on the main thread.
    void fetchThenRead(const QString& url);
    void fetched(const std::optional<QByteArray>& body, const QString& error);
    // The answer is in answer(): parsingState Ready, the asker hears it (after
    // `delay` seconds, else on the next turn of the main loop).
    void deliver(double delay = 0);
    // Frees a replaced answer and the answers the memory let go on a later turn of
    // the main loop, `delay` seconds on: after the reply they made way for is delivered.
    void freeAfterDelivery(double delay, StatusReply replaced,
                           std::vector<AnswerMemo::Answer> letGo);
    // The asker went away or heard its answer.
    void release(const StatusQueryClient* asker);

    AppDelegateState& state_;
    AnswerMemo memo_;
    HistoryCache cache_;
    StatusReply answer_;
    StatusRequest running_;
    int parsingState_ = ParsingState::Idle;
    bool bypassCache_ = false;
    bool recognised_ = false;
    QString error_;
    // The client whose query runs (sent and not answered yet); one at most.
    StatusQueryClient* waiting_ = nullptr;
    quint64 queriesRun_ = 0;
    bool fetching_ = false;
    // Lets a fetch or a delivery that comes back after this object went drop it.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// What StatusQueryClient::send hands the sender for one query: it finishes once,
// on the main thread, carrying the reply; NoAnswer is its error (nothing usable
// arrived). The client owns it until its next send or its end.
class StatusQueryReply : public QObject {
    Q_OBJECT
public:
    bool isFinished() const { return finished_; }
    bool hasError() const { return finished_ && reply_.outcome == QueryOutcome::NoAnswer; }
    const StatusReply& reply() const { return reply_; }

signals:
    void finished();

private:
    friend class StatusQueryClient;
    void finish(const StatusReply& reply);
    StatusReply reply_;
    bool finished_ = false;
};

// The one way a screen sends a status query and hears its answer.
//
//     StatusQueryClient query_{services.status(), [this](const StatusReply& r) { answered(r); }};
//     ...
//     if (!query_.arm()) return;             // a query runs: do nothing
//     ... check the form; alerts may follow: nothing is sent
//     query_.send({url, aboveThreeDays, kind, history});  // the reply comes to answered once
//
// arm() checks that no query runs. send() starts the query at once; the reply
// comes on a later turn of the main loop (never inside send), to this client
// and no other, once. A client destroyed while it waits, or told to forget its
// query, is never called for it.
//
// The handler runs on the main thread; it may destroy the client.
class StatusQueryClient {
public:
    using ReplyHandler = std::function<void(const StatusReply&)>;

    StatusQueryClient(StatusService& service, ReplyHandler onReply);
    ~StatusQueryClient();
    StatusQueryClient(const StatusQueryClient&) = delete;
    StatusQueryClient& operator=(const StatusQueryClient&) = delete;

    StatusService& service() const { return service_; }
    // Whether a query may be sent now (see the class comment).
    bool canSend() const;
    // The check of canSend(); false when a query runs.
    bool arm() { return canSend(); }
    // Sends a query: the reply that will carry its answer, or none (nothing sent)
    // when a query runs.
    StatusQueryReply* send(StatusRequest request);
    // The reply of the last send; none before the first.
    StatusQueryReply* reply() const { return reply_.get(); }
    // Whether this client sent a query whose answer it has not had yet.
    bool isWaiting() const;
    // Stops waiting for the query this client sent (its screen is no longer
    // shown): its answer goes to no one, kept by the service as every answer is,
    // and the query still keeps others out until it ends. Nothing when none waits.
    void forget();

private:
    friend class StatusService;
    void finish(const StatusReply& reply);

    StatusService& service_;
    ReplyHandler onReply_;
    std::unique_ptr<StatusQueryReply> reply_;
};

}  // namespace jl

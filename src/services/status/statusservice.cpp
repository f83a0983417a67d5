#include "services/status/statusservice.h"

#include <QHash>
#include <QThreadPool>
#include <QUrl>
#include <algorithm>
#include <optional>
#include <utility>

#include "core/answerparsers.h"
#include "core/appstate.h"
#include "core/servicevalues.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/device.h"
#include "platform/foundation/fetch.h"
#include "platform/foundation/logging.h"
#include "platform/foundation/runloop.h"

namespace jl {
namespace {

const QString& firstPresent(std::initializer_list<const QString*> texts) {
    static const QString none;
    for (const QString* t : texts)
        if (!t->isNull()) return *t;
    return none;
}

// The scheduled departure (arrival) text: what the derivation keeps as
// getDepatureDate1 (getArrivalDate1), read from the same fields in the same order
// without deriving the rest.
QString scheduledText(const FlightObject& f, bool arrival) {
    if (f.updatedData()) return arrival ? f.getArrivalDate1() : f.getDepatureDate1();
    if (arrival)
        return firstPresent({&f.ScheduledGateArrivalDate, &f.PublishedArrivalDate,
                             &f.EstimatedGateArrivalDate, &f.ArrivalDate});
    return firstPresent({&f.ScheduledGateDepartureDate, &f.PublishedDepartureDate,
                         &f.EstimatedGateDepartureDate, &f.DepartureDate});
}

// Seconds of the scheduled departure (or arrival) text on the service's clock;
// absent when the flight has no readable time. A flight not derived yet gets its
// dates and tracking id (unless it has them), which lists and stores read as they
// stand; the rest of its derived values wait until it is first shown.
std::optional<qint64> sortKey(FlightObject& f, bool arrival) {
    if (!f.updatedData() && !f.depDate().isValid()) f.createTrackingID();
    return service::wallClockSecs(scheduledText(f, arrival));
}

int compareKeys(const std::optional<qint64>& a, const std::optional<qint64>& b) {
    // Flights without a readable time go last.
    if (!a || !b) return a ? -1 : (b ? 1 : 0);
    return *a < *b ? -1 : (*a > *b ? 1 : 0);
}

}  // namespace

// ---- sorts ----------------------------------------------------------------------------

int StatusService::deptDateSort(FlightObject& a, FlightObject& b) {
    a.updateData();
    b.updateData();
    return compareKeys(sortKey(a, false), sortKey(b, false));
}

int StatusService::arrDateSort(FlightObject& a, FlightObject& b) {
    a.updateData();
    b.updateData();
    return compareKeys(sortKey(a, true), sortKey(b, true));
}

int StatusService::airlineNameSort(const AirlineDetail& a, const AirlineDetail& b) {
    return QString::compare(a.Name, b.Name, Qt::CaseInsensitive);
}

namespace {

bool byArrival(const StatusRequest& request) {
    return request.kind == 2 && request.history && request.history->DepartureType != 0;
}

// Sorts the flights, handing each to `visit` (with its place in the list before
// the sort) just before its key is read. Each flight's key is read once. The
// flights are moved out and back, not copied: a copy counts its record's
// references up and down again, a write to each record's memory.
template <class Visit>
void sortVisiting(FlightList& flights, bool arrivals, Visit&& visit) {
    std::vector<std::pair<std::optional<qint64>, std::shared_ptr<FlightObject>>> keyed;
    keyed.reserve(size_t(flights.size()));
    constexpr qsizetype kAhead = 4;  // records asked for before their turn
    for (qsizetype i = 0; i < flights.size(); ++i) {
        if (i + kAhead < flights.size() && flights[i + kAhead])
            flights[i + kAhead]->prefetchForSort();
        std::shared_ptr<FlightObject>& f = flights[i];
        if (f) visit(i, *f);
        const std::optional<qint64> key = f ? sortKey(*f, arrivals) : std::nullopt;
        keyed.emplace_back(key, std::move(f));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& x, const auto& y) {
        return compareKeys(x.first, y.first) < 0;
    });
    for (qsizetype i = 0; i < flights.size(); ++i) flights[i] = std::move(keyed[size_t(i)].second);
}

}  // namespace

void StatusService::sortFlights(FlightList& flights, const StatusRequest& request) {
    sortVisiting(flights, byArrival(request), [](qsizetype, FlightObject&) {});
}

void StatusService::sortAirlines(AirlineList& airlines) {
    std::stable_sort(airlines.begin(), airlines.end(),
                     [](const auto& a, const auto& b) { return airlineNameSort(*a, *b) < 0; });
}

std::shared_ptr<const AggregatedAirport> answerAirport(const AirportList& airports,
                                                       const QString& code) {
    if (code.isEmpty()) return nullptr;
    for (const auto& a : airports)
        if (a && a->AirportCode == code) return a;
    return nullptr;
}

// ---- running a query --------------------------------------------------------------------

namespace {
// A tablet's hit on the history cache reaches its screen after this long.
constexpr double kTabletHitDelay = 0.1;
}  // namespace

StatusService::StatusService(AppDelegateState& state) : state_(state), cache_(state, memo_) {}

StatusService::~StatusService() { cancelPerforms(this); }

bool StatusService::start(StatusRequest request, StatusQueryClient& asker) {
    if (waiting_ || (parsingState_ != ParsingState::Idle && parsingState_ != ParsingState::Ready))
        return false;
    waiting_ = &asker;
    running_ = std::move(request);
    run();
    return true;
}

void StatusService::run() {
    parsingState_ = ParsingState::Started;
    recognised_ = false;
    error_.clear();
    ++queriesRun_;
    const bool bypass = bypassCache_;
    bypassCache_ = false;
    HistoryCache::Lookup found = cache_.lookup(running_, bypass);
    if (found.hit) {
        StatusReply hit;
        hit.JetloreObjects = std::make_shared<FlightList>(std::move(found.hit->flights));
        hit.AggregatedAirportObjects =
            std::make_shared<AirportList>(std::move(found.hit->airports));
        hit.AirlineDetailObjects = std::make_shared<AirlineList>(std::move(found.hit->airlines));
        hit.fetchedAt = found.hit->savedAt;
        hit.request = running_;
        StatusReply previous = std::exchange(answer_, classifyAnswer(std::move(hit), true));
        const bool tablet = DeviceProfile::current().isTablet();
        if (!tablet) qCInfo(lcParse, "Setting Parsing State to 3 in getHistoryData:");
        const double delay = tablet ? kTabletHitDelay : 0;
        deliver(delay);
        // Freeing the answer the hit replaces (and those the memory let go) is most
        // of a hit's own work again: it comes after the delivery, on a later turn.
        if (waiting_) freeAfterDelivery(delay, std::move(previous), std::move(found.letGo));
        return;
    }
    if (found.noStoredAnswer) {
        // The previous answer is dropped at once.
        answer_ = StatusReply();
        answer_.request = running_;
    }
    fetchThenRead(running_.url);
}

void StatusService::fetchThenRead(const QString& url) {
    state_.networkActivityIndicatorVisible = true;
    const QUrl u(url);
    if (!u.isValid() || u.host().isEmpty()) {
        fetched(std::nullopt, QStringLiteral("not a query address"));
        return;
    }
    fetching_ = true;
    std::weak_ptr<int> alive = alive_;
    QThreadPool::globalInstance()->start([this, u, alive] {
        const HttpResponse r = fetchBlocking(u);
        std::optional<QByteArray> body;
        if (r.ok) body = r.body;
        const QString error = r.ok ? QString() : r.error;
        callOnMain([this, alive, body, error] {
            if (alive.expired()) return;  // the service went while the fetch ran
            fetching_ = false;
            fetched(body, error);
        });
    });
}

void StatusService::fetched(const std::optional<QByteArray>& body, const QString& error) {
    // Nothing readable arrived: the query still ends, with no answer.
    error_ = error;
    assemble(body ? read(*body) : StatusAnswer());
}

FlightList StatusService::runOnAnswer(const QByteArray& bytes, StatusRequest request) {
    running_ = std::move(request);
    parsingState_ = ParsingState::Started;
    recognised_ = false;
    error_.clear();
    ++queriesRun_;
    StatusAnswer a = read(bytes);
    FlightList documentOrder = a.flights;
    assemble(std::move(a));
    return documentOrder;
}

void StatusService::setAnswer(StatusReply reply) {
    answer_ = std::move(reply);
    parsingState_ = ParsingState::Ready;
}

StatusAnswer StatusService::read(const QByteArray& bytes) {
    state_.networkActivityIndicatorVisible = true;
    parsingState_ = ParsingState::Reading;
    if (running_.aboveThreeDays) return readScheduleVerify(bytes, state_.staticdatabase());
    return readFlightHistory(bytes);
}

void StatusService::restoreNewest() {
    if (!state_.database() || !state_.store) return;
    std::optional<HistoryCache::Newest> n = cache_.newest();
    state_.history = n && n->history ? n->history : std::make_shared<HistoryObj>();
    if (!n) return;
    state_.StatusQuery = n->kind;
    StatusReply restored;
    restored.JetloreObjects = std::make_shared<FlightList>(std::move(n->answer.flights));
    restored.AggregatedAirportObjects =
        std::make_shared<AirportList>(std::move(n->answer.airports));
    restored.AirlineDetailObjects = std::make_shared<AirlineList>(std::move(n->answer.airlines));
    restored.request.kind = n->kind;
    restored.request.history = state_.history;
    answer_ = classifyAnswer(std::move(restored), true);
}

namespace {

// Each airport completes the flights read before it that leave from it with its
// place, and the others that land there with theirs; a later airport with the
// same code completes them again. So a flight ends with the places of the last
// airport of its code, when that one came after it: any other of the code came
// before that one, and what it wrote, the last one wrote again.
class AirportCompletion {
public:
    AirportCompletion(qsizetype flights, const AirportList& airports,
                      const std::vector<qsizetype>& flightsBefore) {
        last_.reserve(airports.size());
        for (qsizetype k = 0; k < airports.size(); ++k) {
            const qsizetype read =
                size_t(k) < flightsBefore.size() ? flightsBefore[size_t(k)] : flights;
            before_ = std::max(before_, std::min(read, flights));
            const AggregatedAirport& a = *airports.at(k);
            last_.insert(a.AirportCode, Last{&a, before_});
        }
    }
    // Completes the flight read at position i of the answer.
    void complete(qsizetype i, FlightObject& f) const {
        if (i >= before_) return;
        const auto o = last_.constFind(f.AirportCode);
        auto d = last_.constFind(f.DAirportCode);
        if (d == o) d = last_.cend();  // the same airport at both ends: its origin only
        if (o != last_.cend() && i < o->flightsBefore) {
            const AggregatedAirport& a = *o->airport;
            f.Latitude = a.Latitude;
            f.Longitude = a.Longitude;
            f.City = a.City;
            f.CountryCode = a.CountryCode;
            f.StateCode = a.StateCode;
        }
        if (d != last_.cend() && i < d->flightsBefore) {
            const AggregatedAirport& a = *d->airport;
            f.DLatitude = a.Latitude;
            f.DLongitude = a.Longitude;
            f.DCity = a.City;
            f.DCountryCode = a.CountryCode;
            f.DStateCode = a.StateCode;
        }
    }

private:
    // Per code, the last airport of it and how many flights were read before that.
    // (The codes are views of the airports' texts, which outlive the table.)
    struct Last {
        const AggregatedAirport* airport;
        qsizetype flightsBefore;
    };
    QHash<QStringView, Last> last_;
    qsizetype before_ = 0;
};

}  // namespace

void StatusService::assemble(StatusAnswer answer) {
    const bool recognised = answer.recognised && !answer.broken;
    state_.networkActivityIndicatorVisible = false;
    if (answer.broken) {
        // An answer that broke off or was not readable is no answer: what was read
        // before the break is dropped, as after a failed transfer, and never shown
        // or cached as if it were whole.
        answer = StatusAnswer();
        if (error_.isEmpty()) error_ = QStringLiteral("the answer broke off or was not readable");
    }
    if (!recognised && error_.isEmpty()) error_ = QStringLiteral("no answer");
    const AirportCompletion completion(answer.flights.size(), answer.airports,
                                       answer.flightsBeforeAirport);
    StatusReply reply;
    reply.JetloreObjects = std::make_shared<FlightList>(std::move(answer.flights));
    // Each flight is completed as it is visited for its sort key: one pass over the
    // records' memory instead of two.
    sortVisiting(*reply.JetloreObjects, byArrival(running_),
                 [&](qsizetype i, FlightObject& f) { completion.complete(i, f); });
    reply.AggregatedAirportObjects = std::make_shared<AirportList>(std::move(answer.airports));
    reply.AirlineDetailObjects = std::make_shared<AirlineList>(std::move(answer.airlines));
    sortAirlines(*reply.AirlineDetailObjects);
    reply.request = running_;
    reply.fetchedAt = Clock::now();
    StatusReply replaced = std::exchange(answer_, classifyAnswer(std::move(reply), recognised));
    if (answer_.outcome == QueryOutcome::NoAnswer) answer_.error = error_;
    std::vector<AnswerMemo::Answer> letGo;
    if (!answer_.JetloreObjects->isEmpty()) letGo = cache_.save(answer_);  // saves, then purges
    deliver();
    // Freeing the answer this one replaces, and those the memory let go, comes after
    // the delivery, on a later turn of the main loop (as after a hit).
    freeAfterDelivery(0, std::move(replaced), std::move(letGo));
}

void StatusService::freeAfterDelivery(double delay, StatusReply replaced,
                                      std::vector<AnswerMemo::Answer> letGo) {
    auto later = std::make_shared<std::pair<StatusReply, std::vector<AnswerMemo::Answer>>>(
        std::move(replaced), std::move(letGo));
    // (The call's copies may outlive it: what it frees is emptied, not dropped.)
    performAfterDelay(this, delay, [later] { *later = {}; });
}

void StatusService::deliver(double delay) {
    parsingState_ = ParsingState::Ready;
    if (!waiting_) return;  // a tool's answer at hand
    performAfterDelay(this, delay, [this] {
        StatusQueryClient* asker = waiting_;
        if (!asker) return;
        waiting_ = nullptr;
        parsingState_ = ParsingState::Idle;
        asker->finish(answer_);
    });
}

void StatusService::release(const StatusQueryClient* asker) {
    if (waiting_ != asker) return;
    // Its answer goes nowhere; the service is free for the next query once the
    // running one has ended.
    waiting_ = nullptr;
    if (parsingState_ == ParsingState::Ready) {
        cancelPerforms(this);
        parsingState_ = ParsingState::Idle;
    }
}

// ---- the client ---------------------------------------------------------------------------

QString alertKey(QueryOutcome outcome) {
    switch (outcome) {
        case QueryOutcome::NoAnswer:
            return QStringLiteral("NetworkUnavailable");
        case QueryOutcome::NoFlight:
            return QStringLiteral("NoFlightsFound");
        case QueryOutcome::NotOperating:
            return QStringLiteral("notoperational");
        case QueryOutcome::NotAvailable:
            return QStringLiteral("Noavbflight");
        case QueryOutcome::OneFlight:
        case QueryOutcome::SeveralFlights:
            break;
    }
    return {};
}

QueryOutcome statusOutcome(const FlightObject& flight) {
    const QString& code = flight.StatusCode;
    if (code == QLatin1String("NO")) return QueryOutcome::NotOperating;
    if (code == QLatin1String("DN") || code == QLatin1String("U"))
        return QueryOutcome::NotAvailable;
    return QueryOutcome::OneFlight;
}

StatusReply classifyAnswer(StatusReply reply, bool recognised) {
    reply.flight.reset();
    if (!recognised || !reply.JetloreObjects) {
        reply.outcome = QueryOutcome::NoAnswer;
        if (!reply.JetloreObjects) reply.JetloreObjects = std::make_shared<FlightList>();
        return reply;
    }
    const FlightList& flights = *reply.JetloreObjects;
    if (flights.size() > 1) {
        reply.outcome = QueryOutcome::SeveralFlights;
        return reply;
    }
    const std::shared_ptr<FlightObject> f = flights.isEmpty() ? nullptr : flights.first();
    if (!f || f->FlightNumber.isEmpty()) {
        reply.outcome = QueryOutcome::NoFlight;
        return reply;
    }
    reply.flight = f;
    reply.outcome = statusOutcome(*f);
    return reply;
}

StatusQueryClient::StatusQueryClient(StatusService& service, ReplyHandler onReply)
    : service_(service), onReply_(std::move(onReply)) {}

StatusQueryClient::~StatusQueryClient() { service_.release(this); }

bool StatusQueryClient::canSend() const {
    const int p = service_.parsingState();
    return !service_.waiting_ && (p == ParsingState::Idle || p == ParsingState::Ready);
}

void StatusQueryReply::finish(const StatusReply& reply) {
    if (finished_) return;
    reply_ = reply;
    finished_ = true;
    emit finished();
}

StatusQueryReply* StatusQueryClient::send(StatusRequest request) {
    if (!canSend()) return nullptr;
    reply_ = std::make_unique<StatusQueryReply>();
    StatusQueryReply* r = reply_.get();
    // A cache hit is answered on a later turn of the main loop, never in here.
    if (!service_.start(std::move(request), *this)) return nullptr;
    return r;
}

bool StatusQueryClient::isWaiting() const { return service_.waiting_ == this; }

void StatusQueryClient::forget() { service_.release(this); }

void StatusQueryClient::finish(const StatusReply& reply) {
    if (reply_) reply_->finish(reply);
    const ReplyHandler handler = onReply_;  // the handler may destroy this client
    if (handler) handler(reply);
}

}  // namespace jl

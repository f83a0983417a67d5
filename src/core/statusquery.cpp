#include "statusquery.h"

#include <QHash>
#include <QThreadPool>
#include <QUrl>
#include <algorithm>
#include <optional>

#include "core/answerparsers.h"
#include "core/appstate.h"
#include "core/servicevalues.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/device.h"
#include "platform/foundation/fetch.h"
#include "platform/foundation/notifications.h"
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

void announce() {
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kUpdateJetloreNotification));
}

}  // namespace

// ---- sorts ----------------------------------------------------------------------------

int QueryDispatch::deptDateSort(FlightObject& a, FlightObject& b) {
    a.updateData();
    b.updateData();
    return compareKeys(sortKey(a, false), sortKey(b, false));
}

int QueryDispatch::arrDateSort(FlightObject& a, FlightObject& b) {
    a.updateData();
    b.updateData();
    return compareKeys(sortKey(a, true), sortKey(b, true));
}

int QueryDispatch::airlineNameSort(const AirlineDetail& a, const AirlineDetail& b) {
    return QString::compare(a.Name, b.Name, Qt::CaseInsensitive);
}

void QueryDispatch::sortFlights(FlightList& flights) const {
    const bool arrivals =
        query_.StatusQuery == 2 && query_.history && query_.history->DepartureType != 0;
    // Each flight's key is read once.
    std::vector<std::pair<std::optional<qint64>, std::shared_ptr<FlightObject>>> keyed;
    keyed.reserve(size_t(flights.size()));
    for (auto& f : flights) keyed.emplace_back(f ? sortKey(*f, arrivals) : std::nullopt, f);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& x, const auto& y) {
        return compareKeys(x.first, y.first) < 0;
    });
    for (qsizetype i = 0; i < flights.size(); ++i) flights[i] = keyed[size_t(i)].second;
}

void QueryDispatch::sortAirlines(AirlineList& airlines) {
    std::stable_sort(airlines.begin(), airlines.end(),
                     [](const auto& a, const auto& b) { return airlineNameSort(*a, *b) < 0; });
}

std::shared_ptr<AggregatedAirport> answerAirport(const AirportList& airports, const QString& code) {
    if (code.isEmpty()) return nullptr;
    for (const auto& a : airports)
        if (a && a->AirportCode == code) return a;
    return nullptr;
}

// ---- running a query --------------------------------------------------------------------

void QueryDispatch::run(const QString& url) {
    query_.requestedURL = url;
    if (query_.parsingState != ParsingState::Idle) return;
    query_.parsingState = ParsingState::Started;
    ++queriesRun_;
    if (state_.getHistoryData()) {
        // The tablet's lookup has scheduled the announcement itself.
        if (!DeviceProfile::current().isTablet()) announce();
        return;
    }
    fetchThenRead(url);
}

void QueryDispatch::fetchThenRead(const QString& url) {
    state_.networkActivityIndicatorVisible = true;
    const QUrl u(url);
    if (!u.isValid() || u.host().isEmpty()) {
        fetched(std::nullopt);
        return;
    }
    fetching_ = true;
    std::weak_ptr<int> alive = alive_;
    QThreadPool::globalInstance()->start([this, u, alive] {
        const HttpResponse r = fetchBlocking(u);
        std::optional<QByteArray> body;
        if (r.ok) body = r.body;
        callOnMain([this, alive, body] {
            if (alive.expired()) return;  // the state went while the fetch ran
            fetching_ = false;
            fetched(body);
        });
    });
}

void QueryDispatch::fetched(const std::optional<QByteArray>& body) {
    // Nothing readable arrived: the query still ends, with no answer.
    assemble(body ? read(*body) : StatusAnswer());
}

FlightList QueryDispatch::runOnAnswer(const QByteArray& answer) {
    query_.parsingState = ParsingState::Started;
    ++queriesRun_;
    StatusAnswer a = read(answer);
    FlightList documentOrder = a.flights;
    assemble(std::move(a));
    return documentOrder;
}

StatusAnswer QueryDispatch::read(const QByteArray& answer) {
    state_.networkActivityIndicatorVisible = true;
    query_.parsingState = ParsingState::Reading;
    if (query_.isAboveTheeDays) return readScheduleVerify(answer, state_.staticdatabase());
    return readFlightHistory(answer);
}

namespace {

// Each airport completes the flights read before it that leave from it with its
// place, and the others that land there with theirs; a later airport with the
// same code completes them again.
void completeWithAirports(const FlightList& flights, const AirportList& airports,
                          const std::vector<qsizetype>& flightsBefore) {
    // The flights by origin and by destination code: per code the position of the
    // last flight indexed with it, and per flight the position of the one before
    // it with the same code (-1: none). It covers the first `indexed` flights.
    QHash<QString, qsizetype> lastFromOrigin, lastToDestination;
    std::vector<qsizetype> previousFromOrigin, previousToDestination;
    qsizetype indexed = 0;
    for (qsizetype k = 0; k < airports.size(); ++k) {
        const qsizetype before =
            std::min(size_t(k) < flightsBefore.size() ? flightsBefore[size_t(k)] : flights.size(),
                     flights.size());
        for (; indexed < before; ++indexed) {
            const FlightObject& f = *flights.at(indexed);
            const auto o = lastFromOrigin.constFind(f.AirportCode);
            previousFromOrigin.push_back(o == lastFromOrigin.cend() ? -1 : *o);
            lastFromOrigin.insert(f.AirportCode, indexed);
            if (f.DAirportCode == f.AirportCode) {
                previousToDestination.push_back(-1);
                continue;
            }
            const auto d = lastToDestination.constFind(f.DAirportCode);
            previousToDestination.push_back(d == lastToDestination.cend() ? -1 : *d);
            lastToDestination.insert(f.DAirportCode, indexed);
        }
        const AggregatedAirport& a = *airports.at(k);
        const QString& c = a.AirportCode;
        const auto o = lastFromOrigin.constFind(c);
        for (qsizetype i = o == lastFromOrigin.cend() ? -1 : *o; i >= 0;
             i = previousFromOrigin[size_t(i)]) {
            FlightObject& f = *flights.at(i);
            f.Latitude = a.Latitude;
            f.Longitude = a.Longitude;
            f.City = a.City;
            f.CountryCode = a.CountryCode;
            f.StateCode = a.StateCode;
        }
        const auto d = lastToDestination.constFind(c);
        for (qsizetype i = d == lastToDestination.cend() ? -1 : *d; i >= 0;
             i = previousToDestination[size_t(i)]) {
            FlightObject& f = *flights.at(i);
            f.DLatitude = a.Latitude;
            f.DLongitude = a.Longitude;
            f.DCity = a.City;
            f.DCountryCode = a.CountryCode;
            f.DStateCode = a.StateCode;
        }
    }
}

}  // namespace

void QueryDispatch::assemble(StatusAnswer answer) {
    if (answer.recognised) query_.XMLResult = QStringLiteral("YES");
    state_.networkActivityIndicatorVisible = false;
    if (answer.broken) {
        // An answer that broke off or was not readable is no answer: what was read
        // before the break is dropped, as after a failed transfer, and never shown
        // or cached as if it were whole.
        answer = StatusAnswer();
        query_.XMLResult = QStringLiteral("NO");
    }
    completeWithAirports(answer.flights, answer.airports, answer.flightsBeforeAirport);
    // The lists keep their identity: a screen that holds one sees the new answer.
    *query_.JetloreObjects = std::move(answer.flights);
    sortFlights(*query_.JetloreObjects);
    *query_.AggregatedAirportObjects = std::move(answer.airports);
    *query_.AirlineDetailObjects = std::move(answer.airlines);
    sortAirlines(*query_.AirlineDetailObjects);
    if (!query_.JetloreObjects->isEmpty()) state_.saveHistory();  // saves, then purges
    query_.answerFetchedAt = Clock::now();
    query_.parsingState = ParsingState::Ready;
    announce();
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

QueryAnswer classifyAnswer(const AppDelegateState& state) {
    QueryAnswer a;
    a.flights = state.JetloreObjects;
    if (state.XMLResult == QLatin1String("NO") || !a.flights) {
        a.outcome = QueryOutcome::NoAnswer;
        return a;
    }
    const FlightList& flights = *a.flights;
    if (flights.size() > 1) {
        a.outcome = QueryOutcome::SeveralFlights;
        return a;
    }
    const std::shared_ptr<FlightObject> f = flights.isEmpty() ? nullptr : flights.first();
    if (!f || f->FlightNumber.isEmpty()) {
        a.outcome = QueryOutcome::NoFlight;
        return a;
    }
    a.flight = f;
    a.outcome = statusOutcome(*f);
    return a;
}

StatusQueryClient::StatusQueryClient(AnswerHandler onAnswer, AppDelegateState* state)
    : onAnswer_(std::move(onAnswer)), state_(state) {
    NotificationCenter::defaultCenter().addObserver(
        this, QString::fromLatin1(kUpdateJetloreNotification),
        [this](const Notification&) { answerArrived(); });
}

StatusQueryClient::~StatusQueryClient() {
    NotificationCenter::defaultCenter().removeObserver(this);
    cancelPerforms(this);
    QueryDispatch& d = state().dispatch();
    if (d.waiting_ == this) d.waiting_ = nullptr;
}

AppDelegateState& StatusQueryClient::state() const {
    return state_ ? *state_ : AppDelegateState::shared();
}

bool StatusQueryClient::canSend() const {
    const int p = state().parsingState;
    return !state().dispatch().waiting_ && (p == ParsingState::Idle || p == ParsingState::Ready);
}

bool StatusQueryClient::arm() {
    if (!canSend()) return false;
    AppDelegateState& s = state();
    s.parsingState = ParsingState::Idle;
    s.XMLResult = QStringLiteral("NO");
    return true;
}

void StatusQueryReply::finish(const QueryAnswer& answer) {
    if (finished_) return;
    answer_ = answer;
    finished_ = true;
    emit finished();
}

StatusQueryReply* StatusQueryClient::send(const QString& url, bool aboveThreeDays) {
    if (!arm()) return nullptr;
    reply_ = std::make_unique<StatusQueryReply>();
    state().isAboveTheeDays = aboveThreeDays;
    state().dispatch().waiting_ = this;
    performAfterDelay(this, kSendDelay, [this, url] {
        AppDelegateState& s = state();
        const quint64 before = s.dispatch().queriesRun();
        s.pareseXML(url);  // the answer may come (and destroy this client) in here
        if (s.dispatch().queriesRun() != before) return;
        // The dispatch did not take the query (something else left the state
        // unarmed): no answer will be announced for it.
        if (s.dispatch().waiting_ == this) {
            QueryAnswer none;
            none.flights = s.JetloreObjects;
            finish(none);
        }
    });
    return reply_.get();
}

bool StatusQueryClient::isWaiting() const { return state().dispatch().waiting_ == this; }

void StatusQueryClient::answerArrived() {
    if (state().dispatch().waiting_ != this) return;  // another screen's query, or none of ours
    if (state().parsingState <= ParsingState::Reading) return;
    finish(classifyAnswer(state()));
}

void StatusQueryClient::finish(const QueryAnswer& answer) {
    state().dispatch().waiting_ = nullptr;
    state().parsingState = ParsingState::Idle;
    if (reply_) reply_->finish(answer);
    const AnswerHandler handler = onAnswer_;  // the handler may destroy this client
    if (handler) handler(answer);
}

}  // namespace jl

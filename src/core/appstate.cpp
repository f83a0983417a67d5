#include "appstate.h"

#include <QtGlobal>
#include <algorithm>
#include <optional>

#include "core/answermemo.h"
#include "core/localstore.h"
#include "core/servicevalues.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/device.h"
#include "platform/foundation/notifications.h"
#include "platform/foundation/runloop.h"
#include "platform/sqlite/busyflag.h"
#include "platform/sqlite/statement.h"
#include "search/queryformat.h"

namespace jl {
namespace {

AppDelegateState* g_shared = nullptr;

AppDelegateState& defaultState() {
    static AppDelegateState* s = new AppDelegateState;  // lives as long as the process
    return *s;
}

// A list of records stored as one archive whose root is the list itself.
template <class T>
QByteArray archiveRecords(const QList<std::shared_ptr<T>>& list) {
    std::vector<ArchiveValue> items;
    items.reserve(size_t(list.size()));
    for (const auto& r : list) items.push_back(ArchiveValue::object(r));
    return KeyedArchiver::archivedData(ArchiveValue::array(std::move(items)));
}

// The list in an archive; absent (std::nullopt) when the bytes are not such a list.
template <class T>
std::optional<QList<std::shared_ptr<T>>> unarchiveRecords(const QByteArray& bytes,
                                                          const ArchiveClassSet& classes) {
    if (bytes.isEmpty()) return std::nullopt;
    UnarchiveResult r = KeyedUnarchiver::unarchive(bytes, classes);
    if (!r.ok() || r.root.type() != ArchiveValue::Type::Array) return std::nullopt;
    QList<std::shared_ptr<T>> out;
    out.reserve(r.root.size());
    for (const ArchiveValue& v : r.root.items()) {
        auto t = v.toObject<T>();
        if (!t) return std::nullopt;
        out.push_back(std::move(t));
    }
    return out;
}

// Seconds of the departure (or arrival) text on the service's clock, computing the
// flight's derived values first; absent when the flight has no readable time.
std::optional<qint64> sortKey(FlightObject& f, bool arrival) {
    f.updateData();
    return service::wallClockSecs(arrival ? f.getArrivalDate1() : f.getDepatureDate1());
}

int compareKeys(const std::optional<qint64>& a, const std::optional<qint64>& b) {
    // Flights without a readable time go last.
    if (!a || !b) return a ? -1 : (b ? 1 : 0);
    return *a < *b ? -1 : (*a > *b ? 1 : 0);
}

}  // namespace

AppDelegateState::AppDelegateState() = default;
AppDelegateState::~AppDelegateState() {
    cancelPerforms(this);
    if (g_shared == this) g_shared = nullptr;
}

AppDelegateState& AppDelegateState::shared() { return g_shared ? *g_shared : defaultState(); }
void AppDelegateState::setShared(AppDelegateState* state) { g_shared = state; }

sqlite3* AppDelegateState::database() const { return store ? store->database() : nullptr; }
sqlite3* AppDelegateState::staticdatabase() const {
    if (staticdatabaseOverride) return staticdatabaseOverride;
    return store ? store->staticdatabase() : nullptr;
}
bool AppDelegateState::isDBinuse() const { return store && store->isDBinuse(); }
void AppDelegateState::setIsDBinuse(bool inUse) {
    if (store) store->setIsDBinuse(inUse);
}

// ---- sorts ----------------------------------------------------------------------------

int AppDelegateState::deptDateSort(FlightObject& a, FlightObject& b) {
    return compareKeys(sortKey(a, false), sortKey(b, false));
}

int AppDelegateState::arrDateSort(FlightObject& a, FlightObject& b) {
    return compareKeys(sortKey(a, true), sortKey(b, true));
}

int AppDelegateState::airlineNameSort(const AirlineDetail& a, const AirlineDetail& b) {
    return QString::compare(a.Name, b.Name, Qt::CaseInsensitive);
}

void AppDelegateState::sortFlights(FlightList& flights) const {
    const bool arrivals = StatusQuery == 2 && history && history->DepartureType != 0;
    // Each flight's key is read once (the derivation runs once per record anyway).
    std::vector<std::pair<std::optional<qint64>, std::shared_ptr<FlightObject>>> keyed;
    keyed.reserve(size_t(flights.size()));
    for (auto& f : flights) keyed.emplace_back(f ? sortKey(*f, arrivals) : std::nullopt, f);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& x, const auto& y) {
        return compareKeys(x.first, y.first) < 0;
    });
    for (qsizetype i = 0; i < flights.size(); ++i) flights[i] = keyed[size_t(i)].second;
}

void AppDelegateState::sortAirlines(AirlineList& airlines) {
    std::stable_sort(airlines.begin(), airlines.end(), [](const auto& a, const auto& b) {
        return airlineNameSort(*a, *b) < 0;
    });
}

// ---- dispatch -------------------------------------------------------------------------

void AppDelegateState::pareseXML(const QString& url) {
    requestedURL = url;
    if (parsingState != 0) return;
    parsingState = 1;
    if (getHistoryData()) {
        if (!DeviceProfile::current().isTablet())
            NotificationCenter::defaultCenter().post(QString::fromLatin1(kUpdateJetloreNotification));
        return;
    }
    runParser(nullptr);
}

void AppDelegateState::parseAnswer(const QByteArray& answer) {
    resetCollected();
    parsingState = 1;
    runParser(&answer);
}

void AppDelegateState::runParser(const QByteArray* answer) {
    networkActivityIndicatorVisible = true;
    doneForQuery_ = false;
    incomplete_ = false;
    std::unique_ptr<AnswerParser> parser;
    if (isAboveTheeDays)
        parser = std::make_unique<EMSFlightMonitorVerifyServiceParser>(*this, staticdatabase());
    else
        parser = std::make_unique<StatusByFlightXML>(*this);
    if (answer)
        parser->parseData(*answer);
    else
        parser->parseXMLFileAtURL(requestedURL);
    if (!doneForQuery_) doneParsingJetlore();
}

void AppDelegateState::showQZ() {
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kUpdateJetloreNotification));
}

void AppDelegateState::startedParsing() { parsingState = 2; }

void AppDelegateState::setXMLResult(const QString& result) { XMLResult = result; }

void AppDelegateState::addToFlightObjectList(std::shared_ptr<FlightObject> flight) {
    collectedFlights_.append(std::move(flight));
}

void AppDelegateState::resetCollected() {
    collectedFlights_ = {};
    collectedAirports_ = {};
    collectedAirlines_ = {};
    lastFromOrigin_.clear();
    lastToDestination_.clear();
    previousFromOrigin_.clear();
    previousToDestination_.clear();
    indexedFlights_ = 0;
}

// An airport completes the flights collected so far that leave from it with its
// place, and the others that land there with theirs.
void AppDelegateState::addAirportObject(std::shared_ptr<AggregatedAirport> a) {
    // Flights that went without a reset are indexed afresh.
    if (indexedFlights_ > collectedFlights_.size()) {
        lastFromOrigin_.clear();
        lastToDestination_.clear();
        previousFromOrigin_.clear();
        previousToDestination_.clear();
        indexedFlights_ = 0;
    }
    for (; indexedFlights_ < collectedFlights_.size(); ++indexedFlights_) {
        const FlightObject& f = *collectedFlights_.at(indexedFlights_);
        const auto o = lastFromOrigin_.constFind(f.AirportCode);
        previousFromOrigin_.push_back(o == lastFromOrigin_.cend() ? -1 : *o);
        lastFromOrigin_.insert(f.AirportCode, indexedFlights_);
        if (f.DAirportCode == f.AirportCode) {
            previousToDestination_.push_back(-1);
            continue;
        }
        const auto d = lastToDestination_.constFind(f.DAirportCode);
        previousToDestination_.push_back(d == lastToDestination_.cend() ? -1 : *d);
        lastToDestination_.insert(f.DAirportCode, indexedFlights_);
    }
    const QString& c = a->AirportCode;
    const auto o = lastFromOrigin_.constFind(c);
    for (qsizetype i = o == lastFromOrigin_.cend() ? -1 : *o; i >= 0;
         i = previousFromOrigin_[size_t(i)]) {
        FlightObject& f = *collectedFlights_.at(i);
        f.Latitude = a->Latitude;
        f.Longitude = a->Longitude;
        f.City = a->City;
        f.CountryCode = a->CountryCode;
        f.StateCode = a->StateCode;
    }
    const auto d = lastToDestination_.constFind(c);
    for (qsizetype i = d == lastToDestination_.cend() ? -1 : *d; i >= 0;
         i = previousToDestination_[size_t(i)]) {
        FlightObject& f = *collectedFlights_.at(i);
        f.DLatitude = a->Latitude;
        f.DLongitude = a->Longitude;
        f.DCity = a->City;
        f.DCountryCode = a->CountryCode;
        f.DStateCode = a->StateCode;
    }
    collectedAirports_.append(std::move(a));
}

void AppDelegateState::addAirlineObject(std::shared_ptr<AirlineDetail> airline) {
    collectedAirlines_.append(std::move(airline));
}

void AppDelegateState::answerIncomplete() { incomplete_ = true; }

void AppDelegateState::doneParsingJetlore() {
    doneForQuery_ = true;
    networkActivityIndicatorVisible = false;
    *JetloreObjects = collectedFlights_;
    sortFlights(*JetloreObjects);
    *AggregatedAirportObjects = collectedAirports_;
    *AirlineDetailObjects = collectedAirlines_;
    sortAirlines(*AirlineDetailObjects);
    // An answer that broke off is shown with what was read, but never cached as if
    // it were whole.
    if (!JetloreObjects->isEmpty() && !incomplete_) {
        saveHistory();
        clearOldHistory();
    }
    parsingState = 3;
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kUpdateJetloreNotification));
}

// ---- history cache --------------------------------------------------------------------

bool AppDelegateState::getHistoryData() {
    sqlite3* db = database();
    std::optional<sql::BusyGuard> guard;
    if (store) guard.emplace(store->busyFlag());
    auto miss = [&] {
        updateWithOutCache = false;
        resetCollected();
        return false;
    };
    sql::Statement st(db, "select * from history where LASTUPDATED=? limit 1");
    if (!st.ok()) return miss();
    const QString key = query::cacheKey(requestedURL);
    st.bind(1, key);
    if (!st.next()) {
        JetloreObjects = std::make_shared<FlightList>();
        AggregatedAirportObjects = std::make_shared<AirportList>();
        AirlineDetailObjects = std::make_shared<AirlineList>();
        return miss();
    }
    const double age = double(Clock::now().toMSecsSinceEpoch()) / 1000.0 - st.real(7);
    if (!((age < kFreshSeconds || isAboveTheeDays) && !updateWithOutCache)) return miss();

    // An answer already read in this run comes from memory.
    const AnswerMemo::Row row{key, st.integer(0), st.real(7)};
    std::optional<AnswerMemo::Answer> held;
    if (store) held = store->answerMemo().recall(row);
    if (held) {
        JetloreObjects = std::make_shared<FlightList>(std::move(held->flights));
        AggregatedAirportObjects = std::make_shared<AirportList>(std::move(held->airports));
        AirlineDetailObjects = std::make_shared<AirlineList>(std::move(held->airlines));
    } else {
        static const ArchiveClassSet flightClasses = FlightObject::archiveClasses();
        static const ArchiveClassSet airportClasses = AggregatedAirport::archiveClasses();
        static const ArchiveClassSet airlineClasses = AirlineDetail::archiveClasses();
        auto flights = unarchiveRecords<FlightObject>(st.blob(5), flightClasses);
        auto airports = unarchiveRecords<AggregatedAirport>(st.blob(4), airportClasses);
        auto airlines = unarchiveRecords<AirlineDetail>(st.blob(3), airlineClasses);
        JetloreObjects = std::make_shared<FlightList>(flights.value_or(FlightList()));
        AggregatedAirportObjects = std::make_shared<AirportList>(airports.value_or(AirportList()));
        AirlineDetailObjects = std::make_shared<AirlineList>(airlines.value_or(AirlineList()));
    }
    st = sql::Statement();
    guard.reset();
    sortFlights(*JetloreObjects);
    if (store && !held)
        store->answerMemo().remember(row, *JetloreObjects, *AggregatedAirportObjects,
                                     *AirlineDetailObjects);
    XMLResult = QStringLiteral("YES");
    parsingState = 3;
    if (!DeviceProfile::current().isTablet())
        qInfo("Setting Parsing State to 3 in getHistoryData:");
    clearOldHistory();
    if (DeviceProfile::current().isTablet()) performAfterDelay(this, 0.1, [this] { showQZ(); });
    return true;
}

void AppDelegateState::saveHistory() {
    sqlite3* db = database();
    if (!db || !store) return;
    sql::BusyGuard guard(store->busyFlag());
    const QString key = query::cacheKey(requestedURL);
    qint64 pk = -1;
    {
        sql::Statement find(db, "select * from history where LASTUPDATED = ? order by pk desc limit 1");
        if (!find.ok()) return;
        find.bind(1, key);
        if (find.next()) pk = find.integer(0);
    }
    sql::Statement st(db, pk >= 0 ? "update history set STATUSQUERY=?, REQUESTQUERY=?,AIRLINE=?,"
                                    "AIRPORT=?,STATUS=?,LASTUPDATED=?,LUD=? where pk=?"
                                  : "insert into history(STATUSQUERY,REQUESTQUERY,AIRLINE,AIRPORT,"
                                    "STATUS,LASTUPDATED,LUD) values(?,?,?,?,?,?,?)");
    if (!st.ok()) return;
    st.bindInt(1, StatusQuery);
    st.bindBlob(2, history ? KeyedArchiver::archivedData(*history) : QByteArray());
    st.bindBlob(3, archiveRecords(*AirlineDetailObjects));
    st.bindBlob(4, archiveRecords(*AggregatedAirportObjects));
    st.bindBlob(5, archiveRecords(*JetloreObjects));
    st.bind(6, key);
    const double savedAt = double(Clock::now().toMSecsSinceEpoch()) / 1000.0;
    st.bind(7, savedAt);
    if (pk >= 0) st.bindInt(8, pk);
    if (!st.run()) return;
    // The answer just stored is the one a fresh hit on this row will read.
    store->answerMemo().remember({key, pk >= 0 ? pk : sqlite3_last_insert_rowid(db), savedAt},
                                 *JetloreObjects, *AggregatedAirportObjects, *AirlineDetailObjects);
}

void AppDelegateState::clearOldHistory() {
    sqlite3* db = database();
    if (!db || !store) return;
    const double cutoff = double(Clock::now().toMSecsSinceEpoch()) / 1000.0 - double(kPurgeSeconds);
    sql::BusyGuard guard(store->busyFlag());
    sql::Statement st(db, "delete from history where LUD < ?");
    if (!st.ok()) return;
    st.bind(1, cutoff);
    st.step();
}

void AppDelegateState::loadHistoryData() {
    sqlite3* db = database();
    if (!db || !store) return;
    sql::BusyGuard guard(store->busyFlag());
    sql::Statement st(db, "select * from history order by LUD desc");
    if (!st.ok()) return;
    std::shared_ptr<HistoryObj> restored;
    if (st.next()) {
        StatusQuery = int(st.integer(1));
        restored = KeyedUnarchiver::unarchiveObject<HistoryObj>(st.blob(2),
                                                                HistoryObj::archiveClasses());
        AirlineDetailObjects = std::make_shared<AirlineList>(
            unarchiveRecords<AirlineDetail>(st.blob(3), AirlineDetail::archiveClasses())
                .value_or(AirlineList()));
        AggregatedAirportObjects = std::make_shared<AirportList>(
            unarchiveRecords<AggregatedAirport>(st.blob(4), AggregatedAirport::archiveClasses())
                .value_or(AirportList()));
        JetloreObjects = std::make_shared<FlightList>(
            unarchiveRecords<FlightObject>(st.blob(5), FlightObject::archiveClasses())
                .value_or(FlightList()));
    }
    history = restored ? restored : std::make_shared<HistoryObj>();
}

}  // namespace jl

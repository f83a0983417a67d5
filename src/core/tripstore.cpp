/*
 * Keeps the trips and flight bookings of the local database and builds from them the trip list
 * that screens show. A build reads the rows into Rows, decodes their archives through a cache, and
 * hands out copies, so the kept rows can serve the next build while the stamp of the store is
 * unchanged. At a start, prepareTripList sets up only the order and counts from stored departures,
 * and trips are made when shown or in small parts. The write methods finish such a waiting list
 * before they change the store, since a changed stamp would make its rows useless. Sync-side and
 * delete methods also report which flights came or went.
 */
#include "core/tripstore.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QTimeZone>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <mutex>
#include <type_traits>

#include "core/appstate.h"
#include "core/codelookups.h"
#include "core/localstore.h"
#include "core/olderflight.h"
#include "core/servicevalues.h"
#include "core/tripitrecords.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/device.h"
#include "platform/foundation/json.h"
#include "platform/foundation/numbers.h"
#include "platform/sqlite/statement.h"

namespace jl {

namespace {

// Archives of plain containers only (Tripdata, Objectdata).
const ArchiveClassSet& plainClasses() {
    static const ArchiveClassSet set;
    return set;
}
// Objectdetail: status answers.
const ArchiveClassSet& answerClasses() {
    static const ArchiveClassSet set = FlightObject::archiveClasses();
    return set;
}

// What a trip flight's date-line flag reads of a stored answer, without the rest
// of it: its airports' offsets from UTC, in whole hours.
class AnswerOffsets : public Archivable {
public:
    // The name is deliberately FlightObject's: the unarchiver picks the class to build by its
    // archived name, so the same bytes decode into this small reader when offsetClasses() is given
    // and into full records with answerClasses().
    static constexpr const char* kClassName = FlightObject::kClassName;
    int departure = 0, arrival = 0;

    QString archiveClassName() const override { return QString::fromLatin1(kClassName); }
    // Empty because this type is used for reading alone; the archives are written from
    // FlightObject.
    void encodeWithCoder(KeyedEncoder&) const override {}
    static std::shared_ptr<AnswerOffsets> fromCoder(KeyedDecoder& d) {
        auto o = std::make_shared<AnswerOffsets>();
        o->departure = service::intValue(d.decodeString("DepartureAirportTimeZoneOffset"));
        o->arrival = service::intValue(d.decodeString("ArrivalAirportTimeZoneOffset"));
        return o;
    }
};
const ArchiveClassSet& offsetClasses() {
    static const ArchiveClassSet set = ArchiveClassSet().add<AnswerOffsets>();
    return set;
}

// A dictionary read back from a blob; Null when the blob is empty or unreadable.
ArchiveValue unarchiveDictionary(const QByteArray& blob, const ArchiveClassSet& classes) {
    if (blob.isEmpty()) return {};
    UnarchiveResult r = KeyedUnarchiver::unarchive(blob, classes);
    if (!r.ok() || r.root.type() != ArchiveValue::Type::Dictionary) return {};
    return std::move(r.root);
}

// A value of a stored dictionary as text: texts as they stand, numbers as their
// decimal form (the service may send either); anything else is absent.
QString textOf(const ArchiveValue& v) {
    switch (v.type()) {
        case ArchiveValue::Type::String:
            return v.toString();
        case ArchiveValue::Type::Integer:
            return QString::number(v.toInteger());
        case ArchiveValue::Type::Real:
            // Fifteen significant digits keep 0.1 as "0.1" instead of showing its binary
            // remainder.
            return QString::number(v.toReal(), 'g', 15);
        case ArchiveValue::Type::Boolean:
            return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        default:
            return {};
    }
}

// The same for a value of the service's JSON.
QString textOf(const QJsonValue& v) {
    // Handled before jsonText so that a boolean gives the same "1" or "0" as the archive overload
    // above.
    if (v.isBool()) return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return jsonText(v);
}
bool has(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    // A JSON null counts as absent, like a key that is not there.
    return !v.isUndefined() && !v.isNull();
}
double doubleOf(const QJsonValue& v) {
    if (v.isDouble()) return v.toDouble();
    // The service's number may come as a text; it is then read from its characters.
    return service::doubleValue(textOf(v));
}

QString dayText(const QDateTime& wallClock) {
    // Service times are wall-clock readings held in UTC, so toUTC() leaves such a reading as it is
    // and no device zone enters the text.
    return wallClock.toUTC().toString(QStringLiteral("yyyy-MM-dd"));
}
QString timeText(const QDateTime& wallClock) {
    return wallClock.toUTC().toString(QStringLiteral("HH:mm:ss"));
}

// Dictionary keys of the flight fields that are plain texts, both ways.
struct FlightKey {
    const char* key;
    QString TripFlight::*member;
};
// flightDictionary writes by this table and flightFromDictionary reads by it, so one entry added
// here covers both directions. The keys are part of the stored and exchanged form.
const FlightKey kFlightTexts[] = {
    {"operating_airline", &TripFlight::AirlineName},
    {"operating_airlinecode", &TripFlight::AirlineCode},
    {"operating_flightnumber", &TripFlight::FlightNumber},
    {"depart_airportcode", &TripFlight::AirportCode},
    {"depart_airportname", &TripFlight::AirportName},
    {"depart_city", &TripFlight::City},
    {"arrival_airportcode", &TripFlight::DAirportCode},
    {"arrival_airportname", &TripFlight::DAirportName},
    {"arrival_city", &TripFlight::DCity},
};

// The date of one side of a flight dictionary: with its time when both are there.
void readSide(const ArchiveValue& d, const char* dateKey, const char* timeKey, QDateTime* date,
              bool* hasTime) {
    const QString day = textOf(d.entry(QLatin1String(dateKey)));
    const QString time = textOf(d.entry(QLatin1String(timeKey)));
    // A time without a day leaves both outputs untouched. A day alone gives midnight with hasTime
    // false, which tells it from a flight that really leaves at 00:00.
    if (!time.isEmpty() && !day.isEmpty()) {
        *date = TripStore::dayAndTimeFromText(day + QLatin1Char(' ') + time);
        *hasTime = true;
    } else if (!day.isEmpty()) {
        *date = TripStore::dayFromText(day);
        *hasTime = false;
    }
}

// A date of a TripIt record: "yyyy-MM-d HH:mm:ss" with its time, else its day.
QDateTime tripItDate(const std::shared_ptr<DateAndTime>& d) {
    // The date must be present for a result; the time is optional and is tested for null, not for
    // empty.
    if (!d || d->date.isNull()) return {};
    if (!d->time.isNull()) return service::wallClock(d->date + QLatin1Char(' ') + d->time);
    return TripStore::dayFromText(d->date);
}

int compareDates(const QDateTime& a, const QDateTime& b) {
    // An element without a date compares equal to each other one. That is no consistent order for
    // a whole list, which is why sortByDate works with keys that put undated elements last.
    if (!a.isValid() || !b.isValid()) return 0;
    return a < b ? -1 : (b < a ? 1 : 0);
}

QByteArray archive(const ArchiveValue& v) { return KeyedArchiver::archivedData(v); }

}  // namespace

// ---- basics -------------------------------------------------------------------------

// The kept reads and the connection they were prepared on.
struct TripStore::Reads {
    // Statements belong to the connection they were prepared on, so the pointer is kept beside
    // them and read() compares it before each use.
    sqlite3* db = nullptr;
    sql::Statement statements[10];
};

// One kept read in use: the statement, reset when the use ends (so that no read
// stays open on the connection).
class TripStore::ReadUse {
public:
    explicit ReadUse(sql::Statement& s) : s_(s) {}
    ~ReadUse() { s_.reset(); }
    // A copy would reset the statement while the other one is still stepping. read() can still
    // return a ReadUse by value, because C++17 builds the returned temporary directly in the
    // caller.
    ReadUse(const ReadUse&) = delete;
    ReadUse& operator=(const ReadUse&) = delete;
    sql::Statement& operator*() const { return s_; }
    sql::Statement* operator->() const { return &s_; }

private:
    sql::Statement& s_;
};

TripStore::TripStore(AppDelegateState& state)
    : state_(state), self_(std::make_shared<const TripStore*>(this)) {}

// Cleared in the body, before the members are destroyed, so that a flag read from now on finds no
// store instead of one half torn down.
TripStore::~TripStore() { self_.reset(); }

void TripStore::setDatabase(sqlite3* db) {
    // A null pointer goes back to the application's database. The waiting list and the kept rows
    // come from the former database and are dropped; list_ stays as it is, but with an empty stamp
    // isListCurrent no longer vouches for it.
    dbOverride_ = db;
    waiting_.reset();
    rows_.reset();
    builtStamp_ = {};
}

// Hands out one of the kept statements, prepared at its first use and reset before it is returned.
// The result can be an unusable statement when the table does not exist, so callers test it or
// rely on next() giving no row. The same read must not be taken twice at once, as both uses would
// step one statement.
TripStore::ReadUse TripStore::read(Read which) {
    // The TripIt reads leave the sorting of their archives to the list: sorting
    // whole rows made SQLite copy every archive into a temporary tree (spilled
    // to a file once it outgrew its cache), the larger part of a rebuild with
    // hundreds of TripIt trips. Trips are read by start date without their
    // archive; objects in row order, each joined to its trip by TripIt id, which
    // gives every trip its objects in the order an ordering by TripIt id did.
    static const char* const kSql[] = {
        "select * from PLENKOTRIPS",
        "select o.Objectid,o.Localtripid,o.PLENKOTRIPID,o.PLENKOOBJECTID,o.Lastupdated,o.Status,"
        "o.Objectdata,o.Objectdetail,o.isUpdate,k.Length,k.Departures from PLENKOOBJECTS o "
        "left join OBJECTDEPARTURES k on k.Objectid=o.Objectid",
        "select * from PLENKOOBJECTS",
        "select tripid,tripitid,tripname,lastupdated from tripit order by startdate asc",
        "select objid,tripitobjid,tripitid,objectdata,issyncing,qzobj from tripitobjects",
        "PRAGMA data_version",
        "PRAGMA schema_version",
        "select count(*) from sqlite_master where type='trigger' and tbl_name='PLENKOOBJECTS' "
        "and name in ('OBJECTDEPARTURES_insert','OBJECTDEPARTURES_update',"
        "'OBJECTDEPARTURES_delete')",
        // What the list's order needs of the bookings, without their archives:
        // length() of a blob reads the record's header, not the blob.
        ("select o.Objectid,o.Localtripid,o.PLENKOTRIPID,o.Status,length(o.Objectdata),k.Length,"
         "k.Departures from PLENKOOBJECTS o left join OBJECTDEPARTURES k on k.Objectid=o.Objectid"),
        "select * from PLENKOOBJECTS where Objectid=?",
    };
    // This checks the number of texts, not their order: they are indexed by the Read value, so a
    // text and its enumerator have to move together.
    static_assert(std::size(kSql) == std::extent_v<decltype(Reads::statements)>);
    if (!reads_) reads_ = std::make_unique<Reads>();
    sqlite3* const current = db();
    if (reads_->db != current) {
        // Another database: the reads of the former one are finalized (a closed
        // connection is released once its last statement is).
        for (auto& s : reads_->statements) s = sql::Statement();
        reads_->db = current;
    }
    sql::Statement& s = reads_->statements[int(which)];
    // A statement that failed to prepare stays empty and is tried again at the next call, so a
    // table created in the meantime is picked up.
    if (!s) s = sql::Statement(current, kSql[int(which)]);
    s.reset();
    return ReadUse(s);
}

sqlite3* TripStore::db() const { return dbOverride_ ? dbOverride_ : state_.database(); }
sqlite3* TripStore::staticdb() const { return state_.staticdatabase(); }
// With a local store present its flag is shared, so work done through either store marks the same
// one as busy; otherwise the trip store has a flag of its own.
sql::BusyFlag& TripStore::busy() { return state_.store ? state_.store->busyFlag() : ownBusy_; }
bool TripStore::tablet() const {
    // The override decides when it is set. The answer matters for what is written: the two kinds
    // of device store empty texts and new trips differently.
    return tabletOverride_ ? *tabletOverride_ : DeviceProfile::current().isTablet();
}
TripObjectList& TripStore::tripList() {
    // A waiting list has to be complete before a caller may walk or change it. The reference is to
    // list_ itself, so a later build changes what it refers to.
    finishWaitingList();
    return list_;
}

const TripObjectList& TripStore::tripList() const {
    // Making a waiting list changes what the store holds, not what it answers.
    const_cast<TripStore*>(this)->finishWaitingList();
    return list_;
}

QDateTime TripStore::dayFromText(const QString& text) {
    // Eight characters fit "2024-3-7" and ten fit "2024-03-07". Anything outside that range, such
    // as a text that already has a time, is no day. The day is read as its midnight.
    if (text.size() < 8 || text.size() > 10) return {};
    return service::wallClock(text + QStringLiteral(" 00:00:00"));
}

QDateTime TripStore::dayAndTimeFromText(const QString& text) { return service::wallClock(text); }

int TripStore::tripDateSort(const TripFlight& a, const TripFlight& b) {
    return compareDates(a.DepartureDate, b.DepartureDate);
}
int TripStore::tripObjDateSort(const TripObject& a, const TripObject& b) {
    return compareDates(a.startdate, b.startdate);
}

namespace {
// Sorts by a date of each element, the ones without a date last, keeping the order
// of equal ones: each date read once, the elements moved once.
template <class List, class DateOf>
void sortByDate(List& list, DateOf dateOf) {
    if (list.size() < 2) return;
    // Pairs of key and old position: dates 20, none, 10 give (20,0), (max,1), (10,2), which sort
    // to positions 2, 0, 1.
    std::vector<std::pair<qint64, qsizetype>> keys;
    keys.reserve(size_t(list.size()));
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QDateTime& d = dateOf(*list[i]);
        keys.emplace_back(d.isValid() ? d.toMSecsSinceEpoch() : std::numeric_limits<qint64>::max(),
                          i);
    }
    // Comparing the key alone and sorting stably keeps elements with equal times, and the undated
    // ones among themselves, in their former order.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    List sorted;
    sorted.reserve(list.size());
    for (const auto& k : keys) sorted.append(std::move(list[k.second]));
    list = std::move(sorted);
}
}  // namespace

void TripStore::sortFlights(TripFlightList& flights) {
    sortByDate(flights, [](const TripFlight& f) -> const QDateTime& { return f.DepartureDate; });
}

void TripStore::sortTrips(TripObjectList& trips) {
    sortByDate(trips, [](const TripObject& t) -> const QDateTime& { return t.startdate; });
}

bool TripStore::isTimeStampFor(int d, int a) {
    // Offsets on the same side of UTC do not count as a crossing. On opposite sides the hours
    // between them must reach 15: +9 and -8 make 17 and count, +5 and -8 make 13 and do not. With
    // one offset at 0 the other alone would have to reach 15.
    if (d < 0 && a < 0) return false;
    if (d > 0 && a > 0) return false;
    if (std::abs(d) + std::abs(a) < 15) return false;
    return true;
}

QString TripStore::airportZoneName(const QString& code) const {
    // Null stands for no code, no reference database, an unknown airport or an airport without a
    // zone; airportOffsetHours treats them all alike.
    if (code.isEmpty() || !staticdb()) return {};
    AirportCodes lookup(staticdb());
    if (!lookup.getAirportDetails(code)) return {};
    return lookup.timeZone().isNull() ? QString() : lookup.timeZone();
}

int TripStore::airportOffsetHours(const QString& code, const QDateTime& at) const {
    const QString zone = airportZoneName(code);
    // An unknown zone counts as UTC, so such an airport can only be judged by the other one's
    // offset.
    if (zone.isEmpty()) return 0;
    const QTimeZone tz(zone.toUtf8());
    // The offset is the one in force at the given moment, summer time included. Truncation makes
    // 5:30 into 5 and -3:30 into -3.
    return tz.isValid() ? tz.offsetFromUtc(at) / 3600 : 0;  // truncated towards zero
}

// The airport offsets one list build needs, looked up on demand and kept by code. All flights of
// the build share it, so an airport met many times costs one lookup, and all offsets belong to the
// same moment.
struct TripStore::Zones {
    std::weak_ptr<const TripStore*> store;
    QDateTime at;

    int hoursOf(const QString& code) {
        // Held during the lookup too, so that two readers asking for the same code do not both go
        // to the database.
        std::lock_guard lock(mutex_);
        const auto it = hours_.constFind(code);
        if (it != hours_.constEnd()) return *it;
        const auto alive = store.lock();
        // When the store has been destroyed there is no database to ask, and 0 is kept for the
        // code.
        const int h = alive ? (*alive)->airportOffsetHours(code, at) : 0;
        hours_.insert(code, h);
        return h;
    }

private:
    std::mutex mutex_;
    QHash<QString, int> hours_;
};

// The moment is fixed here rather than when a flag is read, so flags read minutes apart still
// agree with each other.
TripStore::ZonesAt TripStore::zonesNow() const {
    auto z = std::make_shared<Zones>();
    z->store = self_;
    z->at = Clock::now();
    return z;
}

// The answers of one row, kept as bytes until somebody asks. The two readings are independent:
// offsets() serves the date-line flags cheaply, all() decodes the full records. Flights made from
// the row share one object, so each reading happens at most once for them.
struct TripStore::StoredAnswers {
    QByteArray bytes;
    bool keyed = false;  // Objectdetail: { tracking id: answer }

    // Every answer, decoded on the first call.
    const ArchiveValue& all() const {
        std::call_once(once_, [this] {
            UnarchiveResult r = KeyedUnarchiver::unarchive(bytes, answerClasses());
            // Unreadable bytes leave the value Null. The once flag is spent all the same, so the
            // failure is remembered and not tried again.
            if (r.ok()) all_ = std::move(r.root);
        });
        return all_;
    }
    // Keyed: each answer's airports' offsets (departure, arrival) by tracking id,
    // read on the first call without the rest of the answers.
    const QHash<QString, std::pair<int, int>>& offsets() const {
        std::call_once(offsetsOnce_, [this] {
            // The unkeyed form of the TripIt rows is an array without ids, so nothing could be
            // looked up; their flights get the flag from the segments instead.
            if (!keyed) return;
            const UnarchiveResult r = KeyedUnarchiver::unarchive(bytes, offsetClasses());
            if (!r.ok() || r.root.type() != ArchiveValue::Type::Dictionary) return;
            const std::vector<QString>& ids = r.root.dictionaryKeys();
            for (size_t i = 0; i < ids.size(); ++i)
                if (const auto o = r.root.items()[i].toObject<AnswerOffsets>())
                    offsets_.insert(ids[i], {o->departure, o->arrival});
        });
        return offsets_;
    }

private:
    mutable std::once_flag once_, offsetsOnce_;
    mutable ArchiveValue all_;
    mutable QHash<QString, std::pair<int, int>> offsets_;
};

TripStore::Answers TripStore::storedAnswers(const QByteArray& bytes, bool keyed) {
    if (bytes.isEmpty()) return {};
    auto s = std::make_shared<StoredAnswers>();
    // The incoming bytes may be a view into SQLite's memory that ends with the next step, while
    // this object outlives the whole read.
    s->bytes = QByteArray(bytes.constData(), bytes.size());  // a copy of its own
    s->keyed = keyed;
    return s;
}

// Gives the flight its answer and its date-line flag without decoding either. The tracking id must
// be set before this call, since both functions capture it by value. With no answers or no
// tracking id the flight's present answer is left alone and the flag rests on the zones.
void TripStore::attachAnswer(TripFlight& f, const Answers& answers, const ZonesAt& zones) const {
    // The row's answer of the flight's tracking id, when its offsets read: whether
    // there is one is found when the flight's answer or flag is first read.
    const Answers own = answers && !f.trackingId.isEmpty() ? answers : nullptr;
    if (own) {
        // A record of its own: the decoded answers are kept between rebuilds, and an
        // edit a screen makes to one list's record must not reach the next list.
        f.qzobj = TripAnswer::whenRead([own, id = f.trackingId]() -> TripAnswer::Record {
            // The offsets are read first because they are cheap: for an id the row does not have,
            // the full decoding is never started.
            if (!own->offsets().contains(id)) return nullptr;
            const auto answer = own->all().value(id).toObject<FlightObject>();
            return answer ? answer->copy() : nullptr;
        });
    }
    // The airport codes are captured too, so a later change of the flight's airports does not
    // alter a flag still unread.
    f.isTimeStamp = DateLineFlag::whenRead(
        [own, zones, id = f.trackingId, from = f.AirportCode, to = f.DAirportCode] {
            if (own) {
                const auto it = own->offsets().constFind(id);
                // The offsets in the stored answer win. The zones of the two airports are asked
                // only when the row has no answer for this flight.
                if (it != own->offsets().constEnd()) return isTimeStampFor(it->first, it->second);
            }
            return isTimeStampFor(zones->hoursOf(from), zones->hoursOf(to));
        });
}

// ---- row forms ------------------------------------------------------------------------

ArchiveValue TripStore::flightDictionary(const TripFlight& f, sqlite3* staticdatabase,
                                         bool tablet) {
    // Builds the stored form of one flight. Texts that are null are left out while empty ones are
    // written, so that reading back keeps absent and empty apart for the plain texts.
    ArchiveValue d = ArchiveValue::dictionary();
    auto put = [&](const char* key, const QString& value) {
        if (!value.isNull()) d.insert(QLatin1String(key), ArchiveValue::string(value));
    };
    for (const FlightKey& k : kFlightTexts) put(k.key, f.*(k.member));
    if (f.DepartureDate.isValid()) {
        put("depart_date", dayText(f.DepartureDate));
        put("depart_time", timeText(f.DepartureDate));
    }
    if (f.ArrivalDate.isValid()) {
        put("arrival_date", dayText(f.ArrivalDate));
        put("arrival_time", timeText(f.ArrivalDate));
    }
    put("notes", f.ConfNumber);
    // Testing the answer decodes it if it is still waiting.
    if (f.qzobj) put("aircraft", f.qzobj->ActualAircraftType);
    auto zone = [&](const char* key, const QString& code) {
        if (code.isEmpty() || !staticdatabase) return;
        AirportCodes lookup(staticdatabase);
        if (!lookup.getAirportDetails(code)) return;
        // An airport that is known but has no zone is treated by device: on a tablet the key is
        // left out, elsewhere it is written with an empty text. An unknown airport writes no key
        // on either.
        if (tablet && lookup.timeZone().isEmpty()) return;
        put(key, lookup.timeZone().isNull() ? QStringLiteral("") : lookup.timeZone());
    };
    zone("depart_timezone", f.AirportCode);
    zone("arrival_timezone", f.DAirportCode);
    // Stored only with content, and read back the same way, so an absent confirmation stays null
    // in the flight.
    if (!f.airlineConfirmationNumber.isEmpty()) put("confirmation", f.airlineConfirmationNumber);
    return d;
}

std::shared_ptr<TripFlight> TripStore::flightFromDictionary(const ArchiveValue& d) {
    // The reverse of flightDictionary as far as the flight has fields for it: the aircraft and the
    // two time zones are not read back. The tracking id is not made here, and callers that need it
    // call updateTrackingId afterwards.
    auto f = std::make_shared<TripFlight>();
    for (const FlightKey& k : kFlightTexts)
        f.get()->*(k.member) = textOf(d.entry(QLatin1String(k.key)));
    const QString confirmation = textOf(d.entry(QLatin1String("confirmation")));
    if (!confirmation.isEmpty()) f->airlineConfirmationNumber = confirmation;
    readSide(d, "depart_date", "depart_time", &f->DepartureDate, &f->isDepartureTime);
    readSide(d, "arrival_date", "arrival_time", &f->ArrivalDate, &f->isArrivalTime);
    f->ConfNumber = textOf(d.entry(QLatin1String("notes")));
    return f;
}

ArchiveValue TripStore::tripDataDictionary(const TripObject& t, bool tablet) {
    ArchiveValue d = ArchiveValue::dictionary();
    auto put = [&](const char* key, const QString& value) {
        // On a tablet an empty name counts like a missing one and writes no key.
        if (value.isNull() || (tablet && value.isEmpty())) return;
        d.insert(QLatin1String(key), ArchiveValue::string(value));
    };
    put("name", t.tripName);
    if (t.startdate.isValid()) put("start_date", dayText(t.startdate));
    return d;
}

ArchiveValue TripStore::archiveValueFromJson(const QJsonValue& v) {
    switch (v.type()) {
        case QJsonValue::String:
            return ArchiveValue::string(v.toString());
        case QJsonValue::Bool:
            return ArchiveValue::boolean(v.toBool());
        case QJsonValue::Double: {
            const double d = v.toDouble();
            // JSON has one number type, so whole values are told apart here: 12.0 is stored as the
            // integer 12, 12.5 stays real. The limit lies just under 2^53 (about 9.007e15), up to
            // which a double holds each whole number exactly.
            if (d == std::trunc(d) && std::fabs(d) < 9.0e15)
                if (const auto whole = checkedInteger<qint64>(d))
                    return ArchiveValue::integer(*whole);
            return ArchiveValue::real(d);
        }
        case QJsonValue::Array: {
            std::vector<ArchiveValue> items;
            // Null elements are kept as Null values, so the positions in the array stay those of
            // the service.
            for (const QJsonValue& e : v.toArray()) items.push_back(archiveValueFromJson(e));
            return ArchiveValue::array(std::move(items));
        }
        case QJsonValue::Object: {
            ArchiveValue d = ArchiveValue::dictionary();
            const QJsonObject o = v.toObject();
            for (auto it = o.begin(); it != o.end(); ++it)
                d.insert(it.key(), archiveValueFromJson(it.value()));
            return d;
        }
        default:
            // JSON null and undefined both become the Null value.
            return {};
    }
}

QJsonValue TripStore::jsonFromArchiveValue(const ArchiveValue& v) {
    return KeyedArchiver::jsonDescription(v);
}

// ---- the trip list --------------------------------------------------------------------------

namespace {
// A blob column without a copy: valid until the statement steps again.
QByteArray rawBlob(const sql::Statement& s, int column) {
    // The blob is asked for before its size, the order in which SQLite gives the size of that same
    // blob form.
    const void* p = sqlite3_column_blob(s.handle(), column);
    const int n = sqlite3_column_bytes(s.handle(), column);
    if (!p || n <= 0) return {};
    // fromRawData does not own the bytes. Whoever keeps them past the row has to copy them, as
    // cached() and storedAnswers() do.
    return QByteArray::fromRawData(static_cast<const char*>(p), n);
}

// Decodes a blob at most once while its bytes stay the same. The map being filled is asked first,
// so equal blobs within one build share a value, then the map of the build before. Values found
// there are carried over, and what no row uses any more disappears when the new map replaces the
// old. Both arguments may be the same map, as when archives are read into the kept cache.
template <class Map, class Decode>
auto cached(const QByteArray& bytes, const Map& previous, Map& next, Decode decode) {
    using Value = typename Map::mapped_type;
    // Empty bytes give a default value, a null pointer for the maps used here, and are not
    // entered.
    if (bytes.isEmpty()) return Value();
    auto it = next.constFind(bytes);
    if (it != next.constEnd()) return *it;
    it = previous.constFind(bytes);
    if (it != previous.constEnd()) {
        next.insert(it.key(), *it);  // the previous key, shared rather than copied
        return *it;
    }
    Value v = decode(bytes);
    // The lookup key may be a view of SQLite's memory, so the stored one is a deep copy.
    next.insert(QByteArray(bytes.constData(), bytes.size()), v);  // a key of its own
    return v;
}
}  // namespace

std::shared_ptr<const TripStore::PlainBooking> TripStore::plainBooking(const ArchiveValue& object) {
    // The result is never null, even for an unreadable archive: it then simply has no flights.
    // That matters because a null booking in a BookingRow means that its archive was not read yet.
    auto b = std::make_shared<PlainBooking>();
    const ArchiveValue& flights = object.entry(QLatin1String("flights"));
    if (flights.type() != ArchiveValue::Type::Array) return b;
    const ArchiveValue& passengers = object.entry(QLatin1String("passengers"));
    const ArchiveValue& reservations = object.entry(QLatin1String("reservation_info"));
    qint64 index = 0;
    for (const ArchiveValue& element : flights.items()) {
        // Counted before the type test, so an element that is skipped still takes up a number.
        // With [flight, text, flight] the second flight gets 2, its real place in the stored
        // array, where saveMyFlight and updateSegment later write.
        const qint64 i = index++;
        if (element.type() != ArchiveValue::Type::Dictionary) continue;
        auto f = flightFromDictionary(element);
        f->segmentIndex = i;
        // Done once on the shared form, so the copies made for each list have the id already when
        // attachAnswer captures it.
        f->updateTrackingId();
        // Passengers and reservations belong to the whole booking and are repeated on each of its
        // flights.
        if (passengers.type() == ArchiveValue::Type::Array) f->passengers = passengers.items();
        if (reservations.type() == ArchiveValue::Type::Dictionary) f->reservations = reservations;
        b->flights.push_back(std::move(f));
    }
    return b;
}

std::shared_ptr<const TripStore::TripItBooking> TripStore::tripItBooking(
    std::shared_ptr<AirObject> air) {
    auto b = std::make_shared<TripItBooking>();
    b->air = std::move(air);
    // A record that did not decode, or has no segments, gives a booking with no flights.
    if (!b->air || !b->air->Segment) return b;
    qint64 index = 0;
    for (const auto& seg : *b->air->Segment) {
        const qint64 i = index++;
        if (!seg) continue;
        auto f = std::make_shared<TripFlight>();
        // Each flight keeps the whole record alive through this shared pointer.
        f->airObj = b->air;
        // The marketing number is preferred and the operating one stands in when it is null; the
        // airline code and name below follow the same rule, each on its own.
        f->FlightNumber = seg->marketing_flight_number.isNull() ? seg->operating_flight_number
                                                                : seg->marketing_flight_number;
        f->City = seg->start_city_name;
        f->DCity = seg->end_city_name;
        f->AirportCode = seg->start_airport_code;
        f->DAirportCode = seg->end_airport_code;
        f->DepartureDate = tripItDate(seg->StartDateTime);
        f->ArrivalDate = tripItDate(seg->EndDateTime);
        f->AirlineCode = seg->marketing_airline_code.isNull() ? seg->operating_airline_code
                                                              : seg->marketing_airline_code;
        f->AirlineName =
            seg->marketing_airline.isNull() ? seg->operating_airline : seg->marketing_airline;
        f->segmentIndex = i;
        f->updateTrackingId();
        // A side without a date-time counts as offset 0.
        const int d = seg->StartDateTime ? service::intValue(seg->StartDateTime->utc_offset) : 0;
        const int a = seg->EndDateTime ? service::intValue(seg->EndDateTime->utc_offset) : 0;
        // The segment itself carries the offsets, so the flag is set at once and needs neither the
        // answer nor the reference database.
        f->isTimeStamp = isTimeStampFor(d, a);
        b->flights.push_back(std::move(f));
    }
    return b;
}

std::shared_ptr<const TripStore::PlainBooking> TripStore::decodePlain(const QByteArray& bytes,
                                                                      Decoded& next) {
    // Passing an empty blob to cached() would give a null pointer, which would read as an archive
    // still left in the store; an empty booking is returned instead.
    if (bytes.isEmpty()) return plainBooking({});
    return cached(bytes, decoded_.plain, next.plain, [this](const QByteArray& b) {
        // Counts real decodings only, as the function is not called for a blob found in either
        // map.
        ++bookingsDecoded_;
        return plainBooking(unarchiveDictionary(b, plainClasses()));
    });
}

TripStore::Answers TripStore::decodeAnswers(const QByteArray& bytes, Decoded& next, bool keyed) {
    // Two maps, because the same bytes mean different things: a dictionary by tracking id for the
    // local bookings, an array for the TripIt ones.
    return cached(bytes, keyed ? decoded_.answers : decoded_.tripItAnswers,
                  keyed ? next.answers : next.tripItAnswers,
                  [keyed](const QByteArray& b) { return storedAnswers(b, keyed); });
}

std::shared_ptr<const TripStore::TripItBooking> TripStore::decodeBooking(const sql::Statement& s,
                                                                         int column,
                                                                         Decoded& next) {
    // An empty blob gives a null booking here, and readRows leaves such a row out.
    return cached(rawBlob(s, column), decoded_.bookings, next.bookings, [](const QByteArray& b) {
        return tripItBooking(
            KeyedUnarchiver::unarchiveObject<AirObject>(b, AirObject::archiveClasses()));
    });
}

// A PLENKOTRIPS row (the statement is on it) as a trip, without its flights (and
// without what its Tripdata holds unless `decodeData`).
std::shared_ptr<TripObject> TripStore::tripFromRow(const sql::Statement& s, bool decodeData) {
    auto t = std::make_shared<TripObject>();
    // The columns are taken by position in the order of "select *", so the order in which the
    // table was created is part of this code.
    t->tripid = s.integer(0);
    t->plenkoid = s.text(1);
    t->LastupdatedTime = s.real(2);
    t->Status = int(s.integer(3));
    if (decodeData) readTripData(*t, rawBlob(s, 4));
    return t;
}

void TripStore::readTripData(TripObject& t, const QByteArray& bytes) {
    const ArchiveValue data = unarchiveDictionary(bytes, plainClasses());
    // An unreadable archive gives Null, whose entries are absent, and the trip then has a null
    // name and an invalid start date.
    t.tripName = textOf(data.entry(QLatin1String("name")));
    t.startdate = dayFromText(textOf(data.entry(QLatin1String("start_date"))));
}

// Reads the local trips in table order. With tripData given, names and dates stay undecoded and
// each trip's archive is kept at the trip's own index, to be decoded by tripForm when needed.
// False means that the table could not be read at all, which is different from having no trips.
bool TripStore::readLocalTrips(TripObjectList& out,
                               std::vector<std::optional<QByteArray>>* tripData) {
    const ReadUse use = read(Read::Trips);
    sql::Statement& s = *use;
    if (!s) return false;
    while (s.next()) {
        auto t = tripFromRow(s, !tripData);
        // Must come before both appends: a trip left out of one list but not the other would shift
        // the archives against the trips.
        if (t->Status == kTripStatusDeleted) continue;
        out.append(std::move(t));
        // Taken through blob(), not rawBlob(), as it is kept beyond the next step.
        if (tripData) tripData->emplace_back(s.blob(4));
    }
    return true;
}

// ---- building the list: what a build read (or the last build read, while the store
// has not changed since), then the list made of new copies of it

// A PLENKOOBJECTS row as a build reads it: its columns and its archives decoded,
// or its archives left in the store with the departures stored beside it.
struct TripStore::BookingRow {
    qint64 rowId = 0, localTripId = 0;
    QString plenkoTripId, plenkoObjectId, isUpdate;
    double lastUpdated = 0;
    int status = 0;
    std::shared_ptr<const PlainBooking> booking;  // null while left in the store
    qint64 archiveLength = 0;
    std::vector<qint64> departures;  // stored (kNoDeparture for none); valid when stored
    bool stored = false;             // the row's entry in OBJECTDEPARTURES is valid
    Answers answers;                 // tracking id -> FlightObject
};

// A tripitobjects row.
struct TripStore::TripItRow {
    qint64 objid = 0, tripitid = 0;
    std::shared_ptr<const TripItBooking> booking;
    Answers answers;  // FlightObjects
};

// What the last read of the store gave, kept as templates. The trips here are copied for each list
// and carry no flights, so a screen that edits its list does not change what the next build starts
// from.
struct TripStore::Rows {
    Stamp stamp;
    bool tripsRead = false;  // false: PLENKOTRIPS did not prepare (the list stays)
    TripObjectList trips;    // the local trips without deleted ones, without flights
    // Each trip's Tripdata while it is not decoded (the trip's name and start date
    // unset); empty when every trip was read decoded.
    std::vector<std::optional<QByteArray>> tripData;
    std::vector<std::pair<qsizetype, BookingRow>> bookings;  // by index in trips
    TripObjectList tripItTrips;                              // by start date
    std::vector<TripItRow> tripItObjects;
};

// The list while it waits to be made: the shown trips in list order (local trips
// only), each with its flights' departures in the list's order, and the trips
// made so far (by index in Rows::trips).
struct TripStore::Waiting {
    struct Trip {
        // The index in Rows::trips, which differs from the trip's place on the screen: sections
        // follow the start dates, forms the table order.
        qsizetype form = 0;
        std::vector<qint64> departures;  // sorted as sortFlights sorts the flights
    };
    std::vector<Trip> trips;
    std::vector<std::vector<size_t>> bookingsOf;  // by index in Rows::trips
    std::vector<std::shared_ptr<TripObject>> made;
    ZonesAt zones;
    size_t nextToMake = 0;  // the first shown trip makeWaitingListPart has not made
};

namespace {
// Marks a flight without a date in the stored departures. The smallest value is used since 0 is a
// real moment, midnight of 1 January 1970.
constexpr qint64 kNoDeparture = std::numeric_limits<qint64>::min();

// The stored departures: 8 bytes each, little endian; none when the bytes are
// not a whole number of them.
std::optional<std::vector<qint64>> departuresFrom(const QByteArray& bytes) {
    // No bytes at all is a valid list of zero departures; 12 bytes, for one, are not a list and
    // give nullopt.
    if (bytes.size() % 8 != 0) return std::nullopt;
    std::vector<qint64> out(size_t(bytes.size() / 8));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = qFromLittleEndian<qint64>(bytes.constData() + i * 8);
    return out;
}

QByteArray departureBytes(const std::vector<qint64>& departures) {
    QByteArray out(qsizetype(departures.size() * 8), Qt::Uninitialized);
    for (size_t i = 0; i < departures.size(); ++i)
        qToLittleEndian<qint64>(departures[i], out.data() + i * 8);
    return out;
}

qint64 departureOf(const QDateTime& d) { return d.isValid() ? d.toSecsSinceEpoch() : kNoDeparture; }

// The sort key of a departure as sortByDate has it: the ones without one last.
qint64 sortKey(qint64 departure) {
    // Stored departures are in seconds and sortByDate compares milliseconds, hence the factor.
    // Undated ones get the same largest key as there, so both ways of sorting give one order.
    return departure == kNoDeparture ? std::numeric_limits<qint64>::max() : departure * 1000;
}

// Whether a stored departure lies before the day before `today` (isOlderFlight of
// its wall-clock reading, which is in UTC: its day starts at a multiple of 86,400).
bool departsBeforeYesterday(qint64 departure, const QDate& today) {
    // 2440588 is the Julian day of 1 January 1970. With today as 3 January 1970 the limit is 1 *
    // 86400: a departure at 86399 lies before yesterday, one at 86400 does not. A flight without a
    // date is not counted as past.
    return departure != kNoDeparture &&
           departure < (today.addDays(-1).toJulianDay() - 2440588) * 86400;
}
}  // namespace

std::vector<qint64> TripStore::departuresOf(const PlainBooking& booking) {
    // In the booking's own order, one entry per flight, undated ones included, so the size is also
    // the number of flights. Sorting is left to the list.
    std::vector<qint64> out;
    out.reserve(booking.flights.size());
    for (const auto& f : booking.flights) out.push_back(departureOf(f->DepartureDate));
    return out;
}

TripStore::BookingRow TripStore::bookingColumns(const sql::Statement& s) {
    // Serves both forms of the read: plain "select *" gives columns 0 to 8, the joined one adds
    // the stored length and departures as 9 and 10. The archives themselves are not decoded here.
    BookingRow r;
    r.rowId = s.integer(0);
    r.localTripId = s.integer(1);
    r.plenkoTripId = s.text(2);
    r.plenkoObjectId = s.text(3);
    r.lastUpdated = s.real(4);
    r.status = int(s.integer(5));
    r.isUpdate = s.text(8);
    r.archiveLength = sqlite3_column_bytes(s.handle(), 6);
    // The stored departures count only if they were made from an archive of the present size: an
    // entry saying 900 beside an archive of 912 bytes is ignored. Without an entry the join gives
    // null.
    if (s.columnCount() > 10 && !s.isNull(9) && s.integer(9) == r.archiveLength) {
        if (auto d = departuresFrom(rawBlob(s, 10))) {
            r.departures = std::move(*d);
            r.stored = true;
        }
    }
    return r;
}

// With a cache the archives go through it and are shared between builds; without one they are
// decoded for this call alone.
TripStore::BookingRow TripStore::bookingRow(const sql::Statement& s, Decoded* next) {
    BookingRow r = bookingColumns(s);
    r.booking = next ? decodePlain(rawBlob(s, 6), *next)
                     : plainBooking(unarchiveDictionary(s.blob(6), plainClasses()));
    r.answers =
        next ? decodeAnswers(rawBlob(s, 7), *next, true) : storedAnswers(rawBlob(s, 7), true);
    return r;
}

const TripStore::PlainBooking& TripStore::bookingOf(BookingRow& r) {
    // Every caller has had the archives read (readArchives) before.
    static const PlainBooking none;
    return r.booking ? *r.booking : none;
}

TripFlightList TripStore::flightsOf(BookingRow& r, const ZonesAt& zones) {
    const PlainBooking& booking = bookingOf(r);
    TripFlightList out;
    out.reserve(qsizetype(booking.flights.size()));
    for (const auto& form : booking.flights) {
        // Each call makes new flights from the shared form, so no two lists hold the same flight
        // object. The row's columns are then laid over the copy, because the archive does not hold
        // them.
        auto f = std::make_shared<TripFlight>(*form);
        f->rowId = r.rowId;
        f->localtripid = r.localTripId;
        f->PlenkoTripId = r.plenkoTripId;
        f->flightPlenkoid = r.plenkoObjectId;
        f->LastupdatedTime = r.lastUpdated;
        f->Status = r.status;
        f->isFirstTimeUpdated = r.isUpdate;
        // Comes after the copy, which already has its tracking id and airport codes.
        attachAnswer(*f, r.answers, zones);
        out.append(std::move(f));
    }
    return out;
}

// A mark of the store's state, compared to learn whether rows read earlier still hold. SQLite's
// change counter covers this connection's writes, data_version the commits of other connections,
// and schema_version the tables themselves. If a value cannot be read the stamp stays empty, with
// a null database.
TripStore::Stamp TripStore::stamp() {
    Stamp st;
    st.db = db();
    if (!st.db) return st;
    st.changes = sqlite3_total_changes64(st.db);
    for (const Read which : {Read::DataVersion, Read::SchemaVersion}) {
        const ReadUse use = read(which);
        if (!use->next()) return {};
        (which == Read::DataVersion ? st.dataVersion : st.schemaVersion) = use->integer(0);
    }
    return st;
}

bool TripStore::departuresKept() {
    const ReadUse use = read(Read::DepartureTriggers);
    // All three triggers have to be there. With one missing, a change to a booking could have left
    // an old entry behind.
    return use->next() && use->integer(0) == 3;
}

// Reads the whole state a list is made from. With `keep`, trip names and the archives of bookings
// whose departures are stored stay undecoded for a quick start; otherwise all is decoded. It fills
// a new cache that takes over from the old one at the end, so values for rows that went away are
// let go.
std::unique_ptr<TripStore::Rows> TripStore::readRows(const Stamp& stamp, bool keep) {
    auto rows = std::make_unique<Rows>();
    rows->stamp = stamp;
    Decoded next;
    rows->tripsRead = readLocalTrips(rows->trips, keep ? &rows->tripData : nullptr);
    // Without a trips table there is nothing to join, and the TripIt tables are not read either;
    // makeList then keeps the present list.
    if (!rows->tripsRead) {
        decoded_ = std::move(next);
        return rows;
    }
    const TripObjectList& trips = rows->trips;

    // Bookings, joined to their trip by service id or by local id: the first trip
    // in list order that matches either, found through the first trip of each id
    // rather than by a walk of the list per row. A deleted booking gives no flight.
    QHash<QString, qsizetype> byServiceId;
    QHash<qint64, qsizetype> byLocalId;
    byServiceId.reserve(trips.size());
    byLocalId.reserve(trips.size());
    for (qsizetype i = trips.size() - 1; i >= 0; --i) {  // the first of equal ids wins
        if (!trips[i]->plenkoid.isEmpty()) byServiceId[trips[i]->plenkoid] = i;
        byLocalId[trips[i]->tripid] = i;
    }
    if (!trips.isEmpty()) {  // without a trip no booking joins one
        // With the departures beside the archives when their table is there (and
        // trusted), else the archives alone. Kept, the columns alone: the archives
        // of a booking with its departures stored stay in the store until its trip
        // is made, the others are read by row id after the columns.
        const bool kept = departuresKept();
        // Testing the statement shows whether it could be prepared, which fails when the
        // departures table is missing. The result picks the leanest read that works: columns
        // alone, archives with departures, or archives alone.
        const bool columnsOnly = keep && kept && bool(*read(Read::BookingColumns));
        const bool withDepartures = !columnsOnly && bool(*read(Read::Bookings));
        const ReadUse bookings = read(columnsOnly      ? Read::BookingColumns
                                      : withDepartures ? Read::Bookings
                                                       : Read::PlainBookings);
        sql::Statement& s = *bookings;
        std::vector<size_t> unstored;
        const int statusColumn = columnsOnly ? 3 : 5;
        while (s.next()) {
            const qint64 localTripId = s.integer(1);
            QString plenkoTripId = s.text(2);
            // The number of trips stands for no match. If the service id gives trip 5 and the
            // local id trip 2, the booking joins trip 2; if neither matches, it is skipped.
            qsizetype at = trips.size();
            if (!plenkoTripId.isEmpty()) at = byServiceId.value(plenkoTripId, at);
            // Local ids start at 1; a 0 means that the booking has not been tied to a local trip.
            if (localTripId > 0) at = std::min(at, byLocalId.value(localTripId, trips.size()));
            if (at == trips.size() || int(s.integer(statusColumn)) == kTripStatusDeleted) continue;
            if (columnsOnly) {
                BookingRow r;
                r.rowId = s.integer(0);
                r.localTripId = localTripId;
                r.plenkoTripId = std::move(plenkoTripId);
                r.status = kTripStatusInStep;  // read with the archives
                r.archiveLength = s.integer(4);
                // The same check by length as in bookingColumns, with the positions of the shorter
                // read.
                if (!s.isNull(5) && s.integer(5) == r.archiveLength) {
                    if (auto d = departuresFrom(rawBlob(s, 6))) {
                        r.departures = std::move(*d);
                        r.stored = true;
                    }
                }
                // The index is taken before the append below, so it is the place the row is about
                // to get.
                if (!r.stored) unstored.push_back(rows->bookings.size());
                rows->bookings.emplace_back(at, std::move(r));
                continue;
            }
            ++archivesRead_;
            BookingRow r = bookingRow(s, &next);
            // Without the triggers a change that kept the archive's length would go unnoticed, so
            // the entry is not relied on and the row is listed for storing again.
            if (!kept) r.stored = false;
            rows->bookings.emplace_back(at, std::move(r));
        }
        // Only the columns-only walk fills this list, so in the other cases the call returns at
        // once.
        readArchives(*rows, unstored, next);
    }

    // TripIt trips.
    {
        const ReadUse tripitTrips = read(Read::TripItTrips);
        sql::Statement& tt = *tripitTrips;
        while (tt.next()) {
            auto t = std::make_shared<TripObject>();
            t->tripid = tt.integer(0);
            t->tripitid = tt.integer(1);
            t->isTripit = true;
            t->tripName = tt.text(2);
            // No time (or one no date can hold) leaves the trip without one.
            const double updated = tt.real(3);
            const std::optional<qint64> updatedMs = checkedMSecs(updated);
            // The time is in seconds and may have a fraction; checkedMSecs gives nothing for one
            // out of range.
            if (updated > 0 && updatedMs)
                t->lastupdated = QDateTime::fromMSecsSinceEpoch(*updatedMs, Qt::UTC);
            rows->tripItTrips.append(std::move(t));
        }
    }

    // TripIt objects, each with the first TripIt trip of its TripIt id.
    {
        // Collected so that objects of a TripIt trip that is gone are dropped before their
        // archives are decoded. makeList relies on this, as it looks up the trip of each object
        // without testing for a missing one.
        QSet<qint64> tripItIds;
        for (const auto& t : rows->tripItTrips) tripItIds.insert(t->tripitid);
        const ReadUse tripitObjects = read(Read::TripItObjects);
        sql::Statement& to = *tripitObjects;
        while (to.next()) {
            TripItRow r;
            r.tripitid = to.integer(2);
            if (!tripItIds.contains(r.tripitid)) continue;
            r.objid = to.integer(0);
            r.booking = decodeBooking(to, 3, next);
            r.answers = decodeAnswers(rawBlob(to, 5), next, false);
            if (r.booking) rows->tripItObjects.push_back(std::move(r));
        }
    }
    // Only now, since decoding looked into the former cache during the whole read.
    decoded_ = std::move(next);
    return rows;
}

// Completes bookings whose archives were left in the store, given by their index in rows.bookings.
// The caller has to make sure that the store still is as the rows describe it; the methods here do
// so by comparing stamps inside a transaction.
void TripStore::readArchives(Rows& rows, const std::vector<size_t>& which, Decoded& next) {
    if (which.empty()) return;
    // The PLENKOOBJECTS row as a build reads it (the row is there, the store being
    // as the rows were read), with the departures the start's read found stored
    // beside it.
    auto complete = [&](BookingRow& r, const sql::Statement& s) {
        ++archivesRead_;
        BookingRow whole = bookingRow(s, &next);
        // These statements do not join the departures table, so the new row has none. Without
        // carrying them over, the booking would look unstored and be written again.
        whole.departures = std::move(r.departures);
        whole.stored = r.stored;
        r = std::move(whole);
    };
    // A few by row id; many in one walk of the table, cheaper than a search each.
    // A trip made on its own reads its bookings by row id unless they are a large
    // part of the table, so that the trips made one by one walk it no more than once
    // or twice in all.
    constexpr size_t kSearchedAtMost = 16;
    // With 400 bookings the limit is 50: up to 50 are searched by row id, 51 or more are read in
    // one walk. With 80 bookings an eighth is 10, so the lower bound of 16 applies.
    if (which.size() <= std::max(kSearchedAtMost, rows.bookings.size() / 8)) {
        const ReadUse use = read(Read::BookingArchives);
        sql::Statement& s = *use;
        for (const size_t b : which) {
            BookingRow& r = rows.bookings[b].second;
            // A booking read in the meantime is left alone, so an index may be passed twice.
            if (r.booking) continue;
            s.reset();
            s.bindInt(1, r.rowId);
            if (s.next()) complete(r, s);
        }
        return;
    }
    QHash<qint64, size_t> byRowId;
    byRowId.reserve(qsizetype(which.size()));
    for (const size_t b : which)
        if (!rows.bookings[b].second.booking) byRowId.insert(rows.bookings[b].second.rowId, b);
    const ReadUse use = read(Read::PlainBookings);
    sql::Statement& s = *use;
    // The walk ends as soon as the last wanted row is found, not at the end of the table.
    while (!byRowId.isEmpty() && s.next()) {
        const auto it = byRowId.constFind(s.integer(0));
        if (it == byRowId.constEnd()) continue;
        complete(rows.bookings[*it].second, s);
        byRowId.erase(it);
    }
}

// Reads archives left in the store for a waiting list. False means that the rows no longer match
// the store, and the caller must replace the list. With nothing left to read it is true without a
// look at the store.
bool TripStore::readLeftArchives(const std::vector<size_t>& which) {
    if (!rows_) return false;
    if (which.empty()) return true;
    sql::BusyGuard guard(busy());
    // Stamp and archives have to be of one moment; otherwise another connection could write
    // between the comparison and the read.
    sql::Transaction snapshot(db());
    if (!(stamp() == rows_->stamp)) return false;
    // Previous and next cache are the same here, so the entries are added to those of the build
    // and none are dropped.
    readArchives(*rows_, which, decoded_);
    snapshot.commit();
    return true;
}

std::vector<size_t> TripStore::archivesLeft(const Rows& rows) {
    std::vector<size_t> out;
    for (size_t b = 0; b < rows.bookings.size(); ++b)
        if (!rows.bookings[b].second.booking) out.push_back(b);
    return out;
}

const TripObject& TripStore::tripForm(Rows& rows, qsizetype i) {
    TripObject& t = *rows.trips[i];
    // Decodes the trip's name and start date at the first use and then lets the bytes go. The
    // result stays in the kept row, so later lists find it decoded. When every trip was read
    // decoded, tripData is empty and the size test ends it.
    if (size_t(i) < rows.tripData.size() && rows.tripData[size_t(i)]) {
        readTripData(t, *rows.tripData[size_t(i)]);
        rows.tripData[size_t(i)].reset();
    }
    return t;
}

// Makes one trip of the waiting list in full, reading just the archives of its own bookings. Null
// means that the store has changed since the rows were read.
std::shared_ptr<TripObject> TripStore::makeLocalTrip(qsizetype form, const ZonesAt& zones) {
    std::vector<size_t> left;
    for (const size_t b : waiting_->bookingsOf[size_t(form)])
        if (!rows_->bookings[b].second.booking) left.push_back(b);
    if (!readLeftArchives(left)) return nullptr;
    // A copy, so the flights appended next do not end up in the kept form.
    auto t = std::make_shared<TripObject>(tripForm(*rows_, form));
    for (const size_t b : waiting_->bookingsOf[size_t(form)])
        t->tripFlights.append(flightsOf(rows_->bookings[b].second, zones));
    if (!t->tripFlights.isEmpty()) {
        sortFlights(t->tripFlights);
        // The earliest flight decides the start date, over the one stored with the trip. Undated
        // flights sort last, so it is invalid only when no flight has a date.
        t->startdate = t->tripFlights.first()->DepartureDate;
    }
    return t;
}

// Makes list_ from the rows, which must have their archives read. With a waiting list, trips
// already made for a screen are taken over and the others are made new. If the trips table could
// not be read, the present list is only cleaned and sorted again.
void TripStore::makeList(Rows& rows, Waiting* waiting) {
    TripObjectList& list = list_;
    if (rows.tripsRead) {
        TripObjectList made;
        made.reserve(rows.trips.size() + rows.tripItTrips.size());
        for (qsizetype i = 0; i < rows.trips.size(); ++i) {
            const bool ready = waiting && waiting->made[size_t(i)];
            // Taking over the same object keeps a trip a screen already holds identical to the one
            // in the list.
            made.append(ready ? waiting->made[size_t(i)]
                              : std::make_shared<TripObject>(tripForm(rows, i)));
        }
        const ZonesAt zones = waiting ? waiting->zones : zonesNow();
        // Trips taken over already have their flights; appending again would show each of them
        // twice.
        for (auto& [at, row] : rows.bookings)
            if (!waiting || !waiting->made[size_t(at)])
                made[at]->tripFlights.append(flightsOf(row, zones));

        QHash<qint64, std::shared_ptr<TripObject>> byTripItId;  // the first of each id
        for (const auto& form : rows.tripItTrips) {
            auto t = std::make_shared<TripObject>(*form);
            // operator[] enters a null pointer for a new id, so the first trip of an id stays and
            // later ones with the same id get no flights. They are then removed below as empty.
            auto& first = byTripItId[t->tripitid];
            if (!first) first = t;
            made.append(std::move(t));
        }
        for (const TripItRow& row : rows.tripItObjects) {
            const std::shared_ptr<TripObject>& trip = byTripItId[row.tripitid];
            for (const auto& form : row.booking->flights) {
                auto f = std::make_shared<TripFlight>(*form);
                f->objectRowId = row.objid;
                if (f->DepartureDate.isValid() &&
                    (!trip->startdate.isValid() || f->DepartureDate < trip->startdate))
                    trip->startdate = f->DepartureDate;
                // The first answer of its tracking id, a record of its own.
                if (row.answers)
                    f->qzobj = TripAnswer::whenRead(
                        [answers = row.answers, id = f->trackingId]() -> TripAnswer::Record {
                            const ArchiveValue& all = answers->all();
                            // The TripIt form is an array without keys, so the answer is searched
                            // by the tracking id each record works out for itself.
                            if (all.type() != ArchiveValue::Type::Array) return nullptr;
                            for (const ArchiveValue& v : all.items()) {
                                const auto answer = v.toObject<FlightObject>();
                                if (answer && service::sameId(answer->trackingId(), id))
                                    return answer->copy();
                            }
                            return nullptr;
                        });
                trip->tripFlights.append(std::move(f));
            }
        }
        list = std::move(made);
        ++listBuilds_;
    }

    // Flights in departure order; trips without flights go; trips by start date.
    for (qsizetype i = 0; i < list.size();) {
        const auto& t = list[i];
        if (!t || t->tripFlights.isEmpty()) {
            // The index stays where it is, because the next trip has moved into this place.
            list.removeAt(i);
            continue;
        }
        sortFlights(t->tripFlights);
        t->startdate = t->tripFlights.first()->DepartureDate;
        ++i;
    }
    sortTrips(list);
    // An empty stamp says that the list does not come from a read of the store, and isListCurrent
    // then answers false.
    builtStamp_ = rows.tripsRead ? rows.stamp : Stamp();
    // A second list of the same trip pointers. Comparing it with list_ later shows whether a
    // screen has added, removed or reordered trips; edits inside a trip do not show this way.
    builtList_ = rows.tripsRead ? list : TripObjectList();
}

void TripStore::populateTripList() {
    // The list is built in full now, so what was waiting has no further use.
    waiting_.reset();
    {
        sql::BusyGuard guard(busy());
        // One read of the store: the trips and their flights as of one moment, and
        // the file locked and checked once rather than for every statement.
        sql::Transaction snapshot(db());
        // The rows of the last build while the store has not changed since (no
        // change by this connection, none by another, the same tables).
        const Stamp now = stamp();
        if (!rows_ || !now.db || !(rows_->stamp == now))
            rows_ = readRows(now, false);
        else
            readArchives(*rows_, archivesLeft(*rows_), decoded_);
        makeList(*rows_, nullptr);
        snapshot.commit();
    }
    // After the snapshot has ended: storing opens a write transaction of its own and does nothing
    // while another one is open on the connection.
    storeDepartures();
}

// The quick start. It finds which trips will be shown, in what order and with how many flights,
// mostly from stored departures, and leaves the trips themselves to shownTrip, makeWaitingListPart
// or finishWaitingList. The order worked out here must equal that of makeList, since screens
// address trips by section before and after the list is made.
void TripStore::prepareTripList() {
    sql::BusyGuard guard(busy());
    waiting_.reset();
    sql::Transaction snapshot(db());
    const Stamp now = stamp();
    if (!rows_ || !now.db || !(rows_->stamp == now)) rows_ = readRows(now, true);
    Rows& rows = *rows_;
    // TripIt flights have no stored departures, so with any of them the order is not known without
    // decoding, and the full list is made at once.
    if (!rows.tripsRead || !rows.tripItObjects.empty()) {
        readArchives(rows, archivesLeft(rows), decoded_);
        makeList(rows, nullptr);
        snapshot.commit();
        return;
    }
    // The rest works on the rows in memory and needs no read lock.
    snapshot.commit();

    // The shown trips: the local trips with flights, each flight's departure from
    // the stored entry or the decoded archive, sorted as the list will be.
    auto w = std::make_unique<Waiting>();
    w->zones = zonesNow();
    w->bookingsOf.resize(size_t(rows.trips.size()));
    w->made.resize(size_t(rows.trips.size()));
    std::vector<std::vector<qint64>> departures(size_t(rows.trips.size()));
    for (size_t b = 0; b < rows.bookings.size(); ++b) {
        const auto& [at, row] = rows.bookings[b];
        w->bookingsOf[size_t(at)].push_back(b);
        auto& into = departures[size_t(at)];
        // A booking that had no valid entry was decoded by readRows, so its departures come from
        // the flights. Each booking thus has one source or the other.
        if (row.booking) {
            const std::vector<qint64> of = departuresOf(*row.booking);
            into.insert(into.end(), of.begin(), of.end());
        } else {
            into.insert(into.end(), row.departures.begin(), row.departures.end());
        }
    }
    for (qsizetype i = 0; i < rows.trips.size(); ++i) {
        auto& d = departures[size_t(i)];
        // A trip without flights is not shown, just as makeList removes it.
        if (d.empty()) continue;
        std::stable_sort(d.begin(), d.end(),
                         [](qint64 a, qint64 b) { return sortKey(a) < sortKey(b); });
        w->trips.push_back({i, std::move(d)});
    }
    // The first departure of a trip is its start date in the finished list. The stable sort keeps
    // table order for equal starts, as sortTrips does.
    std::stable_sort(w->trips.begin(), w->trips.end(), [](const auto& a, const auto& b) {
        return sortKey(a.departures.front()) < sortKey(b.departures.front());
    });
    waiting_ = std::move(w);
}

// Makes waiting trips until the time is used up and returns true once the list is complete. The
// time is checked after a trip, so a call with a budget of zero still makes one and repeated calls
// come to an end.
bool TripStore::makeWaitingListPart(std::chrono::nanoseconds budget) {
    QElapsedTimer spent;
    spent.start();
    while (waiting_ && waiting_->nextToMake < waiting_->trips.size()) {
        // Advanced before the trip is made, so the next call goes on with the one after it.
        const int section = int(waiting_->nextToMake++);
        const qsizetype form = waiting_->trips[size_t(section)].form;
        // A trip a screen has already asked for costs nothing and does not end the part.
        if (!waiting_->made[size_t(form)]) {
            shownTrip(section);  // a store changed since the read replaces the list
            // shownTrip may have replaced the whole list on finding the store changed. Nothing
            // waits then, and the work is done.
            if (spent.nsecsElapsed() >= budget.count()) return !waiting_;
        }
    }
    finishWaitingList();
    return true;
}

// Turns a waiting list into the real one and does nothing when none waits, so it is cheap to call
// ahead of each use of list_ and each write.
void TripStore::finishWaitingList() {
    if (!waiting_ || !rows_) return;
    if (!readLeftArchives(archivesLeft(*rows_))) {
        replaceWaitingList();
        return;
    }
    // Moved out first: from here on the store no longer counts as waiting, while makeList still
    // uses the trips already made. They are released when this ends.
    const std::unique_ptr<Waiting> waiting = std::move(waiting_);
    makeList(*rows_, waiting.get());
}

// The way out when the store changed under a waiting list: all is read again as it is now.
// Sections seen before may then stand for other trips, so the callback tells the screens.
void TripStore::replaceWaitingList() {
    waiting_.reset();
    {
        sql::BusyGuard guard(busy());
        sql::Transaction snapshot(db());
        rows_ = readRows(stamp(), false);
        makeList(*rows_, nullptr);
        snapshot.commit();
    }
    // Called after the transaction and the busy flag have been released, so the receiver may use
    // the store.
    if (shownListReplaced_) shownListReplaced_();
}

// Writes the departures of decoded bookings beside their archives so that the next start can order
// the trips without decoding. It is an addition only: on a failure it returns, and the list
// already made is not affected.
void TripStore::storeDepartures() {
    if (waiting_ || !rows_) return;
    std::vector<const BookingRow*> missing;
    for (const auto& [at, row] : rows_->bookings)
        if (!row.stored && row.booking) missing.push_back(&row);
    sqlite3* const d = db();
    // SQLite reports autocommit only when no transaction is open. Inside somebody else's
    // transaction these writes would become part of it.
    if (missing.empty() || !d || !sqlite3_get_autocommit(d)) return;
    sql::BusyGuard guard(busy());
    sql::Transaction write(d, true);
    // Compared with the transaction open: departures worked out from rows of an earlier state must
    // not be stored beside newer archives.
    if (!write.isActive() || !(stamp() == rows_->stamp)) return;
    // Asked before the writes below, which change the stamp.
    const bool listCurrent = builtStamp_ == rows_->stamp;
    if (!departuresKept()) {
        // Made, or made again with its triggers and no entry of a time without them.
        static const char kMake[] =
            "CREATE TABLE IF NOT EXISTS OBJECTDEPARTURES(Objectid integer primary key,Length "
            "integer,Departures blob);"
            "DELETE FROM OBJECTDEPARTURES;"
            "CREATE TRIGGER IF NOT EXISTS OBJECTDEPARTURES_insert AFTER INSERT ON PLENKOOBJECTS "
            "BEGIN DELETE FROM OBJECTDEPARTURES WHERE Objectid=new.Objectid; END;"
            "CREATE TRIGGER IF NOT EXISTS OBJECTDEPARTURES_update AFTER UPDATE ON PLENKOOBJECTS "
            "BEGIN DELETE FROM OBJECTDEPARTURES WHERE Objectid IN (old.Objectid,new.Objectid); "
            "END;"
            "CREATE TRIGGER IF NOT EXISTS OBJECTDEPARTURES_delete AFTER DELETE ON PLENKOOBJECTS "
            "BEGIN DELETE FROM OBJECTDEPARTURES WHERE Objectid=old.Objectid; END;";
        if (!sql::execScript(d, kMake)) return;
    }
    sql::Statement put(
        d, "insert or replace into OBJECTDEPARTURES(Objectid,Length,Departures) values(?,?,?)");
    if (!put) return;
    // The length goes in with the departures, for the comparison bookingColumns makes when it
    // reads them. On an early return the transaction ends without a commit and the entries are not
    // kept.
    for (const BookingRow* r : missing) {
        put.bindInt(1, r->rowId)
            .bindInt(2, r->archiveLength)
            .bindBlob(3, departureBytes(departuresOf(*r->booking)));
        if (!put.run()) return;
        put.reset();
    }
    // The statement is finalized before the commit, so that it no longer holds the connection.
    put = sql::Statement();
    if (!write.commit()) return;
    for (auto& [at, row] : rows_->bookings)
        if (row.booking) row.stored = true;
    // Storing raised the change counter, and perhaps the schema version, though no trip changed.
    // Without taking the new stamp the next build would read the whole store again.
    const Stamp after = stamp();
    rows_->stamp = after;
    if (listCurrent) builtStamp_ = after;
}

// Whether the list still is what the store would give. A waiting list is judged by its rows alone,
// as tripList() finishes it before handing it out for changes.
bool TripStore::isListCurrent() {
    if (waiting_) {
        // The list to be made is the one the rows read give.
        if (!rows_) return false;
        sql::BusyGuard guard(busy());
        return stamp() == rows_->stamp;
    }
    // An empty stamp, or a list whose trips are no longer the ones built, settles it without
    // asking the store.
    if (!builtStamp_.db || list_ != builtList_) return false;
    sql::BusyGuard guard(busy());
    return stamp() == builtStamp_;
}

// ---- the list as the trips screens show it

int TripStore::shownTripCount() const {
    // These shown... methods answer for a waiting list without making it, so a screen can lay out
    // its sections before any trip is decoded.
    return waiting_ ? int(waiting_->trips.size()) : int(list_.size());
}

int TripStore::shownFlightCount(int section) const {
    if (section < 0 || section >= shownTripCount()) return 0;
    if (waiting_) return int(waiting_->trips[size_t(section)].departures.size());
    return list_[section] ? int(list_[section]->tripFlights.size()) : 0;
}

QString TripStore::shownTripName(int section) const {
    if (section < 0 || section >= shownTripCount()) return {};
    // Decodes the name of this one trip; the kept row remembers it for the next call.
    if (waiting_) return tripForm(*rows_, waiting_->trips[size_t(section)].form).tripName;
    return list_[section] ? list_[section]->tripName : QString();
}

// The trip of a section, made now if it still waits. The call can replace the whole list when the
// store turns out to have changed, so counts and sections a caller read before it may no longer
// hold.
std::shared_ptr<TripObject> TripStore::shownTrip(int section) {
    if (section < 0 || section >= shownTripCount()) return nullptr;
    if (!waiting_) return list_[section];
    const qsizetype form = waiting_->trips[size_t(section)].form;
    if (!waiting_->made[size_t(form)]) {
        auto trip = makeLocalTrip(form, waiting_->zones);
        if (!trip) {
            // The store changed since the start's read: the list as it is now.
            replaceWaitingList();
            // The section is looked up again in the new list, which may be shorter.
            return section < list_.size() ? list_[section] : nullptr;
        }
        waiting_->made[size_t(form)] = std::move(trip);
    }
    return waiting_->made[size_t(form)];
}

// Section and row of the first flight to show, passing over those that left before yesterday. A
// waiting list answers from its departures, which are sorted like the flights will be, so the pair
// stays right once the trips are made.
std::optional<std::pair<int, int>> TripStore::firstFlightNotOlder(const QDate& today) {
    if (waiting_) {
        for (size_t s = 0; s < waiting_->trips.size(); ++s) {
            const auto& d = waiting_->trips[s].departures;
            for (size_t r = 0; r < d.size(); ++r)
                if (!departsBeforeYesterday(d[r], today)) return std::pair{int(s), int(r)};
        }
        return std::nullopt;
    }
    for (int s = 0; s < list_.size(); ++s) {
        if (!list_[s]) continue;
        const auto& flights = list_[s]->tripFlights;
        for (int r = 0; r < flights.size(); ++r)
            if (flights[r] && !isOlderFlight(*flights[r], today)) return std::pair{s, r};
    }
    return std::nullopt;
}

// The flights of one PLENKOOBJECTS row (the statement is on that row), with their
// ids, status, offsets, last answers, passengers and reservations.
TripFlightList TripStore::bookingFlights(sql::Statement& s, const ZonesAt& zones) {
    // No cache is given: single rows read for a save or a message should not enter the one kept
    // for list builds.
    BookingRow row = bookingRow(s, nullptr);
    return flightsOf(row, zones);
}

void TripStore::readUnsynchronised(TripObjectList& trips, TripFlightList& segments) {
    sql::BusyGuard guard(busy());
    // Status 0 is in sync, so this takes in added, changed and deleted rows alike. Deleted ones
    // are needed here, although the list leaves them out, because the service has yet to hear of
    // them.
    sql::Statement t(db(), "select * from PLENKOTRIPS where Status!=0");
    if (t) {
        TripObjectList read;
        while (t.next()) read.append(tripFromRow(t, true));
        // Assigned only when the table could be read; otherwise the caller's list keeps what it
        // held.
        trips = read;
    }
    sql::Statement o(db(), "select * from PLENKOOBJECTS where Status!=0");
    if (o) {
        const ZonesAt zones = zonesNow();
        TripFlightList read;
        while (o.next()) read.append(bookingFlights(o, zones));
        segments = read;
    }
}

TripObjectList TripStore::loadTripNames() {
    // Finishing first also keeps the deletion below from invalidating a waiting list.
    finishWaitingList();  // it may delete trips left without flights
    TripObjectList trips;
    {
        sql::BusyGuard guard(busy());
        readLocalTrips(trips, nullptr);
        TripFlightList all;
        sql::Statement s(db(), "select * from PLENKOOBJECTS");
        // One set of offsets for all rows, so each airport is looked up once.
        const ZonesAt zones = zonesNow();
        while (s.next()) {
            const ArchiveValue object = unarchiveDictionary(s.blob(6), plainClasses());
            const Answers answers = storedAnswers(rawBlob(s, 7), true);
            const ArchiveValue flights = object.value(QStringLiteral("flights"));
            if (flights.type() != ArchiveValue::Type::Array) continue;
            const int status = int(s.integer(5));
            if (status == kTripStatusDeleted) continue;
            qint64 index = 0;
            for (const ArchiveValue& element : flights.items()) {
                const qint64 i = index++;
                if (element.type() != ArchiveValue::Type::Dictionary) continue;
                auto f = flightFromDictionary(element);
                // The confirmation number is cleared on the flights of this list; the stored
                // booking keeps it.
                f->airlineConfirmationNumber = QString();
                f->rowId = s.integer(0);
                f->localtripid = s.integer(1);
                f->PlenkoTripId = s.text(2);
                f->flightPlenkoid = s.text(3);
                f->LastupdatedTime = s.real(4);
                f->Status = status;
                f->segmentIndex = i;
                // Has to precede attachAnswer, which takes the id as it is at that moment.
                f->updateTrackingId();
                attachAnswer(*f, answers, zones);
                all.append(std::move(f));
            }
        }
        // Joined by the local trip id alone, while the list build also accepts the service's id. A
        // flight is appended as the same object, not as a copy.
        for (const auto& t : trips)
            for (const auto& f : all)
                if (f->localtripid == t->tripid) t->tripFlights.append(f);
    }

    // Trips left without flights go from the store and the list, all at once.
    QList<qint64> empty;
    for (const auto& t : trips)
        if (t->tripFlights.isEmpty()) empty.append(t->tripid);
    if (!empty.isEmpty()) {
        sql::BusyGuard guard(busy());
        sql::Transaction tx(db());
        sql::Statement del(db(), "delete from PLENKOTRIPS where TRIPID=?");
        if (del) {
            for (qint64 id : empty) {
                // A statement that has been stepped must be reset before it takes a new value.
                del.reset();
                del.bindInt(1, id);
                del.step();
            }
            tx.commit();
        }
        trips.removeIf([](const auto& t) { return t->tripFlights.isEmpty(); });
    }
    return trips;
}

bool TripStore::isFlightExist(const QString& plenkoObjectId) {
    // An empty id belongs to no row and is answered without a query. A row marked deleted still
    // counts as existing, since its status is not asked.
    if (plenkoObjectId.isEmpty()) return false;
    sql::BusyGuard guard(busy());
    sql::Statement s(db(), "select 1 from PLENKOOBJECTS where PLENKOOBJECTID=? limit 1");
    s.bind(1, plenkoObjectId);
    return s.next();
}

bool TripStore::isTripExist(const QString& plenkoTripId) {
    if (plenkoTripId.isEmpty()) return false;
    sql::BusyGuard guard(busy());
    sql::Statement s(db(), "select 1 from PLENKOTRIPS where PLENKOTRIPID=? limit 1");
    s.bind(1, plenkoTripId);
    return s.next();
}

// ---- screen-side writes ----------------------------------------------------------------

bool TripStore::SaveTrip(TripObject* t) {
    if (!t) return false;
    // Before the write, not after: the write changes the stamp, and a list still waiting would
    // then have to be thrown away and read again.
    finishWaitingList();
    sql::BusyGuard guard(busy());
    // TripIt trips come from tables of their own; there is nothing to write here, and that counts
    // as success.
    if (t->isTripit) return true;
    const QByteArray data = archive(tripDataDictionary(*t, tablet()));
    // A positive id means that the trip has a row and is updated; otherwise a row is added and its
    // id put into the trip, so that a second save updates it.
    if (t->tripid > 0) {
        sql::Statement s(db(),
                         "update PLENKOTRIPS set PLENKOTRIPID=?,Lastupdated=?,Status=?,Tripdata=? "
                         "where TRIPID=?");
        s.bind(1, t->plenkoid)
            .bind(2, t->LastupdatedTime)
            .bind(3, t->Status)
            .bindBlob(4, data)
            .bindInt(5, t->tripid);
        return s.step() == SQLITE_DONE;
    }
    sql::Statement s;
    // On a tablet the new row also takes the trip's service id; elsewhere the id is left null
    // until a later update sets it.
    if (tablet()) {
        s = sql::Statement(
            db(),
            "insert into PLENKOTRIPS(TRIPID,PLENKOTRIPID,Lastupdated,Status,Tripdata) "
            "values(NULL,?,?,?,?)");
        s.bind(1, t->plenkoid).bind(2, t->LastupdatedTime).bind(3, t->Status).bindBlob(4, data);
    } else {
        s = sql::Statement(db(),
                           "insert into PLENKOTRIPS(Lastupdated,Status,Tripdata) values(?,?,?)");
        s.bind(1, t->LastupdatedTime).bind(2, t->Status).bindBlob(3, data);
    }
    if (!s || s.step() != SQLITE_DONE) return false;
    t->tripid = sqlite3_last_insert_rowid(db());
    return true;
}

// Writes one flight into its booking. A flight with a row id replaces its place in that row and
// leaves the booking's other flights as stored; one without gets a new row holding it alone, and
// its rowId is set. The tracking id is made again first, because the answer is stored under it.
bool TripStore::saveMyFlight(TripFlight& f, const TripObject* trip) {
    finishWaitingList();
    const ArchiveValue flight = flightDictionary(f, staticdb(), tablet());
    f.updateTrackingId();
    sql::BusyGuard guard(busy());

    if (f.rowId > 0) {
        // The row is read, changed and written back in one transaction, so a change made in
        // between is not overwritten.
        sql::Transaction tx(db());
        sql::Statement read(db(),
                            "select Objectdata,Objectdetail from PLENKOOBJECTS where Objectid=?");
        read.bindInt(1, f.rowId);
        if (!read.next()) return false;  // no such row: nothing to change
        ArchiveValue answers = unarchiveDictionary(read.blob(1), answerClasses());
        if (f.qzobj && !f.trackingId.isEmpty()) {
            if (answers.isNull()) answers = ArchiveValue::dictionary();
            // Adds or replaces the answer of this flight; the answers of the other flights in the
            // row stay. After a change of time or number the answer goes under the new id.
            answers.insert(f.trackingId, ArchiveValue::object(f.qzobj.record()));
        }
        const ArchiveValue stored = unarchiveDictionary(read.blob(0), plainClasses());
        ArchiveValue flights = stored.value(QStringLiteral("flights"));
        if (flights.type() != ArchiveValue::Type::Array) {
            flights = ArchiveValue::array({flight});
        } else {
            std::vector<ArchiveValue> items = flights.items();
            // With three stored flights, index 1 replaces the second one, while 3 or a negative
            // index adds a fourth.
            if (f.segmentIndex >= 0 && f.segmentIndex < qint64(items.size()))
                items[size_t(f.segmentIndex)] = flight;
            else
                items.push_back(flight);
            flights = ArchiveValue::array(std::move(items));
        }
        // The booking's passengers and details: the flight's, else what the row held
        // (a flight read without them must not take them from the booking).
        ArchiveValue object = ArchiveValue::dictionary();
        object.insert(QStringLiteral("flights"), flights);
        const ArchiveValue reservations = f.reservations.isNull()
                                              ? stored.value(QStringLiteral("reservation_info"))
                                              : f.reservations;
        const ArchiveValue passengers = f.passengers ? ArchiveValue::array(*f.passengers)
                                                     : stored.value(QStringLiteral("passengers"));
        // Absent values write no key, so a booking that had none does not gain an empty entry.
        if (!reservations.isNull()) object.insert(QStringLiteral("reservation_info"), reservations);
        if (!passengers.isNull()) object.insert(QStringLiteral("passengers"), passengers);

        sql::Statement s(
            db(),
            "update PLENKOOBJECTS set Localtripid=?,PLENKOTRIPID=?,PLENKOOBJECTID=?,Lastupdated=?,"
            "Status=?,Objectdata=?,Objectdetail=?,isUpdate=? where Objectid=?");
        s.bindInt(1, f.localtripid)
            .bind(2, f.PlenkoTripId)
            .bind(3, f.flightPlenkoid)
            .bind(4, f.LastupdatedTime)
            .bind(5, f.Status)
            .bindBlob(6, archive(object))
            .bindBlob(7, answers.isNull() ? QByteArray() : archive(answers))
            .bind(8, f.isFirstTimeUpdated)
            .bindInt(9, f.rowId);
        // The commit runs only after a finished update. In the other case the transaction is left
        // uncommitted and the row stays as it was.
        return s.step() == SQLITE_DONE && tx.commit();
    }

    QByteArray detail;
    if (f.qzobj && !f.trackingId.isEmpty()) {
        ArchiveValue answers = ArchiveValue::dictionary();
        answers.insert(f.trackingId, ArchiveValue::object(f.qzobj.record()));
        detail = archive(answers);
    }
    ArchiveValue object = ArchiveValue::dictionary();
    object.insert(QStringLiteral("flights"), ArchiveValue::array({flight}));
    sql::Statement s(
        db(),
        "insert into PLENKOOBJECTS(Localtripid,PLENKOTRIPID,Lastupdated,Status,Objectdata,"
        "Objectdetail) values(?,?,?,?,?,?)");
    // The trip passed in decides where a new flight belongs; without one it gets 0, which stands
    // for no local trip.
    s.bindInt(1, trip ? trip->tripid : 0)
        .bind(2, f.PlenkoTripId)
        .bind(3, f.LastupdatedTime)
        .bind(4, f.Status)
        .bindBlob(5, archive(object))
        .bindBlob(6, detail);
    if (!s || s.step() != SQLITE_DONE) return false;
    // Read straight after the insert, before another insert on the connection can change it.
    f.rowId = sqlite3_last_insert_rowid(db());
    return true;
}

// Takes one flight out of its booking. If others remain, the row is marked changed and keeps them;
// if none do, the row is marked deleted but stays, so that the service can still be told.
void TripStore::updateSegment(TripFlight& f) {
    finishWaitingList();  // the flights renumbered below are of the list before the write
    qint64 removed = -1;
    {
        sql::BusyGuard guard(busy());
        sql::Transaction tx(db());
        sql::Statement read(db(), "select Objectdata from PLENKOOBJECTS where Objectid=?");
        read.bindInt(1, f.rowId);
        ArchiveValue object;
        std::vector<ArchiveValue> items;
        if (read.next()) {
            object = unarchiveDictionary(read.blob(0), plainClasses());
            const ArchiveValue flights = object.value(QStringLiteral("flights"));
            if (flights.type() == ArchiveValue::Type::Array) items = flights.items();
        }
        if (!items.empty()) {
            // The flight is found by its tracking id: a segment index can be stale
            // after an earlier removal from the same booking.
            f.updateTrackingId();
            if (!f.trackingId.isEmpty()) {
                for (size_t i = 0; i < items.size(); ++i) {
                    if (items[i].type() != ArchiveValue::Type::Dictionary) continue;
                    auto stored = flightFromDictionary(items[i]);
                    // Stored flights have no id in their dictionary, so it is worked out from the
                    // same fields as for the flight being removed.
                    stored->updateTrackingId();
                    if (stored->trackingId == f.trackingId) {
                        removed = qint64(i);
                        break;
                    }
                }
            }
            // The index serves only when no stored flight has the same id, for example when a date
            // is missing and no id can be made.
            if (removed < 0 && f.segmentIndex >= 0 && f.segmentIndex < qint64(items.size()))
                removed = f.segmentIndex;
            if (removed >= 0) items.erase(items.begin() + removed);
        }
        if (!items.empty()) {
            f.Status = kTripStatusChanged;
            // Only the flights change: the booking's passengers and details stay.
            object.insert(QStringLiteral("flights"), ArchiveValue::array(std::move(items)));
            sql::Statement s(db(),
                             "update PLENKOOBJECTS set Status=?,Objectdata=? where Objectid=?");
            s.bind(1, f.Status).bindBlob(2, archive(object)).bindInt(3, f.rowId);
            s.step();
        } else {
            // Only the status changes here; the archive keeps its last content. A row whose
            // archive has no readable flights takes this path too.
            f.Status = kTripStatusDeleted;
            sql::Statement s(db(), "update PLENKOOBJECTS set Status=? where Objectid=?");
            s.bind(1, f.Status).bindInt(2, f.rowId);
            s.step();
        }
        tx.commit();
    }
    // The other flights of the booking in the trip list move up one place.
    if (removed < 0 || f.rowId <= 0) return;
    // The flights of one booking can stand anywhere in the list, so they are found by row id.
    // After the removal of 1, a flight at 2 goes to 1 and one at 3 to 2, while 0 stays. Without
    // this the next save would write to the wrong place.
    for (const auto& t : tripList()) {
        if (!t || t->isTripit) continue;
        for (const auto& other : t->tripFlights) {
            if (!other || other.get() == &f || other->rowId != f.rowId) continue;
            if (other->segmentIndex > removed) --other->segmentIndex;
        }
    }
}

bool TripStore::deleteWhere(const char* sqlText, qint64 id) {
    // Row ids start at 1; a smaller one belongs to something never saved, so nothing is deleted.
    if (id < 1) return false;
    finishWaitingList();
    sql::BusyGuard guard(busy());
    sql::Statement s(db(), sqlText);
    s.bindInt(1, id);
    return s.step() == SQLITE_DONE;
}

TripFlightList TripStore::watchedFlights(const char* where, std::optional<qint64> id) {
    TripFlightList out;
    // Without a listener nobody uses the result, so the rows are not read or decoded.
    if (!flightsMoved_) return out;
    sql::BusyGuard guard(busy());
    sql::Statement s(db(), std::string("select * from PLENKOOBJECTS ") + where);
    if (!s) return out;
    if (id) s.bindInt(1, *id);
    const ZonesAt zones = zonesNow();
    // A booking already marked deleted was gone for the listener before and is not reported again.
    while (s.next())
        if (s.integer(5) != kTripStatusDeleted) out.append(bookingFlights(s, zones));
    return out;
}

void TripStore::tellMoved(const TripFlightList& left, const TripFlightList& arrived) const {
    // Two empty lists mean that nothing moved, and the listener is not called.
    if (flightsMoved_ && (!left.isEmpty() || !arrived.isEmpty())) flightsMoved_(left, arrived);
}

void TripStore::deleteTrip(qint64 id) { deleteWhere("delete from PLENKOTRIPS where TRIPID=?", id); }
void TripStore::deleteSegmentFlights(qint64 id) {
    if (id < 1) return;
    finishWaitingList();
    // Read before the deletion, since the flights cannot be rebuilt afterwards. The listener hears
    // of them only if the deletion succeeded.
    const TripFlightList left = watchedFlights("where Objectid=?", id);
    if (deleteWhere("delete from PLENKOOBJECTS where Objectid=?", id)) tellMoved(left, {});
}
void TripStore::deleteFlights(qint64 id) {
    if (id < 1) return;
    finishWaitingList();
    const TripFlightList left = watchedFlights("where Localtripid=?", id);
    if (deleteWhere("delete from PLENKOOBJECTS where Localtripid=?", id)) tellMoved(left, {});
}

void TripStore::deleteAllTrips() {
    finishWaitingList();
    // Rows with a service id only: trips and bookings not yet sent to the service stay on the
    // device.
    const TripFlightList left = watchedFlights("where PLENKOOBJECTID is not null");
    {
        sql::BusyGuard guard(busy());
        sql::Transaction tx(db());
        sql::Statement trips(db(), "delete from PLENKOTRIPS where PLENKOTRIPID is not null");
        sql::Statement objects(db(), "delete from PLENKOOBJECTS where PLENKOOBJECTID is not null");
        // Both statements are tested before either runs, and one commit covers both, so bookings
        // are not left behind without their trips.
        if (!trips || !objects) return;
        if (trips.step() != SQLITE_DONE || objects.step() != SQLITE_DONE) return;
        tx.commit();
    }
    tellMoved(left, {});
}

// ---- sync-side writes ---------------------------------------------------------------------

void TripStore::updateMyTripWithDict(const QJsonObject& e, int status) {
    // Applies a trip entry of the service to the local table. The row is found by the local id in
    // the entry or, failing that, by the service id; an update needs both a service id and a local
    // row, and anything else is added as a new row.
    finishWaitingList();
    const bool hasLocal = has(e, "localtripid");
    const bool hasService = has(e, "tripid");
    if (!hasLocal && !hasService) return;
    const QString serviceId = hasService ? textOf(e.value(QLatin1String("tripid"))) : QString();
    QString localId = hasLocal ? textOf(e.value(QLatin1String("localtripid"))) : QString();
    // An unresolved local id (0) is looked up by the service id like an absent one.
    if (service::intValue(localId) < 1 && !serviceId.isEmpty())
        localId = QString::number(getLocaltripid(serviceId));
    // With a local id alone the service has given the trip no id yet, so it stays marked as added
    // whatever status was passed.
    if (hasLocal && !hasService) status = kTripStatusAdded;

    const double modified = doubleOf(e.value(QLatin1String("last_modified_time")));
    // The service's trip object is stored whole, so keys this code does not read are kept as well.
    const QByteArray data = archive(archiveValueFromJson(e.value(QLatin1String("trip"))));
    sql::BusyGuard guard(busy());
    if (serviceId.isEmpty() || service::intValue(localId) < 1) {
        sql::Statement s(db(),
                         "insert into PLENKOTRIPS(TRIPID,PLENKOTRIPID,Lastupdated,Status,Tripdata) "
                         "values(NULL,?,?,?,?)");
        s.bind(1, serviceId.isEmpty() ? QString() : serviceId)
            .bind(2, modified)
            .bind(3, status)
            .bindBlob(4, data);
        s.step();
    } else {
        sql::Statement s(db(),
                         "update PLENKOTRIPS set PLENKOTRIPID=?,Lastupdated=?,Status=?,Tripdata=? "
                         "where TRIPID=?");
        s.bind(1, serviceId)
            .bind(2, modified)
            .bind(3, status)
            .bindBlob(4, data)
            .bindInt(5, service::intValue(localId));
        s.step();
    }
}

void TripStore::SaveMyTripWithDict(const QJsonObject& e, int status) {
    // Adds a row without looking for an existing one, so it is meant for a trip not yet in the
    // table, which isTripExist can tell.
    finishWaitingList();
    const QString serviceId =
        has(e, "tripid") ? textOf(e.value(QLatin1String("tripid"))) : QString();
    const double modified = doubleOf(e.value(QLatin1String("last_modified_time")));
    const QByteArray data = archive(archiveValueFromJson(e.value(QLatin1String("trip"))));
    sql::BusyGuard guard(busy());
    sql::Statement s(db(),
                     "insert into PLENKOTRIPS(TRIPID,PLENKOTRIPID,Lastupdated,Status,Tripdata) "
                     "values(NULL,?,?,?,?)");
    s.bind(1, serviceId).bind(2, modified).bind(3, status).bindBlob(4, data);
    s.step();
}

// Applies a booking entry of the service to its existing row and tells the listener which flights
// left or arrived. Unlike the trip variant it adds nothing when no row is found. The stored
// answers are not part of the update and stay.
void TripStore::updateMyFlight(const QJsonObject& e, int status) {
    finishWaitingList();
    const bool hasObject = has(e, "objectid");
    const bool hasLocalObject = has(e, "localobjectid");
    if (!hasObject && !hasLocalObject) return;
    const QString objectId = hasObject ? textOf(e.value(QLatin1String("objectid"))) : QString();
    const QString tripId = has(e, "tripid") ? textOf(e.value(QLatin1String("tripid"))) : QString();
    // Unresolved local ids (0) are looked up by the service ids like absent ones.
    QString localObjectId =
        hasLocalObject ? textOf(e.value(QLatin1String("localobjectid"))) : QString();
    if (service::intValue(localObjectId) < 1)
        localObjectId = QString::number(getObjectid(objectId));
    QString localTripId =
        has(e, "localtripid") ? textOf(e.value(QLatin1String("localtripid"))) : QString();
    if (service::intValue(localTripId) < 1 && !tripId.isEmpty())
        localTripId = QString::number(getLocaltripid(tripId));
    // Without a service id the booking has not been taken over by the service and stays marked as
    // added.
    if (!hasObject) status = kTripStatusAdded;
    // Fetched ahead of the update, which writes the column: the entry does not carry this mark,
    // and it would be lost otherwise.
    const QString isUpdate = getisFirstTimeUpdated(localObjectId);

    const double modified = doubleOf(e.value(QLatin1String("last_modified_time")));
    const QByteArray data = archive(archiveValueFromJson(e.value(QLatin1String("object"))));
    const qint64 row = service::intValue(localObjectId);
    // The flights before the change must be read now; the update replaces the archive they come
    // from.
    const TripFlightList before = watchedFlights("where Objectid=?", row);
    {
        sql::BusyGuard guard(busy());
        sql::Statement s(
            db(),
            "update PLENKOOBJECTS set Localtripid=?,PLENKOTRIPID=?,PLENKOOBJECTID=?,Lastupdated=?,"
            "Status=?,Objectdata=?,isUpdate=? where Objectid=?");
        s.bindInt(1, service::intValue(localTripId))
            .bind(2, tripId)
            .bind(3, objectId)
            .bind(4, modified)
            .bind(5, status)
            .bindBlob(6, data)
            .bind(7, isUpdate)
            .bindInt(8, row);
        // An update that matches no row also ends normally, so the number of changed rows is asked
        // too. Nothing is reported then.
        if (s.step() != SQLITE_DONE || sqlite3_changes(db()) == 0) return;
    }
    if (!flightsMoved_) return;
    // The same flight is the one with the same tracking id (airline and number when
    // it has none): an echo of this device's own change moves nothing.
    auto key = [](TripFlight& f) {
        if (f.trackingId.isEmpty()) f.updateTrackingId();
        return f.trackingId.isEmpty() ? f.AirlineCode + QLatin1Char(',') + f.FlightNumber
                                      : f.trackingId;
    };
    const TripFlightList after = watchedFlights("where Objectid=?", row);
    auto without = [&](const TripFlightList& from, const TripFlightList& others) {
        QSet<QString> keys;
        // Each call gives the flights of one list that the other does not have. Before {A, B} and
        // after {B, C} report A as left and C as arrived, and B is not mentioned.
        for (const auto& f : others) keys.insert(key(*f));
        TripFlightList out;
        for (const auto& f : from)
            if (!keys.contains(key(*f))) out.append(f);
        return out;
    };
    tellMoved(without(before, after), without(after, before));
}

void TripStore::saveMyFlightWithDict(const QJsonObject& e, int status) {
    finishWaitingList();
    const QString tripId = has(e, "tripid") ? textOf(e.value(QLatin1String("tripid"))) : QString();
    const QString objectId =
        has(e, "objectid") ? textOf(e.value(QLatin1String("objectid"))) : QString();
    // This is 0 while the trip is not in the table. The service's trip id is stored as well, so
    // the list build can still join the booking once the trip arrives.
    const qint64 localTripId = getLocaltripid(tripId);
    const double modified = doubleOf(e.value(QLatin1String("last_modified_time")));
    const QByteArray data = archive(archiveValueFromJson(e.value(QLatin1String("object"))));
    sql::BusyGuard guard(busy());
    sql::Statement s(
        db(),
        "insert into PLENKOOBJECTS(Objectid,Localtripid,PLENKOTRIPID,PLENKOOBJECTID,Lastupdated,"
        "Status,Objectdata) values(NULL,?,?,?,?,?,?)");
    s.bindInt(1, localTripId)
        .bind(2, tripId)
        .bind(3, objectId)
        .bind(4, modified)
        .bind(5, status)
        .bindBlob(6, data);
    if (s.step() != SQLITE_DONE) return;
    const qint64 row = sqlite3_last_insert_rowid(db());
    // The flag is given back before the new row is read, which takes it again, and before the
    // listener runs.
    guard.release();
    tellMoved({}, watchedFlights("where Objectid=?", row));
}

qint64 TripStore::getObjectid(const QString& plenkoObjectId) {
    // 0 stands for no such row, which the callers treat like an id that was never given.
    // getLocaltripid follows the same rule for trips.
    if (plenkoObjectId.isEmpty()) return 0;
    sql::BusyGuard guard(busy());
    sql::Statement s(db(), "select Objectid from PLENKOOBJECTS where PLENKOOBJECTID=?");
    s.bind(1, plenkoObjectId);
    return s.next() ? s.integer(0) : 0;
}

qint64 TripStore::getLocaltripid(const QString& plenkoTripId) {
    if (plenkoTripId.isEmpty()) return 0;
    sql::BusyGuard guard(busy());
    sql::Statement s(db(), "select TRIPID from PLENKOTRIPS where PLENKOTRIPID=?");
    s.bind(1, plenkoTripId);
    return s.next() ? s.integer(0) : 0;
}

QString TripStore::serviceTripIdOf(qint64 localTripId) {
    sql::BusyGuard guard(busy());
    sql::Statement s(db(), "select PLENKOTRIPID from PLENKOTRIPS where TRIPID=?");
    s.bindInt(1, localTripId);
    // Null covers two cases: no such trip, or one the service has not given an id.
    return s.next() ? s.text(0) : QString();
}

QString TripStore::serviceObjectIdOf(qint64 localObjectId) {
    sql::BusyGuard guard(busy());
    sql::Statement s(db(), "select PLENKOOBJECTID from PLENKOOBJECTS where Objectid=?");
    s.bindInt(1, localObjectId);
    return s.next() ? s.text(0) : QString();
}

QString TripStore::getisFirstTimeUpdated(const QString& localObjectId) {
    sql::Statement s(db(), "select isUpdate from PLENKOOBJECTS where Objectid=?");
    s.bindInt(1, service::intValue(localObjectId));
    // A booking without a row has no mark either, and a null text is returned.
    return s.next() ? s.text(0) : QString();
}

}  // namespace jl

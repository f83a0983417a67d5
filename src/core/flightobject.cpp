/*
 * Derives from a flight's service texts what the screens show: delays and their colours, status,
 * air time, dates and progress. The public getters call updateData, which runs derive once under
 * the mutex and then sets an atomic flag; the results sit in d_ and are read through accessors
 * that lock. The texts themselves are read without a lock by several methods and are not watched,
 * so they have to be filled before the first getter call: a later change does not reach d_. The
 * archive holds the texts and the tracking id, while the derived values are worked out again after
 * loading.
 */
#include "core/flightobject.h"

#include <QLocale>
#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>

#include <vector>

#include "core/dateformatters.h"
#include "core/recordcoding.h"
#include "core/servicevalues.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/device.h"
#include "platform/foundation/strings.h"
#include "platform/geo/geo.h"

namespace jl {

using detail::TextField;
using service::wallClock;
using service::wallClockSecs;

namespace {

// The text forms of the three colours below; each pair has to be changed together, as delayTexts
// hands out both.
const QString kRedHex = QStringLiteral("#FF0000");
const QString kOrangeHex = QStringLiteral("#FFA500");
const QString kGreenHex = QStringLiteral("#33994C");

// Built on first use and alive from then on, which delayTexts relies on when it returns the
// address.
const QColor& red() {
    static const QColor c(Qt::red);
    return c;
}
const QColor& orange() {
    static const QColor c(0xFF, 0xA5, 0x00);
    return c;
}
const QColor& green() {
    static const QColor c(0x33, 0x99, 0x4C);  // red 0.2, green 0.6, blue 0.3
    return c;
}

// The order of the list is the order of preference. Only null counts as absent: an empty text ends
// the search and is returned. The result refers to the record's own field, or to a shared null
// text when none is present, so it is valid only while that field lives.
const QString& firstPresent(std::initializer_list<const QString*> texts) {
    static const QString none;
    for (const QString* t : texts)
        if (!t->isNull()) return *t;
    return none;
}

// Keys 2-54 of the archive, in writing order.
using F = FlightObject;
// The names are also the archive keys, since fromCoder builds its key table from them; a renamed
// entry would no longer find its value in an archive written before.
const TextField<F> kServiceFields[] = {
    {"FlightHistoryId", &F::FlightHistoryId},
    {"FlightNumber", &F::FlightNumber},
    {"TailNumber", &F::TailNumber},
    {"Status", &F::Status},
    {"StatusCode", &F::StatusCode},
    {"CreatorCode", &F::CreatorCode},
    {"PublishedDepartureDate", &F::PublishedDepartureDate},
    {"PublishedArrivalDate", &F::PublishedArrivalDate},
    {"ScheduledGateDepartureDate", &F::ScheduledGateDepartureDate},
    {"EstimatedGateDepartureDate", &F::EstimatedGateDepartureDate},
    {"ActualGateDepartureDate", &F::ActualGateDepartureDate},
    {"ScheduledGateArrivalDate", &F::ScheduledGateArrivalDate},
    {"EstimatedGateArrivalDate", &F::EstimatedGateArrivalDate},
    {"ActualGateArrivalDate", &F::ActualGateArrivalDate},
    {"ScheduledRunwayDepartureDate", &F::ScheduledRunwayDepartureDate},
    {"EstimatedRunwayDepartureDate", &F::EstimatedRunwayDepartureDate},
    {"ActualRunwayDepartureDate", &F::ActualRunwayDepartureDate},
    {"ScheduledRunwayArrivalDate", &F::ScheduledRunwayArrivalDate},
    {"EstimatedRunwayArrivalDate", &F::EstimatedRunwayArrivalDate},
    {"ActualRunwayArrivalDate", &F::ActualRunwayArrivalDate},
    {"ScheduledAirTime", &F::ScheduledAirTime},
    {"ActualAirTime", &F::ActualAirTime},
    {"ScheduledBlockTime", &F::ScheduledBlockTime},
    {"ActualBlockTime", &F::ActualBlockTime},
    {"DepartureAirportTimeZoneOffset", &F::DepartureAirportTimeZoneOffset},
    {"ArrivalAirportTimeZoneOffset", &F::ArrivalAirportTimeZoneOffset},
    {"DivertedAirportTimeZoneOffset", &F::DivertedAirportTimeZoneOffset},
    {"DepartureDate", &F::DepartureDate},
    {"ArrivalDate", &F::ArrivalDate},
    {"ScheduledAircraftType", &F::ScheduledAircraftType},
    {"ActualAircraftType", &F::ActualAircraftType},
    {"DepartureGate", &F::DepartureGate},
    {"DepartureTerminal", &F::DepartureTerminal},
    {"ArrivalGate", &F::ArrivalGate},
    {"ArrivalTerminal", &F::ArrivalTerminal},
    {"BaggageClaim", &F::BaggageClaim},
    {"AirlineCode", &F::AirlineCode},
    {"AirlineName", &F::AirlineName},
    {"AirportCode", &F::AirportCode},
    {"AirportName", &F::AirportName},
    {"City", &F::City},
    {"StateCode", &F::StateCode},
    {"CountryCode", &F::CountryCode},
    {"DAirportCode", &F::DAirportCode},
    {"DAirportName", &F::DAirportName},
    {"DCity", &F::DCity},
    {"DStateCode", &F::DStateCode},
    {"DCountryCode", &F::DCountryCode},
    {"RAirportCode", &F::RAirportCode},
    {"RAirportName", &F::RAirportName},
    {"RCity", &F::RCity},
    {"RStateCode", &F::RStateCode},
    {"RCountryCode", &F::RCountryCode},
};
// Keys 2 to 54 are 53 entries; a line dropped or added by mistake stops the build.
static_assert(std::size(kServiceFields) == 53);
// Keys 58-61.
const TextField<F> kPositionFields[] = {
    {"Latitude", &F::Latitude},
    {"Longitude", &F::Longitude},
    {"DLatitude", &F::DLatitude},
    {"DLongitude", &F::DLongitude},
};

}  // namespace

// The flight's text fields under their own names: the service and position keys,
// the notes, and the sender's name (archived as "wifisendername").
template <>
std::span<const TextField<F>> detail::textFields() {
    // Built once and never changed afterwards, because the returned span points into this vector.
    static const std::vector<TextField<F>> all = [] {
        std::vector<TextField<F>> v(std::begin(kServiceFields), std::end(kServiceFields));
        v.insert(v.end(), std::begin(kPositionFields), std::end(kPositionFields));
        v.push_back({"notes", &F::notes});
        v.push_back({"wifiSenderName", &F::wifiSenderName});
        return v;
    }();
    return all;
}
// The table lists every text of FlightTexts (a copy copies that struct whole).
static_assert(sizeof(FlightTexts) ==
              (std::size(kServiceFields) + std::size(kPositionFields) + 2) * sizeof(QString));

namespace {

// The pointers refer to the constants above and are not owned. A shortText left null means that
// there is no amount of delay to show.
struct DelayTexts {
    const QColor* colour;
    const QString* hex;
    QString longText, shortText, word;
};

// The delay table; T, H, N as whole minutes, hours and remaining minutes (truncated
// toward zero).
DelayTexts delayTexts(qint64 T, bool departure) {
    // Division truncates, so both values follow the sign of T: 135 gives 2 and 15, -75 gives -1
    // and -15, -20 gives 0 and -20. The early branches therefore take absolute values.
    const qint64 H = T / 60;
    const qint64 N = T % 60;
    DelayTexts r;
    if (T > 0 && H > 0) {
        r.colour = &red();
        r.hex = &kRedHex;
        r.longText = trf(QStringLiteral("DelayedFormat1"), int(H), int(N));
        // Only a departure drops the minutes of a full hour: 120 minutes give the one-number form
        // with 2 for a departure, and 2 and 0 for an arrival.
        r.shortText = (departure && N == 0) ? trf(QStringLiteral("DelayedFormat5"), int(H))
                                            : trf(QStringLiteral("DelayedFormat3"), int(H), int(N));
        r.word = tr_(QStringLiteral("Delay"));
    } else if (T > 0) {
        // Less than an hour late: H is 0 and N is the whole delay.
        r.colour = &orange();
        r.hex = &kOrangeHex;
        r.longText = trf(QStringLiteral("DelayedFormat2"), int(N));
        r.shortText = trf(QStringLiteral("DelayedFormat4"), int(N));
        r.word = tr_(QStringLiteral("Delay"));
    } else if (T == 0) {
        // T is 0 for anything under a minute either way, because the caller already cut the
        // seconds off. No shortText is set, so the card shows the word alone.
        r.colour = &green();
        r.hex = &kGreenHex;
        r.longText = tr_(QStringLiteral("OnTime"));
        r.word = tr_(QStringLiteral("OnTime"));
    } else if (H != 0) {
        // T is negative from here on, this branch being an hour or more early. An early flight is
        // green like a punctual one.
        const int h = int(std::llabs(H)), n = int(std::llabs(N));
        r.colour = &green();
        r.hex = &kGreenHex;
        r.longText = trf(QStringLiteral("EarlyFormat1"), h, n);
        r.shortText = (departure && n == 0) ? trf(QStringLiteral("EarlyFormat5"), h)
                                            : trf(QStringLiteral("EarlyFormat3"), h, n);
        r.word = tr_(QStringLiteral("Early"));
    } else {
        const int n = int(std::llabs(N));
        r.colour = &green();
        r.hex = &kGreenHex;
        r.longText = trf(QStringLiteral("EarlyFormat2"), n);
        r.shortText = trf(QStringLiteral("EarlyFormat4"), n);
        r.word = tr_(QStringLiteral("Early"));
    }
    return r;
}

// Counts the derivations of all records together. It is atomic because each record locks only its
// own mutex, and two of them can derive at the same time.
std::atomic<qint64> g_derivations{0};

// Chooses between the two sets of date texts in dateText: the locale's short time with more named
// days, or fixed patterns with a separate AM/PM marker.
bool hasLocaleTemplates() { return DeviceProfile::current().systemVersion >= 4.0; }

// Known to this file only, so dateText takes the form as an int.
enum DateForm { FullForm, DayForm, ShortForm, ShortNoMarkerForm, MarkerForm };

}  // namespace

// ---------------------------------------------------------------- tracking id

QString FlightObject::trackingId() const {
    // The id can be replaced by another thread's derivation, so it is copied while the lock is
    // held.
    std::lock_guard<std::mutex> lock(mutex_);
    return trackingId_;
}

// An id set here lasts until createTrackingID or the derivation next runs; both put the id made
// from the fields in its place.
void FlightObject::setTrackingId(const QString& id) {
    std::lock_guard<std::mutex> lock(mutex_);
    trackingId_ = id;
}

// For callers that do not hold the mutex. derive has it already and calls the Locked form instead,
// since locking a std::mutex twice in one thread is not allowed.
void FlightObject::createTrackingID() {
    std::lock_guard<std::mutex> lock(mutex_);
    createTrackingIDLocked();
}

// The caller holds mutex_. Joins airline, flight number, departure time, both airport codes and
// arrival time with commas, and sets depDate and arrDate on the way. It does not need the
// derivation to have run.
void FlightObject::createTrackingIDLocked() {
    // The times' texts are read once: the dates and the id's times come from the
    // same seconds.
    std::optional<qint64> depSecs, arrSecs;
    const QString& dep = firstPresent({&ScheduledGateDepartureDate, &PublishedDepartureDate,
                                       &DepartureDate, &EstimatedGateDepartureDate});
    // With none of the four texts present, the date held so far stays. A text that is present but
    // unreadable makes the date invalid, and so leaves the record without an id.
    if (!dep.isNull()) {
        depSecs = wallClockSecs(dep);
        d_.depDate = depSecs ? service::wallClockFromSecs(*depSecs) : QDateTime();
    }
    const QString& arr = firstPresent({&ScheduledGateArrivalDate, &PublishedArrivalDate,
                                       &ArrivalDate, &EstimatedGateArrivalDate});
    if (!arr.isNull()) {
        arrSecs = wallClockSecs(arr);
        d_.arrDate = arrSecs ? service::wallClockFromSecs(*arrSecs) : QDateTime();
    }

    // One missing part makes the whole id null: a partial id could equal that of another
    // incomplete record. The texts are tested for null, so an empty code still counts as present.
    const bool complete = !AirlineCode.isNull() && !FlightNumber.isNull() && d_.depDate.isValid() &&
                          !AirportCode.isNull() && !DAirportCode.isNull() && d_.arrDate.isValid();
    if (!complete) {
        trackingId_ = QString();
        return;
    }
    // The number's digits and the two times are written into buffers of their own,
    // not made into texts.
    char digits[16];
    // The number goes in by its integer value, so leading zeros do not make two ids differ.
    char* const digitsEnd =
        std::to_chars(digits, digits + sizeof digits, service::intValue(FlightNumber)).ptr;
    char16_t number[sizeof digits];
    const qsizetype numberSize = digitsEnd - digits;
    std::copy(digits, digitsEnd, number);
    // The views in `parts` point into these buffers and the two texts after them, so they are
    // declared outside the lambda and have to live until the id is written.
    char16_t depTime[service::kTrackingTimeSize], arrTime[service::kTrackingTimeSize];
    QString depOther, arrOther;  // a year beyond 0-9999 (or no seconds): made as a text
    const auto timeText = [](const std::optional<qint64>& secs, const QDateTime& date,
                             char16_t* buffer, QString& other) {
        if (secs && service::writeTrackingSecs(*secs, buffer))
            return QStringView(buffer, service::kTrackingTimeSize);
        other = secs ? service::formatTrackingSecs(*secs) : service::formatTrackingTime(date);
        return QStringView(other);
    };
    const QStringView parts[] = {AirlineCode,
                                 QStringView(number, numberSize),
                                 timeText(depSecs, d_.depDate, depTime, depOther),
                                 AirportCode,
                                 DAirportCode,
                                 timeText(arrSecs, d_.arrDate, arrTime, arrOther)};
    // The id's parts separated by commas. An id that reads so already is kept: the
    // history cache's records come with the id made from the same fields.
    qsizetype size = qsizetype(std::size(parts)) - 1;
    // `size` starts at five for the commas between the six parts and ends as the exact length of
    // the id.
    for (const QStringView part : parts) size += part.size();
    // Compares in place, without building the new id. The equal length comes first because it
    // keeps every index below in range. `at` is where a part starts and the character before it
    // must be the comma: after a two-letter airline the number starts at 3 and the comma is at 2.
    bool same = trackingId_.size() == size;
    for (qsizetype i = 0, at = 0; same && i < qsizetype(std::size(parts)); ++i) {
        const QStringView part = parts[i];
        same = (i == 0 || trackingId_.at(at - 1) == QLatin1Char(',')) &&
               QStringView(trackingId_).sliced(at, part.size()) == part;
        at += part.size() + 1;
    }
    if (same) return;
    // The characters start out undefined, so the loop has to write exactly `size` of them; the
    // length counted above ensures that.
    QString id(size, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(id.data());
    for (size_t i = 0; i < std::size(parts); ++i) {
        if (i > 0) *out++ = u',';
        out = std::copy_n(parts[i].utf16(), parts[i].size(), out);
    }
    trackingId_ = std::move(id);
}

// Compares the ids as they stand and makes none. Each trackingId() call releases its lock before
// the result is used, so the two mutexes are never held together and two threads comparing in
// opposite directions cannot block each other.
bool FlightObject::hasSameTrackingId(const FlightObject& other) const {
    return service::sameId(trackingId(), other.trackingId());
}

bool FlightObject::hasSameFlightHistoryId(const FlightObject& other) const {
    return service::sameId(FlightHistoryId, other.FlightHistoryId);
}

// ---------------------------------------------------------------- copy

struct FlightObject::Copying {
    const FlightObject& from;  // with its mutex held
};

namespace {
// What a record holds of its derived values before the derivation: the dates its
// tracking id was made with (the rest is empty until the derivation runs).
template <class Derived>
Derived datesOnly(const Derived& from) {
    Derived d;
    d.depDate = from.depDate;
    d.arrDate = from.arrDate;
    return d;
}
}  // namespace

// Texts and derived values are copy-constructed, not made empty and assigned; a
// record not derived yet has only its dates to copy.
FlightObject::FlightObject(const Copying& c)
    : FlightTexts(c.from),
      derived_(c.from.derived_.load(std::memory_order_acquire)),
      d_(derived_.load(std::memory_order_relaxed) ? c.from.d_ : datesOnly(c.from.d_)),
      trackingId_(c.from.trackingId_) {}

std::shared_ptr<FlightObject> FlightObject::copy() const {
    std::shared_ptr<FlightObject> f;
    {
        // A derivation in another thread either has finished or has not begun while this lock is
        // held, so the copied flag and the copied values belong together. A copy of a derived
        // record is not derived again.
        std::lock_guard<std::mutex> lock(mutex_);
        f = std::make_shared<FlightObject>(Copying{*this});
    }
    f->FlightHistoryCodeshare = FlightHistoryCodeshare;  // const records: shared
    return f;
}

// ---------------------------------------------------------------- derivation

bool FlightObject::updateData() {
    // The usual case costs one atomic read. The acquire pairs with the release store below: a
    // thread that sees true also sees everything derive wrote.
    if (!derived_.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Asked again under the lock, because another thread may have derived while this one
        // waited. The mutex already gives the ordering, so a relaxed read is enough. The flag is
        // set last, after d_ is complete.
        if (!derived_.load(std::memory_order_relaxed)) {
            derive();
            derived_.store(true, std::memory_order_release);
        }
    }
    return true;
}

// These are hints to the processor and change no result. The argument 1 announces a write, as
// locking the mutex is one. The last three lines fetch the characters, for which the string
// objects themselves must be read.
void FlightObject::prefetchForSort() const {
    __builtin_prefetch(&AirlineCode);
    __builtin_prefetch(&PublishedDepartureDate);
    __builtin_prefetch(&ScheduledGateDepartureDate);
    __builtin_prefetch(&AirportCode, 1);
    __builtin_prefetch(&DAirportCode, 1);
    __builtin_prefetch(&DLongitude, 1);
    __builtin_prefetch(&mutex_, 1);
    __builtin_prefetch(&d_.depDate, 1);
    __builtin_prefetch(AirportCode.constData());
    __builtin_prefetch(DAirportCode.constData());
    __builtin_prefetch(ScheduledGateDepartureDate.constData());
}

bool FlightObject::updatedData() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return d_.updatedData;
}

qint64 FlightObject::derivationCount() { return g_derivations.load(); }

// Runs with the mutex held, so it works on d_ directly; the public accessors would lock again and
// hang. The steps build on each other: defaults come first, the delays need the times of steps 2
// to 4, and step 10 may overwrite what the delays set.
void FlightObject::derive() {
    g_derivations.fetch_add(1);
    Derived& d = d_;
    // 1.
    d.getAirTime1 = QString();
    d.updatedData = true;
    // Sets depDate and arrDate by its own order of texts, so it has to run before step 2, which
    // replaces them.
    createTrackingIDLocked();
    d.intDeptime = 0;
    d.intArrtime = 0;
    const QString onTime = tr_(QStringLiteral("OnTime"));
    // The default word, kept when a delay cannot be computed below.
    d.getDelayDepTimeMsg2 = onTime;
    d.getDelayArrTimeMsg2 = onTime;

    // 2. Scheduled times.
    const QString& schedDep = firstPresent({&ScheduledGateDepartureDate, &PublishedDepartureDate,
                                            &EstimatedGateDepartureDate, &DepartureDate});
    // The estimated time is preferred to DepartureDate here, the reverse of the order used for the
    // tracking id, so depDate can differ from the time in the id.
    if (!schedDep.isNull()) {
        d.getDepatureDate1 = schedDep;
        d.depDate = wallClock(schedDep);
    }
    const QString& schedArr = firstPresent({&ScheduledGateArrivalDate, &PublishedArrivalDate,
                                            &EstimatedGateArrivalDate, &ArrivalDate});
    if (!schedArr.isNull()) {
        d.getArrivalDate1 = schedArr;
        d.arrDate = wallClock(schedArr);
    }

    // 3. Estimated times.
    d.getEstimatedDepatureDate1 = d.EstimatedDeparture =
        firstPresent({&EstimatedGateDepartureDate, &ScheduledGateDepartureDate,
                      &PublishedDepartureDate, &DepartureDate});
    d.getEstimatedArrivalDate1 = d.EstimatedArrival =
        firstPresent({&EstimatedGateArrivalDate, &ScheduledGateArrivalDate, &PublishedArrivalDate,
                      &ArrivalDate});

    // 4. Actual times by status code.
    const QString& code = StatusCode;
    // Both codes mean that the departure is a fact and the arrival still a forecast; only L has
    // two actual times.
    const bool enRoute = code == QLatin1String("A") || code == QLatin1String("R");
    const bool landed = code == QLatin1String("L");
    if ((enRoute || landed) && !ActualGateDepartureDate.isNull())
        d.getEstimatedDepatureDate1 = d.EstimatedDeparture = ActualGateDepartureDate;
    if (landed && !ActualGateArrivalDate.isNull())
        d.getEstimatedArrivalDate1 = d.EstimatedArrival = ActualGateArrivalDate;
    // Without estimates the delay step below finds no time to compare and leaves its defaults, the
    // card shows no estimated time, and getPercentComplete falls back to the scheduled dates.
    if (code == QLatin1String("C") || code == QLatin1String("U")) {
        d.getEstimatedDepatureDate1 = d.EstimatedDeparture = QString();
        d.getEstimatedArrivalDate1 = d.EstimatedArrival = QString();
    }

    // 5. Status and labels.
    d.getStatusMessage1 = Status.isNull() ? QStringLiteral("") : tr_(Status);
    d.getDepatureDesc1 = d.getArrivalDesc1 = tr_(QStringLiteral("Scheduled"));
    d.getDelayDepTime1 = d.getDelayArrTime1 = onTime;
    d.getDelayDepTime2 = d.getDelayArrTime2 = QString();

    // 6. Air time.
    qint64 minutes = 0;
    if (!ScheduledBlockTime.isNull() || !ScheduledAirTime.isNull() || !ActualAirTime.isNull() ||
        !ActualBlockTime.isNull()) {
        // Actual durations go before scheduled ones, and air time before block time. As soon as
        // one of the four is present the dates are not consulted, even if the number turns out to
        // be 0.
        minutes = service::intValue(firstPresent(
            {&ActualAirTime, &ActualBlockTime, &ScheduledAirTime, &ScheduledBlockTime}));
    } else {
        auto arr =
            wallClockSecs(firstPresent({&ScheduledGateArrivalDate, &ScheduledRunwayArrivalDate}));
        auto dep = wallClockSecs(
            firstPresent({&ScheduledGateDepartureDate, &ScheduledRunwayDepartureDate}));
        if (arr && dep) minutes = (*arr - *dep) / 60;
    }
    // Zero or less leaves the air time null, and the card then omits it.
    if (minutes > 0) {
        // 1565 minutes are 1 day, 2 hours and 5 minutes: 1565 / 1440 is 1, 26 hours modulo 24 is
        // 2, and the remainder by 60 is 5.
        const int days = int(minutes / 1440), hours = int((minutes / 60) % 24),
                  mins = int(minutes % 60);
        if (days > 0)
            d.getAirTime1 = trf(QStringLiteral("%d Days, %dh %dm"), days, hours, mins);
        else if (hours > 0)
            d.getAirTime1 = trf(QStringLiteral("%dh %dm"), hours, mins);
        else
            d.getAirTime1 = trf(QStringLiteral("%dm"), mins);
    }

    // 7. Colours.
    d.getDelayDepColor1 = d.getDelayArrColor1 = green();
    d.getDelayDepColor1S = d.getDelayArrColor1S = kGreenHex;

    // 8, 9. Delays.
    auto delay = [&](const QString& baseText, const QString& estimateText, bool departure) {
        auto base = wallClockSecs(baseText);
        auto estimate = wallClockSecs(estimateText);
        // An absent or unreadable time leaves the on-time defaults of steps 1, 5 and 7 and the
        // interval 0.
        if (!base || !estimate) return;
        // Both texts are readings of the same airport's clock, so the difference needs no zone
        // offset. It is negative for an early flight.
        const qint64 interval = *estimate - *base;
        // The texts work in whole minutes while the stored interval stays in seconds: 10:47:30
        // against 10:00:00 stores 2850 and shows 47 minutes in orange.
        DelayTexts t = delayTexts(interval / 60, departure);
        if (departure) {
            d.intDeptime = interval;
            d.getDelayDepColor1 = *t.colour;
            d.getDelayDepColor1S = *t.hex;
            d.getDelayDepTime1 = t.longText;
            d.getDelayDepTime2 = t.shortText;
            d.getDelayDepTimeMsg2 = t.word;
        } else {
            d.intArrtime = interval;
            d.getDelayArrColor1 = *t.colour;
            d.getDelayArrColor1S = *t.hex;
            d.getDelayArrTime1 = t.longText;
            d.getDelayArrTime2 = t.shortText;
            d.getDelayArrTimeMsg2 = t.word;
        }
    };
    // Step 4 has already put the actual times in place of the estimates where it knows them, so
    // for a flight that has left this is the real delay and not the forecast.
    delay(d.getDepatureDate1, d.getEstimatedDepatureDate1, true);
    delay(d.getArrivalDate1, d.getEstimatedArrivalDate1, false);

    // 10. Labels and final status text.
    const QString estimated = tr_(QStringLiteral("Estimated"));
    const QString actual = tr_(QStringLiteral("Actual"));
    // The labels say whether the second time of a row is a forecast or a fact. Codes S and R keep
    // the service's translated status; A and L get a fixed one.
    if (code == QLatin1String("S")) {
        d.getEstimatedDepatureDesc1 = d.getEstimatedArrivalDesc1 = estimated;
    } else if (code == QLatin1String("A")) {
        d.getEstimatedDepatureDesc1 = actual;
        d.getEstimatedArrivalDesc1 = estimated;
        d.getStatusMessage1 = tr_(QStringLiteral("EnRoute"));
    } else if (landed) {
        d.getEstimatedDepatureDesc1 = d.getEstimatedArrivalDesc1 = actual;
        d.getStatusMessage1 = tr_(QStringLiteral("Arrived"));
    } else if (code == QLatin1String("R")) {
        d.getEstimatedDepatureDesc1 = actual;
        d.getEstimatedArrivalDesc1 = estimated;
    } else {
        // Reached by C, U and every code not named above, also by a missing one. It wipes the
        // delay texts and colours, so it has to come after the delay step. The intervals in
        // seconds are left as computed, and the delay messages still go by them.
        d.getEstimatedDepatureDesc1 = d.getEstimatedArrivalDesc1 = estimated;
        d.getDelayDepTime1 = d.getDelayArrTime1 = QStringLiteral("");
        d.getDelayDepColor1 = d.getDelayArrColor1 = green();
        d.getDelayDepColor1S = d.getDelayArrColor1S = kGreenHex;
        d.getDelayDepTime2 = d.getDelayArrTime2 = QString();
        d.getDelayDepTimeMsg2 = d.getDelayArrTimeMsg2 = QString();
    }
}

// ---------------------------------------------------------------- stored derived fields

#define JL_DERIVED_ACCESSOR(Type, name)           \
    Type FlightObject::name() const {             \
        std::lock_guard<std::mutex> lock(mutex_); \
        return d_.name;                           \
    }
// These read what is stored and do not derive: before updateData has run, most of them give empty
// values. Each returns a copy made under the lock, so two calls in a row are two separate
// readings.
JL_DERIVED_ACCESSOR(QDateTime, depDate)
JL_DERIVED_ACCESSOR(QDateTime, arrDate)
JL_DERIVED_ACCESSOR(QString, EstimatedDeparture)
JL_DERIVED_ACCESSOR(QString, EstimatedArrival)
JL_DERIVED_ACCESSOR(qint64, intDeptime)
JL_DERIVED_ACCESSOR(qint64, intArrtime)
JL_DERIVED_ACCESSOR(QString, getDepatureDate1)
JL_DERIVED_ACCESSOR(QString, getArrivalDate1)
JL_DERIVED_ACCESSOR(QString, getEstimatedDepatureDate1)
JL_DERIVED_ACCESSOR(QString, getEstimatedArrivalDate1)
JL_DERIVED_ACCESSOR(QString, getDepatureDesc1)
JL_DERIVED_ACCESSOR(QString, getArrivalDesc1)
JL_DERIVED_ACCESSOR(QString, getEstimatedDepatureDesc1)
JL_DERIVED_ACCESSOR(QString, getEstimatedArrivalDesc1)
JL_DERIVED_ACCESSOR(QString, getDelayDepTime1)
JL_DERIVED_ACCESSOR(QString, getDelayArrTime1)
JL_DERIVED_ACCESSOR(QString, getDelayDepTime2)
JL_DERIVED_ACCESSOR(QString, getDelayArrTime2)
JL_DERIVED_ACCESSOR(QString, getDelayDepTimeMsg2)
JL_DERIVED_ACCESSOR(QString, getDelayArrTimeMsg2)
JL_DERIVED_ACCESSOR(QColor, getDelayDepColor1)
JL_DERIVED_ACCESSOR(QColor, getDelayArrColor1)
JL_DERIVED_ACCESSOR(QString, getDelayDepColor1S)
JL_DERIVED_ACCESSOR(QString, getDelayArrColor1S)
JL_DERIVED_ACCESSOR(QString, getStatusMessage1)
JL_DERIVED_ACCESSOR(QString, getAirTime1)
#undef JL_DERIVED_ACCESSOR

// ---------------------------------------------------------------- derived getters

bool FlightObject::departureSide() const { return StatusCode == QLatin1String("S"); }

// Status S shows the departure's delay in the combined getters; any other code, a missing one
// included, shows the arrival's.
QColor FlightObject::getDelayColor() {
    return departureSide() ? getDelayDepColor() : getDelayArrColor();
}
QString FlightObject::getDelayColorS() {
    return departureSide() ? getDelayDepColorS() : getDelayArrColorS();
}
QString FlightObject::getDelayTime() {
    return departureSide() ? getDelayDepTime() : getDelayArrTime();
}
QString FlightObject::getDelayTimeOnly() {
    return departureSide() ? getDelayDepTimeOnly() : getDelayArrTimeOnly();
}
QString FlightObject::getDelayTimeMsg() {
    return departureSide() ? getDelayDepTimeMsg() : getDelayArrTimeMsg();
}

// Derives if needed, then reads the stored field. updateData has released the mutex by then, so
// the accessor can take it.
#define JL_DERIVED_GETTER(Type, name, field) \
    Type FlightObject::name() {              \
        updateData();                        \
        return field();                      \
    }
JL_DERIVED_GETTER(QColor, getDelayDepColor, getDelayDepColor1)
JL_DERIVED_GETTER(QColor, getDelayArrColor, getDelayArrColor1)
JL_DERIVED_GETTER(QString, getDelayDepColorS, getDelayDepColor1S)
JL_DERIVED_GETTER(QString, getDelayArrColorS, getDelayArrColor1S)
JL_DERIVED_GETTER(QString, getDelayDepTime, getDelayDepTime1)
JL_DERIVED_GETTER(QString, getDelayArrTime, getDelayArrTime1)
JL_DERIVED_GETTER(QString, getDelayDepTimeOnly, getDelayDepTime2)
JL_DERIVED_GETTER(QString, getDelayArrTimeOnly, getDelayArrTime2)
JL_DERIVED_GETTER(QString, getDelayDepTimeMsg, getDelayDepTimeMsg2)
JL_DERIVED_GETTER(QString, getDelayArrTimeMsg, getDelayArrTimeMsg2)
JL_DERIVED_GETTER(QString, getDepatureDesc, getDepatureDesc1)
JL_DERIVED_GETTER(QString, getArrivalDesc, getArrivalDesc1)
JL_DERIVED_GETTER(QString, getEstimatedDepatureDesc, getEstimatedDepatureDesc1)
JL_DERIVED_GETTER(QString, getEstimatedArrivalDesc, getEstimatedArrivalDesc1)
JL_DERIVED_GETTER(QString, getStatusMessage, getStatusMessage1)
JL_DERIVED_GETTER(QString, getAirTime, getAirTime1)
#undef JL_DERIVED_GETTER

QString FlightObject::getDepDelayMsg() {
    updateData();
    // The limit is in seconds and inclusive: 300 is still on time, as is the negative value of an
    // early flight.
    return tr_(intDeptime() > 300 ? QStringLiteral("DELAYED") : QStringLiteral("ON TIME"));
}

// Goes by the arrival's interval whatever the status code, unlike getDelayTime, which chooses a
// side.
QString FlightObject::getArrDelayMsg() {
    updateData();
    return tr_(intArrtime() > 300 ? QStringLiteral("DELAYED") : QStringLiteral("ON TIME"));
}

// ---------------------------------------------------------------- dates for display

QString FlightObject::dateText(const QString& timeText, int form) {
    // The text is taken as the airport's own clock reading and shown without converting it to the
    // device's zone. An absent or unreadable one gives a null text.
    const QDateTime wall = wallClock(timeText);
    if (!wall.isValid()) return {};
    const QLocale locale;
    const bool templates = hasLocaleTemplates();
    const QDate today = Clock::now().date();  // the device's wall clock
    switch (form) {
        case FullForm:
            // On the device's present day the date is replaced by the "Todayformat" text around
            // the time.
            if (wall.date() == today)
                return trf(QStringLiteral("Todayformat"),
                           locale.toString(wall, QStringLiteral("h:mm AP")));
            return locale.toString(wall, QStringLiteral("MMM d, h:mm AP"));
        case DayForm: {
            // Counts calendar days, not hours: a flight at 0:10 seen at 23:50 the evening before
            // is 1, so tomorrow.
            const qint64 days = today.daysTo(wall.date());
            if (templates) {
                if (days == 0) return tr_(QStringLiteral("Today"));
                if (days == 1) return tr_(QStringLiteral("Tomorrow"));
                if (days == -1) return tr_(QStringLiteral("Yesterday"));
                return locale.toString(wall.date(), QStringLiteral("MMM d, yyyy"));
            }
            // The fixed patterns name today only, and other days appear without their year.
            if (days == 0) return tr_(QStringLiteral("Today"));
            return locale.toString(wall, QStringLiteral("MMM d"));
        }
        case ShortForm:
            return locale.toString(wall, QStringLiteral("h:mm AP"));
        case ShortNoMarkerForm:
            // The locale's short style decides about a marker itself, which is why MarkerForm
            // gives nothing in this case.
            if (templates) return shortTimeText(wall.time());
            {
                // 12-hour clock without the marker ("h:mm" of the 12-hour clock).
                const QTime t = wall.time();
                // Hours 0 and 12 both read 12: 0:05 becomes 12:05 and 13:05 becomes 1:05.
                const int h12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
                return locale.toString(h12) + QLatin1Char(':') +
                       QStringLiteral("%1").arg(t.minute(), 2, 10, QLatin1Char('0'));
            }
        case MarkerForm:
            // A marker here would be added a second time to a short time that already carries one.
            if (templates) return {};
            return locale.toString(wall, QStringLiteral("AP"));
    }
    return {};
}

// Only the source text is stored. The display text is made anew on each call, so "Today" stays
// right after midnight although the record is derived just once.
#define JL_DATE_GETTER(name, field, form) \
    QString FlightObject::name() {        \
        updateData();                     \
        return dateText(field(), form);   \
    }
JL_DATE_GETTER(getDepatureDate, getDepatureDate1, FullForm)
JL_DATE_GETTER(getArrivalDate, getArrivalDate1, FullForm)
JL_DATE_GETTER(getEstimatedDepatureDate, getEstimatedDepatureDate1, FullForm)
JL_DATE_GETTER(getEstimatedArrivalDate, getEstimatedArrivalDate1, FullForm)
JL_DATE_GETTER(getDepatureDateOnly, getDepatureDate1, DayForm)
JL_DATE_GETTER(getArrivalDateOnly, getArrivalDate1, DayForm)
JL_DATE_GETTER(getDepatureDateShort, getDepatureDate1, ShortForm)
JL_DATE_GETTER(getArrivalDateShort, getArrivalDate1, ShortForm)
JL_DATE_GETTER(getDepatureDateShortWithOutAMPM, getDepatureDate1, ShortNoMarkerForm)
JL_DATE_GETTER(getArrivalDateShortWithOutAMPM, getArrivalDate1, ShortNoMarkerForm)
JL_DATE_GETTER(getEstimatedDepatureDateShortWithOutAMPM, getEstimatedDepatureDate1,
               ShortNoMarkerForm)
JL_DATE_GETTER(getEstimatedArrivalDateShortWithOutAMPM, getEstimatedArrivalDate1, ShortNoMarkerForm)
JL_DATE_GETTER(getDepatureDateOnlyAMPM, getDepatureDate1, MarkerForm)
JL_DATE_GETTER(getArrivalDateOnlyAMPM, getArrivalDate1, MarkerForm)
JL_DATE_GETTER(getEstimatedDepatureDateOnlyAMPM, getEstimatedDepatureDate1, MarkerForm)
JL_DATE_GETTER(getEstimatedArrivalDateOnlyAMPM, getEstimatedArrivalDate1, MarkerForm)
#undef JL_DATE_GETTER

// ---------------------------------------------------------------- progress

QString FlightObject::getPercentComplete() {
    // Gives a whole number from 0 to 100 as text, or a null text when an offset or a time is
    // unknown. It is not stored, because it depends on the present time.
    updateData();
    // The airports' offsets from UTC in whole seconds (+5.5 hours is 19800 s). A value
    // beyond a day either way is no offset: the progress is unknown.
    auto offsetSecs = [](const QString& hours) -> std::optional<qint64> {
        const double h = service::doubleValue(hours);
        // Written as a negated comparison so that NaN, for which every comparison is false, is
        // turned away as well.
        if (!(std::fabs(h) <= 24.0)) return std::nullopt;
        return std::llround(h * 3600.0);
    };
    const std::optional<qint64> depOffset = offsetSecs(DepartureAirportTimeZoneOffset);
    const std::optional<qint64> arrOffset = offsetSecs(ArrivalAirportTimeZoneOffset);
    if (!depOffset || !arrOffset) return {};

    std::optional<qint64> dep, arr;
    {
        // The lock is taken once for the four values, which are read from d_ directly: the
        // accessors would lock again.
        std::lock_guard<std::mutex> lock(mutex_);
        // Status C and U have no estimate, so depDate stands in for it. An estimate that is
        // present but unreadable does not fall back; the progress is then unknown.
        if (!d_.EstimatedDeparture.isNull())
            dep = wallClockSecs(d_.EstimatedDeparture);
        else if (d_.depDate.isValid())
            dep = d_.depDate.toSecsSinceEpoch();
        if (!d_.EstimatedArrival.isNull())
            arr = wallClockSecs(d_.EstimatedArrival);
        else if (d_.arrDate.isValid())
            arr = d_.arrDate.toSecsSinceEpoch();
    }
    if (!dep || !arr) return {};
    // A clock reading minus its offset is the instant in UTC: 10:00 at +2 hours is 8:00. Only then
    // can times of two airports be compared with each other and with the present time.
    const qint64 depInstant = *dep - *depOffset;
    const qint64 arrInstant = *arr - *arrOffset;
    const qint64 duration = std::llabs(arrInstant - depInstant);
    const qint64 elapsed = Clock::nowSecs() - depInstant;
    qint64 percent;
    // Equal instants would divide by zero: such a flight is at 0 up to its departure and at 100
    // after it.
    if (duration == 0)
        percent = elapsed > 0 ? 100 : 0;
    else
        percent = std::llround(double(elapsed) / double(duration) * 100.0);
    // Before the departure the elapsed time is negative and after the arrival it exceeds the
    // duration; both are held at the ends. One hour into a three-hour flight gives 33.
    if (percent > 100) percent = 100;
    if (percent < 0) percent = 0;
    return QString::number(percent);
}

// ---------------------------------------------------------------- archive

void FlightObject::encodeWithCoder(KeyedEncoder& c) const {
    // The calls follow the archive's key order: the sender is key 1, the service fields are 2 to
    // 54, then come the codeshares, the notes and the tracking id as 55 to 57, and the positions
    // end it. None of the derived values is written.
    c.encodeString(QStringLiteral("wifisendername"), wifiSenderName);
    detail::encodeTexts(c, *this, kServiceFields);
    c.encodeObjectArray(QStringLiteral("FlightHistoryCodeshare"), FlightHistoryCodeshare);
    c.encodeString(QStringLiteral("notes"), notes);
    c.encodeString(QStringLiteral("trackingId"), trackingId());
    detail::encodeTexts(c, *this, kPositionFields);
}

std::shared_ptr<FlightObject> FlightObject::fromCoder(KeyedDecoder& d) {
    // The key tables are static, so they are built at the first decoding and shared by later ones.
    static const ArchiveKeyTable serviceKeys(ArchiveKeyTable::namesOf(kServiceFields));
    static const ArchiveKeyTable positionKeys(ArchiveKeyTable::namesOf(kPositionFields));
    // These are positions in otherKeys, so both lists have to keep the same order.
    enum { kSender, kNotes, kTrackingId };
    static const ArchiveKeyTable otherKeys({"wifisendername", "notes", "trackingId"});
    auto f = std::make_shared<FlightObject>();
    f->wifiSenderName = d.decodeString(otherKeys, kSender);
    detail::decodeTexts(d, *f, kServiceFields, serviceKeys);
    f->FlightHistoryCodeshare = d.decodeObjectArray<const jl::FlightHistoryCodeshare>(
        QStringLiteral("FlightHistoryCodeshare"));
    f->notes = d.decodeString(otherKeys, kNotes);
    detail::decodeTexts(d, *f, kPositionFields, positionKeys);
    map::screenCoordinates(f->Latitude, f->Longitude);
    map::screenCoordinates(f->DLatitude, f->DLongitude);
    // Written without the lock, since no other thread can hold this new record yet.
    f->trackingId_ = d.decodeString(otherKeys, kTrackingId);
    // An archive without an id gets one made from the decoded texts, so this has to follow their
    // decoding. A stored id is taken as it is until the derivation runs.
    if (f->trackingId_.isNull()) f->createTrackingID();
    return f;
}

ArchiveClassSet FlightObject::archiveClasses() {
    // Has to name the record class and the codeshare class, the two kinds of object that fromCoder
    // produces.
    return ArchiveClassSet().add<FlightObject>().add<jl::FlightHistoryCodeshare>();
}

}  // namespace jl

#pragma once
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "core/flightobject.h"
#include "platform/foundation/keyedarchive.h"

namespace jl {

class AirObject;
class TripFlight;
using TripFlightList = QList<std::shared_ptr<TripFlight>>;

// The status answer a trip flight keeps: a record, or none. Set and read as the
// record's shared pointer. A trip list build leaves a stored answer as its bytes
// and decodes it when it is first read (a start shows a few of a thousand flights'
// answers, if any); a copy of the flight shares it, read or not. Reading it is
// safe on any thread.
// A value made by `make` the first time it is read (once, by whichever thread
// reads first); copies share it. A default one has nothing to make.
template <class T>
class MadeWhenRead {
public:
    MadeWhenRead() = default;
    explicit MadeWhenRead(std::function<T()> make) : state_(std::make_shared<State>()) {
        state_->make = std::move(make);
    }
    explicit operator bool() const { return bool(state_); }
    const T& value() const {
        State& s = *state_;
        std::call_once(s.once, [&s] {
            s.value = s.make();
            s.make = nullptr;
            s.done = true;
        });
        return s.value;
    }
    // Whether reading it now makes it first.
    bool isUnmade() const { return state_ && !state_->done.load(); }

private:
    struct State {
        std::once_flag once;
        std::atomic<bool> done{false};
        std::function<T()> make;
        T value{};
    };
    std::shared_ptr<State> state_;
};

class TripAnswer {
public:
    using Record = std::shared_ptr<FlightObject>;

    TripAnswer() = default;
    TripAnswer(std::nullptr_t) {}
    TripAnswer(Record record) : record_(std::move(record)) {}
    // The answer `decode` gives, asked for when the answer is first read.
    static TripAnswer whenRead(std::function<Record()> decode);

    const Record& record() const { return later_ ? later_.value() : record_; }
    operator const Record&() const { return record(); }
    FlightObject* get() const { return record().get(); }
    FlightObject* operator->() const { return record().get(); }
    FlightObject& operator*() const { return *record(); }
    explicit operator bool() const { return bool(record()); }
    void reset() { *this = TripAnswer(); }
    // Whether reading it now decodes it first.
    bool isUndecoded() const;

    friend bool operator==(const TripAnswer& a, const TripAnswer& b) {
        return a.record() == b.record();
    }
    friend bool operator==(const TripAnswer& a, const Record& b) { return a.record() == b; }
    friend bool operator==(const TripAnswer& a, std::nullptr_t) { return !a.record(); }

private:
    Record record_;
    MadeWhenRead<Record> later_;  // while set, the record is its value
};

// Whether a trip flight's path crosses the 180th meridian (its times then show
// as stamps): set and read as a bool. A trip list build leaves it to be worked
// out when first read, from the flight's stored answer or its airports' zones
// as they were at the build (a start's first screens read it for none of the
// flights); a copy of the flight shares it, read or not. Working it out may read
// the reference database, as the build did: it is read on the main thread.
class DateLineFlag {
public:
    DateLineFlag() = default;
    DateLineFlag(bool value) : value_(value) {}
    // The flag `workOut` gives, asked for when the flag is first read.
    static DateLineFlag whenRead(std::function<bool()> workOut);

    operator bool() const { return later_ ? later_.value() : value_; }
    // Whether reading it now works it out first.
    bool isUnread() const;

private:
    bool value_ = false;
    MadeWhenRead<bool> later_;  // while set, the flag is its value
};

// One flight of a trip. Absent texts are null QStrings; absent dates are invalid.
//
// DepartureDate and ArrivalDate are wall-clock readings of the airports' clocks,
// held in the UTC time spec like every service time (core/servicevalues.h), so a
// time in the device zone's clock-change gap keeps its reading. The archive keeps
// them as text "yyyy-MM-d H:mm" (seconds are not kept).
class TripFlight : public Archivable {
public:
    static constexpr const char* kClassName = "TripFlight";

    QString FlightHistoryId;
    QString FlightNumber, AirlineCode, AirlineName;
    QString AirportCode, AirportName, City, CountryCode;
    QString DAirportCode, DAirportName, DCity, DCountryCode;
    QDateTime DepartureDate, ArrivalDate;
    bool isDepartureTime = false, isArrivalTime = false;
    QString ConfNumber;  // the user's note for the flight
    QString airlineConfirmationNumber;
    std::optional<std::vector<ArchiveValue>> passengers;
    ArchiveValue reservations;  // a dictionary, or Null when absent
    TripAnswer qzobj;
    QString trackingId;
    QString isFirstTimeUpdated;  // "YES" once the first answer was saved
    DateLineFlag isTimeStamp;    // the path crosses the 180th meridian
    QString CalenadrIdentifier;
    QString flightPlenkoid;
    QString PlenkoTripId;
    qint64 rowId = 0;
    qint64 localtripid = 0;
    int Status = 0;
    double LastupdatedTime = 0;
    qint64 segmentIndex = 0;
    qint64 objectRowId = 0;
    std::shared_ptr<AirObject> airObj;  // the TripIt booking the flight came from; not archived
    QString CalTiltle;
    bool isPlenko = false;

    // Sets trackingId from the fields, or to null when any of the six parts is missing.
    void updateTrackingId();
    // Same flight by tracking id: both present and equal.
    bool hasSameTrackingId(const QString& otherTrackingId) const;

    // The archive's date text ("yyyy-MM-d H:mm") and its reading (invalid when unreadable).
    static QString archiveDateText(const QDateTime& wallClock);
    static QDateTime dateFromArchiveText(const QString& text);

    QString archiveClassName() const override { return kClassName; }
    void encodeWithCoder(KeyedEncoder& coder) const override;
    static std::shared_ptr<TripFlight> fromCoder(KeyedDecoder& coder);
    static ArchiveClassSet archiveClasses();  // with FlightObject and its codeshares
};

// A named group of flights kept on the device.
class TripObject : public Archivable {
public:
    static constexpr const char* kClassName = "TripObject";

    qint64 tripid = 0;
    QString tripName;
    QDateTime startdate;
    TripFlightList tripFlights;             // not archived
    QMap<QString, TripFlightList> flights;  // earlier format: "yyyy-MM-dd" -> flights; not archived
    QString plenkoid;
    double LastupdatedTime = 0;
    int Status = 0;         // 0 in sync, 1 added, 2 changed, 3 deleted
    bool isTripit = false;  // not archived
    qint64 tripitid = 0;    // not archived
    QDateTime lastupdated;  // not archived
    bool isAddedToPlenko = false;

    QString archiveClassName() const override { return kClassName; }
    void encodeWithCoder(KeyedEncoder& coder) const override;
    static std::shared_ptr<TripObject> fromCoder(KeyedDecoder& coder);
    static ArchiveClassSet archiveClasses();
};

}  // namespace jl

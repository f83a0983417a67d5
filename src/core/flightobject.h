#pragma once
#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

#include "core/answerrecords.h"
#include "platform/foundation/keyedarchive.h"

namespace jl {

// The texts of a flight: what the answers fill and what the rest of the system
// fills (every one listed by detail::textFields). A record's copy copies them in
// one piece.
struct FlightTexts {
    // filled by the answers
    QString FlightHistoryId, FlightNumber, TailNumber, Status, StatusCode, CreatorCode;
    QString PublishedDepartureDate, PublishedArrivalDate;
    QString ScheduledGateDepartureDate, EstimatedGateDepartureDate, ActualGateDepartureDate;
    QString ScheduledGateArrivalDate, EstimatedGateArrivalDate, ActualGateArrivalDate;
    QString ScheduledRunwayDepartureDate, EstimatedRunwayDepartureDate, ActualRunwayDepartureDate;
    QString ScheduledRunwayArrivalDate, EstimatedRunwayArrivalDate, ActualRunwayArrivalDate;
    QString ScheduledAirTime, ActualAirTime, ScheduledBlockTime, ActualBlockTime;
    QString DepartureAirportTimeZoneOffset, ArrivalAirportTimeZoneOffset,
        DivertedAirportTimeZoneOffset;
    QString DepartureDate, ArrivalDate;
    QString ScheduledAircraftType, ActualAircraftType;
    QString DepartureGate, DepartureTerminal, ArrivalGate, ArrivalTerminal, BaggageClaim;
    QString AirlineCode, AirlineName;
    QString AirportCode, AirportName, City, StateCode, CountryCode, Latitude, Longitude;
    QString DAirportCode, DAirportName, DCity, DStateCode, DCountryCode, DLatitude, DLongitude;
    QString RAirportCode, RAirportName, RCity, RStateCode, RCountryCode;

    // filled by the rest of the system
    QString notes;
    QString wifiSenderName;  // archived under "wifisendername"
};

// One flight as the flight-data service answers it. Every service value is held as
// the text the service sent; absent texts are null QStrings (isNull()), and an empty
// text is a present value. Service times are "yyyy-MM-dd HH:mm:ss" readings of the
// airport's clock (see core/servicevalues.h); offsets are hours as decimal text.
//
// The derived values (dates, delays, texts, colours, air time) are computed once, on
// the first call of any derived getter (updateData), and then frozen; that is safe
// when several threads ask at once. Derived dates (depDate, arrDate) are wall-clock
// values of the airport in the UTC time spec. The record is shared through
// std::shared_ptr; copy() makes one of its own.
class FlightObject : public Archivable, public FlightTexts {
public:
    static constexpr const char* kClassName = "FlightObject";

    FlightObject() = default;
    FlightObject(const FlightObject&) = delete;
    FlightObject& operator=(const FlightObject&) = delete;

    // ---- the values besides the texts (FlightTexts)
    std::optional<CodeshareList> FlightHistoryCodeshare;  // absent when the answer has none
    QByteArray imgData;                                   // never archived

    // The tracking id (airline, number, departure, origin, destination, arrival).
    QString trackingId() const;
    void setTrackingId(const QString& id);

    // A record of its own with the same fields, codeshares (the same const records:
    // nothing changes them) and derived values; the image data is not copied.
    // Changes to either never reach the other.
    std::shared_ptr<FlightObject> copy() const;
    struct Copying;  // what copy() hands the constructor below
    explicit FlightObject(const Copying& from);

    // ---- derivation
    // Runs the derivation once per record; answers true (updatedData) afterwards.
    bool updateData();
    bool updatedData() const;
    // Asks the processor to start loading what an answer's completion and sort
    // read and write of this record (its codes, places, times, derived dates and
    // tracking id) while the records before it are worked on: a long answer's
    // records do not stay in its caches between passes.
    void prefetchForSort() const;
    // Sets depDate, arrDate and trackingId from the fields.
    void createTrackingID();
    // How many derivations have run in this process (diagnostics and tests).
    static qint64 derivationCount();

    // Derived fields as stored: they never start the derivation.
    QDateTime depDate() const;
    QDateTime arrDate() const;
    QString EstimatedDeparture() const;
    QString EstimatedArrival() const;
    qint64 intDeptime() const;
    qint64 intArrtime() const;
    QString getDepatureDate1() const;
    QString getArrivalDate1() const;
    QString getEstimatedDepatureDate1() const;
    QString getEstimatedArrivalDate1() const;
    QString getDepatureDesc1() const;
    QString getArrivalDesc1() const;
    QString getEstimatedDepatureDesc1() const;
    QString getEstimatedArrivalDesc1() const;
    QString getDelayDepTime1() const;
    QString getDelayArrTime1() const;
    QString getDelayDepTime2() const;
    QString getDelayArrTime2() const;
    QString getDelayDepTimeMsg2() const;
    QString getDelayArrTimeMsg2() const;
    QColor getDelayDepColor1() const;
    QColor getDelayArrColor1() const;
    QString getDelayDepColor1S() const;
    QString getDelayArrColor1S() const;
    QString getStatusMessage1() const;
    QString getAirTime1() const;

    // ---- derived getters (each runs the derivation first)
    // Chosen by status code: departure side for "S", arrival side otherwise.
    QColor getDelayColor();
    QString getDelayColorS();
    QString getDelayTime();
    QString getDelayTimeOnly();
    QString getDelayTimeMsg();
    // One side.
    QColor getDelayDepColor();
    QColor getDelayArrColor();
    QString getDelayDepColorS();
    QString getDelayArrColorS();
    QString getDelayDepTime();
    QString getDelayArrTime();
    QString getDelayDepTimeOnly();
    QString getDelayArrTimeOnly();
    QString getDelayDepTimeMsg();
    QString getDelayArrTimeMsg();
    QString getDepatureDesc();
    QString getArrivalDesc();
    QString getEstimatedDepatureDesc();
    QString getEstimatedArrivalDesc();
    QString getStatusMessage();
    QString getAirTime();
    // "DELAYED" when more than 300 seconds late, else "ON TIME".
    QString getDepDelayMsg();
    QString getArrDelayMsg();

    // Dates for display. "Scheduled" forms read getDepatureDate1/getArrivalDate1, the
    // estimated forms getEstimatedDepatureDate1/getEstimatedArrivalDate1 (null when
    // absent). With locale templates (system version 4.0 or later) the day and the
    // short time use the locale's styles and the AM/PM getters answer nothing.
    QString getDepatureDate();
    QString getArrivalDate();
    QString getEstimatedDepatureDate();
    QString getEstimatedArrivalDate();
    QString getDepatureDateOnly();
    QString getArrivalDateOnly();
    QString getDepatureDateShort();
    QString getArrivalDateShort();
    QString getDepatureDateShortWithOutAMPM();
    QString getArrivalDateShortWithOutAMPM();
    QString getEstimatedDepatureDateShortWithOutAMPM();
    QString getEstimatedArrivalDateShortWithOutAMPM();
    QString getDepatureDateOnlyAMPM();
    QString getArrivalDateOnlyAMPM();
    QString getEstimatedDepatureDateOnlyAMPM();
    QString getEstimatedArrivalDateOnlyAMPM();

    // Progress "0".."100" as text, or null when the departure or arrival time is missing
    // or an airport's offset from UTC is beyond a day.
    QString getPercentComplete();

    // Same flight by tracking id / by the service's record id: both present and equal.
    bool hasSameTrackingId(const FlightObject& other) const;
    bool hasSameFlightHistoryId(const FlightObject& other) const;

    // ---- archive (61 keys)
    QString archiveClassName() const override { return kClassName; }
    void encodeWithCoder(KeyedEncoder& coder) const override;
    static std::shared_ptr<FlightObject> fromCoder(KeyedDecoder& coder);
    static ArchiveClassSet archiveClasses();  // with FlightHistoryCodeshare

private:
    struct Derived {
        bool updatedData = false;
        QDateTime depDate, arrDate;
        QString EstimatedDeparture, EstimatedArrival;
        qint64 intDeptime = 0, intArrtime = 0;
        QString getDepatureDate1, getArrivalDate1, getEstimatedDepatureDate1,
            getEstimatedArrivalDate1;
        QString getDepatureDesc1, getArrivalDesc1, getEstimatedDepatureDesc1,
            getEstimatedArrivalDesc1;
        QString getDelayDepTime1, getDelayArrTime1, getDelayDepTime2, getDelayArrTime2;
        QString getDelayDepTimeMsg2, getDelayArrTimeMsg2;
        QColor getDelayDepColor1, getDelayArrColor1;
        QString getDelayDepColor1S, getDelayArrColor1S;
        QString getStatusMessage1, getAirTime1;
    };
    void derive();
    void createTrackingIDLocked();
    bool departureSide() const;
    QString dateText(const QString& timeText, int form);

    mutable std::mutex mutex_;  // guards d_ and trackingId_
    // Set once the derivation has run. (Not std::call_once: glibc's pthread_once
    // makes a futex system call on every first run, a third of a list's sort.)
    std::atomic<bool> derived_{false};
    Derived d_;
    QString trackingId_;
};

}  // namespace jl

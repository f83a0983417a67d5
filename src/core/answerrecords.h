#pragma once
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "platform/foundation/keyedarchive.h"

// The airport, airline, codeshare and forecast-day records of a flight-data answer.
// Every field is text unless it is a list. Absent texts are null QStrings (an empty
// text is a present value); an absent list is std::nullopt.
namespace jl {

class FlightHistoryCodeshare;
class WeatherDayForecast;
class AirlineContact;
class AirlineContactPoint;

using CodeshareList = QList<std::shared_ptr<const FlightHistoryCodeshare>>;
using WeatherDayForecastList = QList<std::shared_ptr<const WeatherDayForecast>>;
using AirlineContactList = QList<std::shared_ptr<const AirlineContact>>;
using AirlineContactPointList = QList<std::shared_ptr<const AirlineContactPoint>>;

// One codeshare designation of a flight.
class FlightHistoryCodeshare : public Archivable {
public:
    static constexpr const char* kClassName = "FlightHistoryCodeshare";
    QString FlightNumber;
    QString TailNumber;
    QString PublishedDepartureDate;  // "yyyy-MM-dd HH:mm:ss", airport's clock
    QString PublishedArrivalDate;
    QString Designator;
    QString AirlineCode;
    QString AirlineName;

    QString archiveClassName() const override { return kClassName; }
    void encodeWithCoder(KeyedEncoder& coder) const override;
    static std::shared_ptr<FlightHistoryCodeshare> fromCoder(KeyedDecoder& coder);
};

// One day of an airport's forecast.
class WeatherDayForecast : public Archivable {
public:
    static constexpr const char* kClassName = "WeatherDayForecast";
    QString Day;
    QString StartDate;
    QString EndDate;
    QString Forecast;

    QString archiveClassName() const override { return kClassName; }
    void encodeWithCoder(KeyedEncoder& coder) const override;
    static std::shared_ptr<WeatherDayForecast> fromCoder(KeyedDecoder& coder);
};

// An airport of an answer: codes, address, position, weather report, forecast and
// current delay programmes.
class AggregatedAirport : public Archivable {
public:
    static constexpr const char* kClassName = "AggregatedAirport";
    // codes and name
    QString AirportCode, ICAOCode, IATACode, FAACode, Name;
    // address
    QString Street1, Street2, City, StateCode, CountryCode, PostalCode;
    // position and kind
    QString Longitude, Latitude, IsMajorAirport, WeatherStationCode, WeatherZone;
    // weather observation
    QString IssueDate, Station, StationType, ReportModifier, IsWindDirectionVariable, WindDirection,
        WindGusts, WindSpeed, VariableWindDirection, IsVisibilityLessThan, Visibility, Temperature,
        DewPoint, Altimiter, SeaLevelPressure;
    // forecast
    QString WeatherForecastDate, WeatherForecastZone, WeatherForecastGeneral, WeatherForecastHeader;
    std::optional<WeatherDayForecastList> WeatherDayForecast;
    // airport closed
    QString ClosedDelayDescription, ClosedDelayReason, ClosedDelayStartTime, ClosedDelayEndTime;
    // general arrival delays
    QString GeneralArrivalDelayDescription, GeneralArrivalDelayReason, GeneralArrivalDelayMinTime,
        GeneralArrivalDelayMaxTime, GeneralArrivalDelayTrend;
    // general departure delays
    QString GeneralDepartureDelayDescription, GeneralDepartureDelayReason,
        GeneralDepartureDelayMinTime, GeneralDepartureDelayMaxTime, GeneralDepartureDelayTrend;
    // ground delay programme
    QString GroundDelayDescription, GroundDelayReason, GroundDelayAverageTime, GroundDelayMaxTime;
    // ground stop
    QString GroundStopDelayDescription, GroundStopDelayReason, GroundStopDelayEndTime;

    QString archiveClassName() const override { return kClassName; }
    void encodeWithCoder(KeyedEncoder& coder) const override;
    static std::shared_ptr<AggregatedAirport> fromCoder(KeyedDecoder& coder);
    static ArchiveClassSet archiveClasses();  // with WeatherDayForecast
};

// One contact channel of an airline contact.
class AirlineContactPoint : public Archivable {
public:
    static constexpr const char* kClassName = "AirlineContactPoint";
    QString CountryCode;
    QString Type;  // "phone", "URL", ...
    QString Value;
    QString ContactingSituation;

    QString archiveClassName() const override { return kClassName; }
    void encodeWithCoder(KeyedEncoder& coder) const override;
    static std::shared_ptr<AirlineContactPoint> fromCoder(KeyedDecoder& coder);
};

class AirlineContact : public Archivable {
public:
    static constexpr const char* kClassName = "AirlineContact";
    QString AirlineCode;
    QString Type;
    QString Name;
    QString Description;
    std::optional<AirlineContactPointList> AirlineContactPtObj;

    QString archiveClassName() const override { return kClassName; }
    void encodeWithCoder(KeyedEncoder& coder) const override;
    static std::shared_ptr<AirlineContact> fromCoder(KeyedDecoder& coder);
};

class AirlineDetail : public Archivable {
public:
    static constexpr const char* kClassName = "AirlineDetail";
    QString AirlineCode;
    QString IATACode;
    QString ICAOCode;
    QString FAACode;
    QString Name;
    std::optional<AirlineContactList> AirlineContactObj;

    QString archiveClassName() const override { return kClassName; }
    void encodeWithCoder(KeyedEncoder& coder) const override;
    static std::shared_ptr<AirlineDetail> fromCoder(KeyedDecoder& coder);
    static ArchiveClassSet archiveClasses();  // with its contacts and points
};

}  // namespace jl

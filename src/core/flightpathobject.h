#pragma once
#include <QString>
#include <memory>
#include <optional>

#include "core/flightobject.h"
#include "core/tripmodel.h"
#include "platform/foundation/keyedarchive.h"

namespace jl {

// A point on the earth in decimal degrees.
class GeoLocation : public Archivable {
public:
    static constexpr const char* kClassName = "GeoLocation";
    GeoLocation() = default;
    GeoLocation(double lat, double lon) : latitude(lat), longitude(lon) {}
    double latitude = 0;
    double longitude = 0;
    bool operator==(const GeoLocation& o) const {
        return latitude == o.latitude && longitude == o.longitude;
    }

    QString archiveClassName() const override { return kClassName; }
    void encodeWithCoder(KeyedEncoder& coder) const override;
    static std::shared_ptr<GeoLocation> fromCoder(KeyedDecoder& coder);
};

// One flight as a map draws it. Absent texts are null QStrings, absent locations
// std::nullopt.
class FlightPathObject : public Archivable {
public:
    static constexpr const char* kClassName = "FlightPathObject";

    std::optional<GeoLocation> sLocation;  // departure airport
    std::optional<GeoLocation> eLocation;  // arrival airport
    double flightPosition = 0;             // share of the path flown
    QString airlineName;                   // label drawn with the aircraft
    std::shared_ptr<FlightObject> qzObj;
    std::shared_ptr<TripFlight> tfObj;
    QString sAirportName, dAirportName;
    bool isTimeStamp = false;    // crosses the 180th meridian; not archived
    bool isEnRoute = false;      // not archived
    bool isOlderFlight = false;  // not archived

    QString archiveClassName() const override { return kClassName; }
    void encodeWithCoder(KeyedEncoder& coder) const override;
    static std::shared_ptr<FlightPathObject> fromCoder(KeyedDecoder& coder);
    static ArchiveClassSet archiveClasses();  // with locations, flights and trip flights
};

}  // namespace jl

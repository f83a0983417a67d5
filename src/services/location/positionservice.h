#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "platform/system/positionmodule.h"
#include "services/location/reversegeocoder.h"

namespace jl {

// One running position lookup: fixes and failures go to the handlers it was
// started with until it is stopped or destroyed.
class PositionLookup : public QObject {
    Q_OBJECT
public:
    PositionLookup(std::unique_ptr<PositionSource> source, PositionSource::Handlers handlers);
    ~PositionLookup() override;
    void stop();
    bool running() const { return running_; }

private:
    friend class PositionService;
    void failLater(PositionSource::Error error);
    std::unique_ptr<PositionSource> source_;
    PositionSource::Handlers handlers_;
    bool running_ = true;
};

// The device's position for the place screens: starts lookups on the desktop's
// source or on an NMEA log (deployment setting position/nmea, or
// `jetlore --position-nmea FILE`), loading the positioning module only on the
// first lookup; reverse geocodes a fix; counts the user's refusals.
class PositionService {
public:
    using SourceFactory = std::function<std::unique_ptr<PositionSource>(
        PositionSource::Handlers handlers, QString* error)>;

    PositionService();
    ~PositionService();
    PositionService(const PositionService&) = delete;
    PositionService& operator=(const PositionService&) = delete;

    // Replaces the module's sources (tests); an empty function restores them.
    void setSourceFactory(SourceFactory factory) { factory_ = std::move(factory); }
    // Replaces the geocoder (tests); null restores the network's.
    void setGeocoder(std::unique_ptr<geocode::ReverseGeocoder> geocoder);

    // Starts a lookup. A source that cannot be made (no module, no GeoClue2, an
    // unreadable log) fails the lookup as a refusal, on the next turn of the loop.
    std::unique_ptr<PositionLookup> startLookup(PositionSource::Handlers handlers);
    int lookupsStarted() const { return lookupsStarted_; }

    geocode::ReverseGeocoder& geocoder() { return *geocoder_; }

    // The refusals of location access, kept in the user defaults
    // (coreLoctionDeniedStatus, a decimal text; absent at first).
    static QString deniedStatusKey();
    static int deniedStatus();  // absent or unreadable: 0
    // A refusal: "0" when the key is absent, else its value plus one.
    static void recordDenial();
    // Whether lookups are no longer started: the value is above 3.
    static bool lookupsRefused() { return deniedStatus() > 3; }

    // The NMEA log the lookups play, or empty for the desktop's source.
    static QString nmeaFile();

private:
    SourceFactory factory_;
    std::unique_ptr<geocode::ReverseGeocoder> geocoder_;
    int lookupsStarted_ = 0;
};

}  // namespace jl

#pragma once
#include <QByteArray>
#include <mutex>

#include "flightdata.h"
#include "standin.h"

namespace jl::standin {

// The reverse geocoding stand-in: GET /reverse?format=jsonv2&lat=..&lon=..
// answers an address of the Nominatim shape for the point: a street made from
// the point, and the city, region (else country) and country of the nearest reference airport
// within one degree (else none). A request without both coordinates, or with a
// point outside the globe, answers {"error":"Unable to geocode"}. Failure
// modes as the flight-data service's (WrongRoot answers a JSON array).
class GeocodeService {
public:
    using Mode = FlightDataService::Mode;
    static GeocodeService& installOn(Server& server);
    static GeocodeService& on(Server& server);

    void setMode(Mode mode);
    void setFailAfter(int requests);
    void setFixture(const QByteArray& body);
    void setDelaySeconds(double seconds);

    // The answer for a point (tests).
    static QByteArray answer(double lat, double lon);

    void install(Server& server);

private:
    mutable std::mutex mutex_;
    Mode mode_ = Mode::Live;
    int failAfter_ = 0;
    int served_ = 0;
    QByteArray fixture_;
    double delay_ = 2.0;
};

}  // namespace jl::standin

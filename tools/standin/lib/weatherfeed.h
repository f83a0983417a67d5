#pragma once
#include <QByteArray>
#include <QDate>
#include <mutex>

#include "flightdata.h"
#include "standin.h"

namespace jl::standin {

// The weather feed's stand-in: GET /showdata.php?lon=..&lat=..&format=xml/KEY
// answers one observation and ten forecast days for the point, made from the
// coordinates and the day (the application clock), so one point on one day
// always gets the same answer. A request without both coordinates gets a
// well-formed answer without a location. GET /weather/m is the provider's
// mobile page (a small HTML page). Failure modes as the flight-data service's.
class WeatherFeedService {
public:
    using Mode = FlightDataService::Mode;

    static WeatherFeedService& on(Server& server);  // installs it once per server

    // The answer for a point on a day (tests, benchmarks).
    static QByteArray answer(double lon, double lat, const QDate& today);

    void setMode(Mode mode);
    void setFailAfter(int requests);
    void setFixture(const QByteArray& body);
    void setDelaySeconds(double seconds);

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

#pragma once
#include <QByteArray>
#include <QString>
#include <QVariantList>
#include <memory>
#include <mutex>
#include <vector>

#include "flightdata.h"
#include "standin.h"

namespace jl::standin {

// The local-search stand-in: GET /uds/GlocalSearch answers the places of the
// category word "q" nearest to the centre "sll", at most eight, from places
// generated around each reference airport (the nearest airport within half a
// degree of the centre). The same airport and category always give the same
// places, each with a title, street address, city, region, address lines and
// two telephone numbers (types "" and "Mobile"); some titles carry %XX escapes.
// A request without "key" or with an unreadable "sll" answers
// responseStatus 400 and no places.
class PlacesService {
public:
    using Mode = FlightDataService::Mode;
    static PlacesService& installOn(Server& server);
    static PlacesService& on(Server& server);

    void setMode(Mode mode);
    void setFailAfter(int requests);
    void setFixture(const QByteArray& body);
    void setDelaySeconds(double seconds);
    // Requests that reached the route so far, counted as they arrive (before any delay).
    int arrivals() const;

    // The places generated around one airport for one search text (every one, not
    // only the eight nearest).
    struct Airport {
        QString code, city, region, country;
        double lat = 0, lon = 0;
    };
    static QVariantList placesAround(const Airport& airport, const QString& query);
    // The answer for a centre and a search text.
    QByteArray answer(double lat, double lon, const QString& query);

    void install(Server& server);

private:
    const std::vector<Airport>& airports();
    mutable std::mutex mutex_;
    Mode mode_ = Mode::Live;
    int failAfter_ = 0;
    int served_ = 0;
    int arrivals_ = 0;
    QByteArray fixture_;
    double delay_ = 2.0;
    std::shared_ptr<std::vector<Airport>> airports_;
};

}  // namespace jl::standin

#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>
#include <map>
#include <mutex>
#include <string>

#include "flightdata.h"
#include "standin.h"

namespace jl::standin {

// The flight-tracking image stand-in: GET /QuilloryMaps/RouteMapImage.exe answers
// a GIF of imgwidth x imgheight (320 x 416 by default, at most 1024 each) drawn
// from the query: the route between the two airports (DEPAPLOC/ARRAPLOC as
// "lat,lon", or the codes depap/arrap looked up in the reference airports), the
// flown part solid and the rest dashed, the aircraft at PCTCOMPLETE percent (half
// way for a query by flight number). A query without two known airports answers 400.
class MapImageService {
public:
    using Mode = FlightDataService::Mode;
    static MapImageService& installOn(Server& server);
    static MapImageService& on(Server& server);
    void setMode(Mode mode);
    void setFailAfter(int requests);

    // The picture for a query's parameters; a null image when it names no route.
    static QImage draw(const std::multimap<std::string, std::string>& params);
    // A GIF file of the image (its colours reduced to a palette of 256).
    static QByteArray encodeGif(const QImage& image);

    void install(Server& server);

private:
    mutable std::mutex mutex_;
    Mode mode_ = Mode::Live;
    int failAfter_ = 0;
    int served_ = 0;
};

}  // namespace jl::standin

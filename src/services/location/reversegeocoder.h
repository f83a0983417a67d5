#pragma once
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

// Reverse geocoding: the address of a point through the Nominatim reverse API
// (GET <host>/reverse?format=jsonv2&lat=..&lon=..). Host and scheme are
// deployment settings (geocode/host, empty: the local stand-in; geocode/scheme).
namespace jl::geocode {

// What the place screens read of an address: the street, the town and the
// state or region; each empty when the answer had none.
struct Placemark {
    QString thoroughfare;
    QString locality;
    QString administrativeArea;
    bool operator==(const Placemark&) const = default;
};

// The request for a point; none for a point outside the globe. The coordinates
// are written again as plain numbers, whatever the locale (coordinateText).
std::optional<QUrl> reverseURL(double latitude, double longitude);

// A coordinate as the requests and addresses write it: the shortest decimal of
// at most 15 significant digits (all that a double keeps of any decimal) that
// reads back as the same position, never the locale's. The binary noise of a
// fix's conversion from degrees and minutes does not travel: 84° 25.656' W is
// "-84.4276", not "-84.42760000000001".
QString coordinateText(double degrees);

// Reads one answer: none for an error answer, a document that is no JSON
// object, or one larger than the cap. The street is "road" (else "pedestrian",
// "footway"), the town "city" (else "town", "village", "hamlet", "suburb"), the
// area "state" (else "region", "county").
std::optional<Placemark> readReverseAnswer(const QByteArray& answer);
// An answer is a few hundred bytes; nothing larger is read.
inline constexpr qint64 kMaxReverseAnswerBytes = 64 * 1024;

// Runs lookups without blocking; the answer comes on the main loop, and never
// after cancel().
class ReverseGeocoder {
public:
    // The placemark, or none after any failure. A point outside the globe sends
    // nothing and answers none at once (id 0).
    using Done = std::function<void(const std::optional<Placemark>&)>;
    virtual ~ReverseGeocoder() = default;
    virtual quint64 start(double latitude, double longitude, Done done);
    virtual void cancel(quint64 id);
};

}  // namespace jl::geocode

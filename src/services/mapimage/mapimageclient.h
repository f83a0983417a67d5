#pragma once
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QUrl>
#include <functional>
#include <optional>

namespace jl {
class FlightObject;
}

// The flight-tracking image service: a 320 x 416 GIF of a flight's route, asked
// for by flight number (a flight in the air to or from the United States or
// Canada) or by the airports' names, places and the percent flown.
namespace jl::mapimage {

// ---- deployment settings: mapimage/host (empty: the local stand-in), mapimage/scheme.

// The request for the flight's image, or none when the flight gives neither
// form (not in the air there, and an airport without a readable place).
// Coordinates are read as numbers and written again; every value is encoded on
// its own.
std::optional<QUrl> imageURL(FlightObject& flight);

// The view the image fills, in points.
inline constexpr QSize kRouteImageView{320, 416};
// The image in the bytes; null when it is no GIF, PNG, JPEG or BMP, or declares
// more than four times the view each way (refused before it is decoded).
QImage decodeRouteImage(const QByteArray& bytes);
// Decodes off the calling thread, on a worker; `done` hears on the main loop.
void decodeRouteImageInBackground(const QByteArray& bytes, std::function<void(QImage)> done);

// Fetches images without blocking; the answer comes on the main loop, and never
// after cancel().
class MapImageClient {
public:
    // The image's bytes, or empty after any failure.
    using Done = std::function<void(const QByteArray& image)>;
    virtual ~MapImageClient() = default;
    virtual quint64 fetch(const QUrl& url, Done done);
    virtual void cancel(quint64 id);
};

MapImageClient& sharedMapImageClient();

}  // namespace jl::mapimage

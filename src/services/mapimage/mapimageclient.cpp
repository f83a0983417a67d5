/*
 * Builds the address of a flight's route picture, downloads it and turns the bytes into an image.
 * imageURL picks one of two query forms from the flight's fields and puts the host from the
 * deployment settings before it; MapImageClient::fetch takes that URL, and the bytes it delivers
 * can go to decodeRouteImageInBackground. The steps are joined by the caller, who has to check for
 * no URL, empty bytes and a null image in turn.
 */
#include "mapimageclient.h"

#include <QLocale>
#include <cmath>

#include "core/flightobject.h"
#include "platform/foundation/background.h"
#include "platform/foundation/boundedpicture.h"
#include "platform/foundation/deployment.h"
#include "platform/foundation/fetch.h"
#include "platform/foundation/runloop.h"
#include "platform/foundation/urlencode.h"

namespace jl::mapimage {

namespace {

// The static's initialiser runs once even when several threads arrive together, so imageURL can
// call this every time.
void registerMapImageDefaults() {
    static const bool once = [] {
        Deployment::registerDefaults({
            {QStringLiteral("mapimage/host"), QString()},
            {QStringLiteral("mapimage/scheme"), QStringLiteral("https")},
        });
        return true;
    }();
    (void)once;
}

std::optional<double> coordinate(const QString& text, double limit) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // The range test alone would let a NaN through, since it compares false with every limit. With
    // limit 90, "90" passes and "90.5" is refused.
    if (!ok || !std::isfinite(v) || std::abs(v) > limit) return std::nullopt;
    return v;
}

// The shortest text that reads back as the same number.
QString number(double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); }

bool usOrCanada(const QString& code) {
    return code == QLatin1String("US") || code == QLatin1String("CA");
}

}  // namespace

std::optional<QUrl> imageURL(FlightObject& flight) {
    registerMapImageDefaults();
    QueryBuilder q(",");
    q.add(QStringLiteral("qtype"), QStringLiteral("gif"));
    // In this form the coordinates are not looked at, so unreadable ones do no harm. A flight from
    // "GB" to "US" with status "A" comes here; with another status it needs all four coordinates.
    if (flight.StatusCode == QLatin1String("A") &&
        (usOrCanada(flight.DCountryCode) || usOrCanada(flight.CountryCode))) {
        q.add(QStringLiteral("acid"), flight.AirlineCode + flight.FlightNumber)
            .add(QStringLiteral("arrap"), flight.DAirportCode)
            .add(QStringLiteral("depap"), flight.AirportCode);
    } else {
        const auto lat = coordinate(flight.Latitude, 90), lon = coordinate(flight.Longitude, 180);
        const auto dlat = coordinate(flight.DLatitude, 90),
                   dlon = coordinate(flight.DLongitude, 180);
        if (!lat || !lon || !dlat || !dlon) return std::nullopt;
        bool ok = false;
        // A percent that does not read as a whole number is sent as 0 and does not cost the
        // picture.
        const int percent = flight.getPercentComplete().toInt(&ok);
        q.add(QStringLiteral("DEPAPNAME"), flight.City)
            .add(QStringLiteral("ARRAPNAME"), flight.DCity)
            .add(QStringLiteral("DEPAPLOC"), number(*lat) + QLatin1Char(',') + number(*lon))
            .add(QStringLiteral("ARRAPLOC"), number(*dlat) + QLatin1Char(',') + number(*dlon))
            .add(QStringLiteral("PCTCOMPLETE"), QString::number(ok ? percent : 0));
    }
    q.add(QStringLiteral("imgwidth"), QStringLiteral("320"))
        .add(QStringLiteral("imgheight"), QStringLiteral("416"));

    const Deployment& d = Deployment::shared();
    const QString host = d.value(QStringLiteral("mapimage/host"));
    QUrl url(host.isEmpty() ? d.standinBase() : QString());
    if (!host.isEmpty()) {
        url.setScheme(d.value(QStringLiteral("mapimage/scheme")));
        url.setHost(host);
    }
    url.setPath(QStringLiteral("/QuilloryMaps/RouteMapImage.exe"));
    url.setQuery(q.toString(), QUrl::StrictMode);
    return url;
}

QImage decodeRouteImage(const QByteArray& bytes) {
    // The largest size accepted is thus 1280 x 1664.
    return decodeBoundedPicture(bytes, kRouteImageView * 4);
}

void decodeRouteImageInBackground(const QByteArray& bytes, std::function<void(QImage)> done) {
    // The job keeps its own copy of the bytes and cannot be cancelled from here: done runs for a
    // null image too, so what it captures must still be valid then.
    performInBackground([bytes, done = std::move(done)] {
        QImage image = decodeRouteImage(bytes);
        callOnMain([image = std::move(image), done] { done(image); });
    });
}

quint64 MapImageClient::fetch(const QUrl& url, Done done) {
    HttpRequest request;
    request.url = url;
    request.maxBytes = 2 * 1024 * 1024;
    return fetchAsync(request, [done = std::move(done)](const HttpResponse& r) {
        done(r.ok ? r.body : QByteArray());
    });
}

void MapImageClient::cancel(quint64 id) { cancelFetch(id); }

MapImageClient& sharedMapImageClient() {
    static MapImageClient c;
    return c;
}

}  // namespace jl::mapimage

/*
 * Turns a coordinate into a placemark by asking a reverse geocoding host over HTTP. start() builds
 * the address with reverseURL(), fetches it asynchronously and has readReverseAnswer() parse the
 * body. A bad coordinate, a failed fetch and an unreadable answer all reach the caller as the same
 * empty result; only the last two are logged.
 */
#include "reversegeocoder.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <cmath>

#include "platform/foundation/deployment.h"
#include "platform/foundation/fetch.h"
#include "platform/foundation/logging.h"
#include "platform/foundation/urlencode.h"

namespace jl::geocode {

namespace {

void registerGeocoderDefaults() {
    static const bool once = [] {
        Deployment::registerDefaults({
            {QStringLiteral("geocode/host"), QString()},
            {QStringLiteral("geocode/scheme"), QStringLiteral("https")},
        });
        return true;
    }();
    (void)once;
}

// The order of the keys is the order of preference. Blank or non-string values are passed over:
// with city " " and town "Bath", the locality becomes "Bath".
QString firstOf(const QJsonObject& o, std::initializer_list<const char*> keys) {
    for (const char* k : keys) {
        const QJsonValue v = o.value(QLatin1String(k));
        if (v.isString() && !v.toString().trimmed().isEmpty()) return v.toString().trimmed();
    }
    return {};
}

}  // namespace

QString coordinateText(double degrees) { return QString::number(degrees, 'g', 15); }

std::optional<QUrl> reverseURL(double latitude, double longitude) {
    // NaN needs the finite test, because it compares false with both limits and would pass them.
    // The limits themselves, 90 and 180, are accepted.
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::fabs(latitude) > 90 ||
        std::fabs(longitude) > 180)
        return std::nullopt;
    registerGeocoderDefaults();
    QueryBuilder q;
    q.add(QStringLiteral("format"), QStringLiteral("jsonv2"))
        .add(QStringLiteral("lat"), coordinateText(latitude))
        .add(QStringLiteral("lon"), coordinateText(longitude));
    const Deployment& d = Deployment::shared();
    const QString host = d.value(QStringLiteral("geocode/host"));
    // Without a configured host the base address supplies scheme and host, and the scheme setting
    // is not read.
    QUrl url(host.isEmpty() ? d.standinBase() : QString());
    if (!host.isEmpty()) {
        url.setScheme(d.value(QStringLiteral("geocode/scheme")));
        url.setHost(host);
    }
    url.setPath(QStringLiteral("/reverse"));
    url.setQuery(q.toString(), QUrl::StrictMode);
    return url;
}

std::optional<Placemark> readReverseAnswer(const QByteArray& answer) {
    // start() sets the same limit on the fetch; this check also covers bytes that come from
    // elsewhere. An answer of exactly the limit is still parsed.
    if (answer.size() > kMaxReverseAnswerBytes) return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(answer, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonObject o = doc.object();
    // An answer can be well-formed JSON and still report a failure in this member.
    if (o.contains(QLatin1String("error"))) return std::nullopt;
    const QJsonValue address = o.value(QLatin1String("address"));
    if (!address.isObject()) return std::nullopt;
    const QJsonObject a = address.toObject();
    // An address with none of the keys below still gives a placemark, with empty fields, not
    // nullopt.
    Placemark p;
    p.thoroughfare = firstOf(a, {"road", "pedestrian", "footway"});
    p.locality = firstOf(a, {"city", "town", "village", "hamlet", "suburb"});
    p.administrativeArea = firstOf(a, {"state", "region", "county"});
    return p;
}

quint64 ReverseGeocoder::start(double latitude, double longitude, Done done) {
    const std::optional<QUrl> url = reverseURL(latitude, longitude);
    if (!url) {
        // No request for a point that is none: no placemark, at once.
        done(std::nullopt);
        // 0 means no request, and cancel() ignores it.
        return 0;
    }
    HttpRequest request;
    request.url = *url;
    request.maxBytes = kMaxReverseAnswerBytes;
    // The public service asks every client to name itself.
    request.headers.append(qMakePair(QByteArray("User-Agent"), QByteArray("Jetlore")));
    // The callback holds done but not the geocoder, so whatever done refers to must still be alive
    // when the answer comes.
    return fetchAsync(request, [done = std::move(done)](const HttpResponse& r) {
        if (!r.ok) {
            qCWarning(lcNet) << "reverse geocoding failed:" << r.error << r.status;
            done(std::nullopt);
            return;
        }
        const std::optional<Placemark> p = readReverseAnswer(r.body);
        if (!p) qCWarning(lcParse) << "reverse geocoding answer does not read";
        done(p);
    });
}

void ReverseGeocoder::cancel(quint64 id) {
    if (id) cancelFetch(id);
}

}  // namespace jl::geocode

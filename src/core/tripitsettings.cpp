/*
 * Answers where TripIt requests go and which consumer pair they carry, reading Deployment afresh
 * at each call. The key, secret and mail-in accessors register the built-in defaults before they
 * read; the two roots work out their own fallback instead, with apiRoot falling back to webRoot.
 */
#include "tripitsettings.h"

#include <QVariantMap>

#include "platform/foundation/deployment.h"

namespace jl::tripit {
namespace {

void registerTripItDefaults() {
    // The initialiser of a function-local static runs once, even with several threads calling, so
    // each accessor may call this freely.
    static const bool once = [] {
        Deployment::registerDefaults({
            {QStringLiteral("tripit/consumer_key"),
             QStringLiteral("3f9a1c7e5b2d8f4a6c0e9b1d3f5a7c2e4b6d8f0a")},
            {QStringLiteral("tripit/consumer_secret"),
             QStringLiteral("b7d9f1a3c5e7092b4d6f8a1c3e5b7d9f2a4c6e8b")},
            {QStringLiteral("tripit/mailin"), QStringLiteral("plans@tripit.com")},
        });
        return true;
    }();
    (void)once;
}

}  // namespace

QUrl webRoot() {
    const QString set = Deployment::shared().value(QStringLiteral("tripit/webroot"));
    // The closing slash matters when a relative path is resolved against the root: "v1" against
    // "/api" gives "/v1", against "/api/" it gives "/api/v1".
    if (!set.isEmpty()) return QUrl(set.endsWith(QLatin1Char('/')) ? set : set + QLatin1Char('/'));
    return QUrl(QStringLiteral("http://127.0.0.2:%1/")
                    .arg(Deployment::shared().value(QStringLiteral("standin/port"))));
}

QString consumerKey() {
    registerTripItDefaults();
    return Deployment::shared().value(QStringLiteral("tripit/consumer_key"));
}

QString consumerSecret() {
    registerTripItDefaults();
    return Deployment::shared().value(QStringLiteral("tripit/consumer_secret"));
}

QUrl apiRoot() {
    const QString set = Deployment::shared().value(QStringLiteral("tripit/apiroot"));
    if (set.isEmpty()) return webRoot();
    return QUrl(set.endsWith(QLatin1Char('/')) ? set : set + QLatin1Char('/'));
}

QString mailInAddress() {
    registerTripItDefaults();
    return Deployment::shared().value(QStringLiteral("tripit/mailin"));
}

}  // namespace jl::tripit

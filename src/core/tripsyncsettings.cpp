/*
 * Reads the trip-sync service's root URL and consumer credentials from the deployment settings
 * afresh at each call, keeping no copy here.
 */
#include "tripsyncsettings.h"

#include <QVariantMap>

#include "platform/foundation/deployment.h"

namespace jl::tripsync {
namespace {

// The static's initialiser runs once per process, so both credential getters can call this before
// reading, whichever comes first.
void registerTripSyncDefaults() {
    static const bool once = [] {
        Deployment::registerDefaults({
            {QStringLiteral("tripsync/consumer_key"),
             QStringLiteral("5e1d0c7a9b3f2e4d6a8c0b1f3e5d7c9a2b4f6e8d")},
            {QStringLiteral("tripsync/consumer_secret"),
             QStringLiteral("a0c2e4f6b8d1c3e5a7f9b2d4c6e8a1f3b5d7c9e0")},
        });
        return true;
    }();
    (void)once;
}

}  // namespace

QUrl apiRoot() {
    const QString set = Deployment::shared().value(QStringLiteral("tripsync/apiroot"));
    // A root ending in "api" becomes "api/"; without the slash, QUrl::resolved() would replace
    // that last segment with a relative path instead of appending to it.
    if (!set.isEmpty()) return QUrl(set.endsWith(QLatin1Char('/')) ? set : set + QLatin1Char('/'));
    return QUrl(QStringLiteral("http://127.0.0.3:%1/api/")
                    .arg(Deployment::shared().value(QStringLiteral("standin/port"))));
}

QString consumerKey() {
    registerTripSyncDefaults();
    return Deployment::shared().value(QStringLiteral("tripsync/consumer_key"));
}

QString consumerSecret() {
    registerTripSyncDefaults();
    return Deployment::shared().value(QStringLiteral("tripsync/consumer_secret"));
}

}  // namespace jl::tripsync

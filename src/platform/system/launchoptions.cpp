/*
 * Turns the command line's URL and push payload into launch entries, leaving out the key of an
 * empty argument.
 */
#include "launchoptions.h"

#include "platform/foundation/json.h"

namespace jl {

bool LaunchOptions::fromArguments(const QString& url, const QString& pushPayloadJson,
                                  LaunchOptions* out, QString* error) {
    QVariantMap entries;
    if (!url.isEmpty()) {
        const QUrl u(url, QUrl::StrictMode);
        // A text such as docs/page is a valid relative QUrl but has no scheme, so it is refused.
        if (!u.isValid() || u.scheme().isEmpty()) {
            if (error) *error = QStringLiteral("not a URL: ") + url;
            return false;
        }
        entries.insert(QString::fromLatin1(kURLKey), u);
    }
    if (!pushPayloadJson.isEmpty()) {
        const JsonResult json = parseJson(pushPayloadJson.toUtf8(), 256 * 1024);
        if (!json.ok() || !json.document.isObject()) {
            if (error) *error = QStringLiteral("the push payload must be a JSON object");
            return false;
        }
        entries.insert(QString::fromLatin1(kRemoteNotificationKey),
                       json.document.object().toVariantMap());
    }
    // Written only after both arguments have passed, so a failure leaves the caller's object
    // unchanged.
    if (out) *out = LaunchOptions(std::move(entries));
    return true;
}

}  // namespace jl

#pragma once
#include <QString>
#include <QUrl>
#include <QVariantMap>

namespace jl {

// What the platform hands the application at launch: the URL it was opened with,
// the push notification that started it, and so on, under the platform's keys.
// On the desktop: `jetlore URL` and `jetlore --push-payload JSON`.
class LaunchOptions {
public:
    static constexpr const char* kURLKey = "UIApplicationLaunchOptionsURLKey";
    static constexpr const char* kRemoteNotificationKey =
        "UIApplicationLaunchOptionsRemoteNotificationKey";

    LaunchOptions() = default;
    explicit LaunchOptions(QVariantMap entries) : entries_(std::move(entries)) {}

    // From the command line: an opened URL (empty: none) and a push payload as a
    // JSON object (empty: none). Answers false with a message for a payload that
    // is not a JSON object or a URL that does not parse.
    static bool fromArguments(const QString& url, const QString& pushPayloadJson,
                              LaunchOptions* out, QString* error);

    bool isEmpty() const { return entries_.isEmpty(); }
    int count() const { return int(entries_.size()); }
    const QVariantMap& entries() const { return entries_; }
    QVariant value(const QString& key) const { return entries_.value(key); }

    QUrl url() const { return entries_.value(QString::fromLatin1(kURLKey)).toUrl(); }
    QVariantMap remoteNotification() const {
        return entries_.value(QString::fromLatin1(kRemoteNotificationKey)).toMap();
    }

private:
    QVariantMap entries_;
};

}  // namespace jl

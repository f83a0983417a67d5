#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <utility>

namespace jl {

// The push service: registering asks the push stand-in (deployment "push/url",
// by default the local stand-in's /push/connect) for a device token and keeps
// the connection open; the service delivers alert payloads on it, one JSON
// object a line. Only that connection's payloads are taken, and only JSON
// objects with an "aps" object; anything else is dropped.
class PushService : public QObject {
    Q_OBJECT
public:
    struct Handlers {
        std::function<void(const QByteArray& token)> didRegister;  // 32 bytes
        std::function<void(const QString& error)> didFail;
        std::function<void(const QVariantMap& payload)> didReceive;
    };

    static PushService& shared();
    void registerForRemoteNotifications(Handlers handlers);
    void unregister();
    bool isConnected() const;
    static QUrl serviceURL();

private:
    PushService() = default;
};

// Splits a byte stream into lines of at most `maxLine` bytes (without the
// newline). A line that passes the cap is dropped whole: what follows it up to
// the next newline is discarded too, never handed on as a line of its own, and
// no more than the cap is ever held.
class LineReader {
public:
    explicit LineReader(qsizetype maxLine = 64 * 1024) : max_(maxLine) {}
    // Hands every complete line within the cap to `line`; answers how many lines
    // were dropped for their length.
    // Inline: the network module, which reads the channel, uses it too.
    inline int feed(QByteArrayView bytes, const std::function<void(const QByteArray&)>& line);
    void clear() {
        partial_.clear();
        discarding_ = false;
    }
    qsizetype buffered() const { return partial_.size(); }

private:
    qsizetype max_;
    QByteArray partial_;
    bool discarding_ = false;
};

// A payload line of the push channel: a JSON object with an "aps" object;
// nothing for anything else.
inline std::optional<QVariantMap> pushPayloadFromLine(const QByteArray& line);

inline int LineReader::feed(QByteArrayView bytes,
                            const std::function<void(const QByteArray&)>& line) {
    int dropped = 0;
    while (!bytes.isEmpty()) {
        const qsizetype nl = bytes.indexOf('\n');
        const QByteArrayView piece = nl < 0 ? bytes : bytes.first(nl);
        if (!discarding_ && partial_.size() + piece.size() > max_) {
            partial_.clear();
            discarding_ = true;
            ++dropped;
        }
        if (!discarding_) partial_ += piece;
        if (nl < 0) break;
        bytes = bytes.sliced(nl + 1);
        if (!discarding_) {
            const QByteArray complete = std::exchange(partial_, {});
            line(complete);
        }
        discarding_ = false;
    }
    return dropped;
}

inline std::optional<QVariantMap> pushPayloadFromLine(const QByteArray& line) {
    if (line.size() > 64 * 1024) return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(line);
    if (!doc.isObject() || !doc.object().value(QStringLiteral("aps")).isObject())
        return std::nullopt;
    return doc.object().toVariantMap();
}

// Shows a desktop notification through the freedesktop notification service;
// false when none runs (nothing else happens then).
bool showDesktopNotification(const QString& title, const QString& body);

}  // namespace jl

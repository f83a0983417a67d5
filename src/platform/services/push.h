#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <functional>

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

// Shows a desktop notification through the freedesktop notification service;
// false when none runs (nothing else happens then).
bool showDesktopNotification(const QString& title, const QString& body);

}  // namespace jl

/*
 * Forwards push registration to the network module's connection and shows desktop notifications
 * over the session bus. The service keeps no connection state itself: registering goes through
 * netPush(), which loads the module when needed, while unregister and isConnected ask
 * netModuleLoaded() first, so that neither causes a load.
 */
#include "push.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>

#include "platform/foundation/deployment.h"
#include "platform/system/netmodule.h"

namespace jl {

PushService& PushService::shared() {
    // Never deleted, so the reference stays valid while other statics are destroyed at exit.
    static PushService* service = new PushService;
    return *service;
}

QUrl PushService::serviceURL() {
    const QString set = Deployment::shared().value(QStringLiteral("push/url"));
    return QUrl(set.isEmpty() ? Deployment::shared().standinBase() + QStringLiteral("/push/connect")
                              : set);
}

void PushService::registerForRemoteNotifications(Handlers handlers) {
    netPush().open(serviceURL(), std::move(handlers));
}

void PushService::unregister() {
    // Nothing is connected before the module is there.
    if (netModuleLoaded()) netPush().close();
}

bool PushService::isConnected() const { return netModuleLoaded() && netPush().isOpen(); }

bool showDesktopNotification(const QString& title, const QString& body) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusInterface notifications(QStringLiteral("org.freedesktop.Notifications"),
                                 QStringLiteral("/org/freedesktop/Notifications"),
                                 QStringLiteral("org.freedesktop.Notifications"), bus);
    if (!notifications.isValid()) return false;
    // Replacing id 0 makes a new notification, and a timeout of -1 leaves its expiry to the
    // notification server.
    const QDBusReply<uint> reply =
        notifications.call(QStringLiteral("Notify"), QStringLiteral("Jetlore"), uint(0), QString(),
                           title, body, QStringList(), QVariantMap(), int(-1));
    return reply.isValid();
}

}  // namespace jl

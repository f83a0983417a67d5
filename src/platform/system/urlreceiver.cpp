/*
 * Carries URLs from a second start of the application to the instance already running, over D-Bus
 * or, when the bus is not connected, over a local socket. Both the bus name and the socket path
 * end in a key hashed from the data folder, so the two ends find each other without sharing any
 * state. Incoming messages pass through handOffURL() before they reach the handler, and forward()
 * applies the same check before sending. Handlers belong in place before listen(), since a URL
 * that arrives without one is dropped.
 */
#include "urlreceiver.h"

#include <sys/stat.h>
#include <unistd.h>
#include <QCryptographicHash>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QVariantMap>

#include "netmodule.h"

namespace jl {

// The application's object on the bus: org.freedesktop.Application.
class ApplicationObject : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    explicit ApplicationObject(URLReceiver* receiver) : QObject(receiver), receiver_(receiver) {}

public Q_SLOTS:
    void Activate(const QVariantMap& platformData) {
        Q_UNUSED(platformData);
        if (fromThisUser()) receiver_->activated();
    }
    void Open(const QStringList& uris, const QVariantMap& platformData) {
        Q_UNUSED(platformData);
        // A call with too many URLs is dropped whole, not cut short: 17 URLs deliver none. Within
        // the limit each is judged alone, so one bad URL does not stop the others.
        if (!fromThisUser() || uris.size() > URLReceiver::kMaxURLsPerCall) return;
        for (const QString& uri : uris)
            if (const auto url = URLReceiver::handOffURL(uri.toUtf8())) receiver_->received(*url);
    }
    void ActivateAction(const QString& name, const QVariantList& parameter,
                        const QVariantMap& platformData) {
        Q_UNUSED(name);
        Q_UNUSED(parameter);
        Q_UNUSED(platformData);  // the application has no actions
    }

private:
    // The bus lets only this user's processes on the session bus; asked anyway,
    // as the other end asks who owns the name.
    bool fromThisUser() const {
        // A direct call from inside the process has no D-Bus message whose sender could be looked
        // up.
        if (!calledFromDBus()) return true;
        QDBusConnectionInterface* bus = connection().interface();
        if (!bus) return false;
        const QDBusReply<uint> uid = bus->serviceUid(message().service());
        return uid.isValid() && uid.value() == ::getuid();
    }

    URLReceiver* receiver_;
};

namespace {

// The path is made absolute first, so a relative and an absolute spelling give the same key.
// Symbolic links are not resolved: a folder reached through a link gets a key of its own. The key
// is 16 hex digits, the first 8 bytes of the hash.
QString folderKey(const QString& dataFolder) {
    const QByteArray folder = QDir(dataFolder).absolutePath().toUtf8();
    return QString::fromLatin1(
        QCryptographicHash::hash(folder, QCryptographicHash::Sha1).toHex().left(16));
}

// The user's private runtime folder: $XDG_RUNTIME_DIR, else the one Qt makes;
// used only when it is a folder of this user that nobody else may enter.
QString privateRuntimeFolder() {
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty()) dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) return {};
    struct stat st {};
    // lstat does not follow a link, so a symbolic link in the folder's place is refused. Mode 0700
    // passes; 0750 leaves 050 under the mask and is refused.
    if (::lstat(QFile::encodeName(dir).constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != ::getuid() || (st.st_mode & 077) != 0)
        return {};
    return dir;
}

}  // namespace

// The "f" is needed because the key may start with a digit, which a part of a D-Bus name may not.
// busName_ is built from folderKey_, so that must stay declared first.
URLReceiver::URLReceiver(const QString& dataFolder, QObject* parent)
    : QObject(parent),
      folderKey_(folderKey(dataFolder)),
      busName_(QStringLiteral("app.jetlore.Jetlore.f") + folderKey_) {}

URLReceiver::URLReceiver(const QString& dataFolder, const QDBusConnection& bus, QObject* parent)
    : URLReceiver(dataFolder, parent) {
    bus_ = bus;
}

URLReceiver::~URLReceiver() {
    // The socket server needs no step here: as a child object it goes with this one.
    if (onBus_) {
        QDBusConnection b = bus();
        b.unregisterService(busName_);
        b.unregisterObject(QLatin1String(kObjectPath));
    }
}

QDBusConnection URLReceiver::bus() const { return bus_ ? *bus_ : QDBusConnection::sessionBus(); }

QString URLReceiver::socketPath() const {
    const QString dir = privateRuntimeFolder();
    return dir.isEmpty() ? QString() : dir + QStringLiteral("/jetlore-") + folderKey_;
}

QString URLReceiver::channelName() const { return bus().isConnected() ? busName_ : socketPath(); }

std::optional<QUrl> URLReceiver::handOffURL(QByteArrayView message) {
    QByteArrayView text = message.trimmed();
    // The limit counts bytes after trimming, not characters: 8192 pass, 8193 do not.
    if (text.isEmpty() || text.size() > kMaxURLBytes) return std::nullopt;
    const QUrl url(QString::fromUtf8(text), QUrl::StrictMode);
    // A relative address such as "flight/12" parses as valid but has no scheme, so it is refused.
    if (!url.isValid() || url.scheme().isEmpty()) return std::nullopt;
    return url;
}

void URLReceiver::received(const QUrl& url) {
    if (handler_) handler_(url);
}

void URLReceiver::activated() {
    if (activate_) activate_();
}

bool URLReceiver::listen() {
    if (onBus_ || server_) return true;
    QDBusConnection b = bus();
    if (b.isConnected()) {
        // Kept when listening fails, and used again by the next attempt.
        if (!object_) object_ = new ApplicationObject(this);
        // The object goes on the bus before the name is claimed, so a caller that sees the name
        // finds the object there.
        if (!b.registerObject(QLatin1String(kObjectPath), QLatin1String(kInterface), object_,
                              QDBusConnection::ExportAllSlots))
            return false;
        // Refused when another instance owns the name (never queued, never taken over).
        if (!b.registerService(busName_)) {
            // Taken back so that a later listen() can register the path again.
            b.unregisterObject(QLatin1String(kObjectPath));
            return false;
        }
        onBus_ = true;
        return true;
    }
    const QString path = socketPath();
    if (path.isEmpty()) return false;
    server_ = netHandOff().listen(path, this, [this](const QByteArray& message) {
        if (const auto url = handOffURL(message)) received(*url);
    });
    return server_ != nullptr;
}

bool URLReceiver::forward(const QUrl& url) const {
    const QByteArray encoded = url.toEncoded();
    // Checked in the encoded form, the one that is sent, where percent-encoding may have made the
    // URL longer.
    if (!handOffURL(encoded)) return false;
    QDBusConnection b = bus();
    if (b.isConnected()) {
        QDBusConnectionInterface* names = b.interface();
        if (!names || !names->isServiceRegistered(busName_).value()) return false;
        // Only to an instance of this user.
        const QDBusReply<uint> owner = names->serviceUid(busName_);
        if (!owner.isValid() || owner.value() != ::getuid()) return false;
        QDBusMessage call =
            QDBusMessage::createMethodCall(busName_, QLatin1String(kObjectPath),
                                           QLatin1String(kInterface), QStringLiteral("Open"));
        call << QStringList{QString::fromUtf8(encoded)} << QVariantMap();
        // Blocks the caller for up to 3 seconds; an error or a timeout comes back as another
        // message type and gives false.
        const QDBusMessage reply = b.call(call, QDBus::Block, 3000);
        return reply.type() == QDBusMessage::ReplyMessage;
    }
    const QString path = socketPath();
    return !path.isEmpty() && netHandOff().send(path, encoded);
}

}  // namespace jl

#include "urlreceiver.moc"

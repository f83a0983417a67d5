// The network module's plugin: Qt's network library behind one interface a
// concern.
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>
#include <QLocalServer>
#include <QLocalSocket>
#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QTimer>

#include "host.h"
#include "localpeers.h"
#include "platform/system/netmodule.h"
#include "pushconnection.h"
#include "transfers.h"

namespace jl::net {

namespace {

constexpr int kMaxURLBytes = 8192;
// Counted per server in listen, the newcomer included.
constexpr int kMaxConnections = 8;
constexpr int kIdleMs = 2000;

// Whether the process at the other end of a local socket runs as this user.
bool peerIsThisUser(qintptr fd) {
    // A socket that is not connected has the descriptor -1; that and a failing getsockopt both
    // count as another user.
    if (fd < 0) return false;
    struct ucred peer {};
    socklen_t length = sizeof peer;
    if (::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) return false;
    // The kernel supplies these credentials, so the peer sends nothing to identify itself.
    return length == sizeof peer && peer.uid == ::getuid();
}

// Qt's network information backend, when the system has one that reports
// reachability.
QNetworkInformation* informationBackend() {
    // One attempt for the life of the process: if no backend loads the first time, later calls
    // only look at instance() again and the callers use their fallbacks.
    static bool tried = false;
    if (!tried) {
        tried = true;
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    }
    QNetworkInformation* info = QNetworkInformation::instance();
    // The instance may have been loaded elsewhere for other features, so having one does not prove
    // that it reports reachability.
    if (info && info->supports(QNetworkInformation::Feature::Reachability)) return info;
    return nullptr;
}

// An interface that is up, running, not the loopback and has an address.
bool anyLocalInterface() {
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& i : interfaces) {
        const auto flags = i.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
            (flags & QNetworkInterface::IsLoopBack))
            continue;
        // One usable interface is enough; a link that is up but has no address yet does not count.
        if (!i.addressEntries().isEmpty()) return true;
    }
    return false;
}

}  // namespace

// The object the application gets from the plugin lookup, one base class a concern. Fetches, TCP
// and DNS-SD calls are passed straight to the free functions of jl::net, push goes to a single
// PushConnection, and the local socket hand-off and the network status are done here. The
// application calls attach first, because the functions behind the other calls reach settings,
// logging and the main thread through that table.
class NetPlugin : public QObject,
                  public NetModule,
                  public NetTransfers,
                  public NetPush,
                  public NetHandOff,
                  public NetInformation,
                  public NetLocalPeers {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.jetlore.NetModule/1")
    Q_INTERFACES(jl::NetModule jl::NetTransfers jl::NetPush jl::NetHandOff jl::NetInformation
                     jl::NetLocalPeers)

public:
    void attach(const NetHost& table) override { setHost(table); }

    QString checkFetchableUrl(const QUrl& url, const HttpHeaders& headers) override {
        // The net:: is needed in these forwarders: the bare name would find this member and call
        // itself for ever.
        return net::checkFetchableUrl(url, headers);
    }
    QString checkRedirect(const QUrl& from, const QUrl& to, const HttpHeaders& headers) override {
        return net::checkRedirect(from, to, headers);
    }
    // Blocks the calling thread until the transfer has ended on the separate network thread. The
    // caller's event loop does not run meanwhile.
    HttpResponse fetchBlocking(const HttpRequest& request) override {
        return net::fetchBlocking(request);
    }
    // Returns an id for cancelFetch even when the URL is refused; the refusal then arrives through
    // done like any other failed answer.
    quint64 fetchAsync(const HttpRequest& request, FetchCallback done) override {
        return net::fetchAsync(request, std::move(done));
    }
    // The id is forgotten before the reply is aborted, so done is not called for a cancelled
    // fetch. An unknown or already finished id does nothing.
    void cancelFetch(quint64 id) override { net::cancelFetch(id); }
    void screenChosenAddress(const QUrl& url, const QUrl& answerURL,
                             std::function<void(const QString& why)> done) override {
        net::screenChosenAddress(url, answerURL, std::move(done));
    }
    bool isLoopbackAddress(const QString& host) override { return net::isLoopbackAddress(host); }

    void open(const QUrl& url, PushService::Handlers handlers) override {
        // Made on first use and then kept; a second open reuses it, and PushConnection::open ends
        // the earlier connection itself.
        if (!push_) push_ = new PushConnection;
        push_->open(url, std::move(handlers));
    }
    void close() override {
        if (push_) push_->close();
    }
    bool isOpen() override { return push_ && push_->isOpen(); }

    // Receives one line per connection on a local socket and passes it to received. Returns null
    // both when another process already answers at path and when listening fails; otherwise the
    // server belongs to parent.
    QObject* listen(const QString& path, QObject* parent,
                    std::function<void(const QByteArray&)> received) override {
        QLocalSocket probe;
        probe.connectToServer(path);
        // This has to come before removeServer, which would otherwise take the path away from a
        // running server.
        if (probe.waitForConnected(200)) return nullptr;  // someone listens already
        auto* server = new QLocalServer(parent);
        // Takes effect only if set before listen.
        server->setSocketOptions(QLocalServer::UserAccessOption);
        QLocalServer::removeServer(path);  // a socket left behind by a crash
        if (!server->listen(path)) {
            delete server;
            return nullptr;
        }
        QObject::connect(server, &QLocalServer::newConnection, server, [server, received] {
            // Empties the queue, since more than one connection may be waiting by the time this
            // runs.
            while (QLocalSocket* s = server->nextPendingConnection()) {
                // Deferred, because disconnected can be emitted from within the readyRead handler
                // below while s is still in use.
                QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
                // Accepted sockets are children of the server, so s itself is in the count: with a
                // limit of 8, the ninth is dropped.
                const int open = int(server->findChildren<QLocalSocket*>().size());
                if (open > kMaxConnections || !peerIsThisUser(s->socketDescriptor())) {
                    s->abort();
                    // Asked for explicitly as well, since a socket that had already disconnected
                    // emits no further signal; a second deleteLater is harmless.
                    s->deleteLater();
                    continue;
                }
                // A connection that says nothing is closed, so it holds no place.
                auto* idle = new QTimer(s);
                idle->setSingleShot(true);
                QObject::connect(idle, &QTimer::timeout, s, [s] {
                    s->abort();
                    s->deleteLater();
                });
                // Started once and not renewed by arriving bytes: the whole line has 2000 ms.
                idle->start(kIdleMs);
                QObject::connect(s, &QLocalSocket::readyRead, s, [s, received] {
                    // More than 8192 + 2 = 8194 waiting bytes end the connection, with or without
                    // a newline among them.
                    if (s->bytesAvailable() > kMaxURLBytes + 2) {
                        s->abort();
                        return;
                    }
                    // Only part of the line is here; the next readyRead tries again.
                    if (!s->canReadLine()) return;
                    // Keeps the newline at its end, so received has to expect it.
                    const QByteArray line = s->readLine(kMaxURLBytes + 2);
                    // Hanging up before the callback frees the place early and limits each
                    // connection to one line.
                    s->disconnectFromServer();
                    if (received) received(line);
                });
            }
        });
        return server;
    }
    // Blocks for up to a second to connect and another to write. True means that the bytes were
    // handed to the socket, not that the receiver acted on them.
    bool send(const QString& path, const QByteArray& line) override {
        QLocalSocket s;
        s.connectToServer(path);
        if (!s.waitForConnected(1000)) return false;
        // Only to a server of this user.
        if (!peerIsThisUser(s.socketDescriptor())) {
            s.abort();
            return false;
        }
        s.write(line + '\n');
        s.flush();
        // flush may have written everything already; waitForBytesWritten then returns false, and
        // the empty buffer tells that case from a failure.
        const bool ok = s.waitForBytesWritten(1000) || s.bytesToWrite() == 0;
        s.disconnectFromServer();
        return ok;
    }

    void prepare() override {
        // Reads the plugins' metadata, loads their libraries and makes their
        // factories; a backend is made by the first status or watch only.
        QNetworkInformation::availableBackends();
    }
    // Gives 1 when there is a network, 0 when there is none. A backend's definite answer wins;
    // without one, the interfaces are scanned.
    int localNetworkStatus() override {
        if (QNetworkInformation* info = informationBackend()) {
            switch (info->reachability()) {
                // Local and Site count too: reaching the internet is not required.
                case QNetworkInformation::Reachability::Local:
                case QNetworkInformation::Reachability::Site:
                case QNetworkInformation::Reachability::Online:
                    return 1;
                case QNetworkInformation::Reachability::Disconnected:
                    return 0;
                case QNetworkInformation::Reachability::Unknown:
                    // Leaves the switch for the interface scan below.
                    break;
            }
        }
        return anyLocalInterface() ? 1 : 0;
    }
    // The connection ends with receiver. Without a backend the result is an empty connection,
    // which tests false, and changed is never called.
    QMetaObject::Connection watch(QObject* receiver, std::function<void()> changed) override {
        if (QNetworkInformation* info = informationBackend())
            return QObject::connect(info, &QNetworkInformation::reachabilityChanged, receiver,
                                    [changed = std::move(changed)] { changed(); });
        return {};
    }

    std::unique_ptr<TcpListener> listenTcp(const QString& address, quint16 port,
                                           AcceptHandler accepted, QString* error) override {
        return net::listenTcp(address, port, std::move(accepted), error);
    }
    std::unique_ptr<TcpStream> connectTcp(const QString& host, quint16 port) override {
        return net::connectTcp(host, port);
    }
    std::unique_ptr<DnsSdOperation> dnssdRegister(const QString& type, const QString& domain,
                                                  const QString& name, quint16 port,
                                                  DnsSdRegisterHandlers handlers,
                                                  QString* error) override {
        return net::dnssdRegister(type, domain, name, port, std::move(handlers), error);
    }
    std::unique_ptr<DnsSdOperation> dnssdBrowse(const QString& type, const QString& domain,
                                                DnsSdBrowseHandlers handlers,
                                                QString* error) override {
        return net::dnssdBrowse(type, domain, std::move(handlers), error);
    }
    std::unique_ptr<DnsSdOperation> dnssdResolve(const QString& name, const QString& type,
                                                 const QString& domain,
                                                 DnsSdResolveHandlers handlers,
                                                 QString* error) override {
        return net::dnssdResolve(name, type, domain, std::move(handlers), error);
    }

private:
    PushConnection* push_ = nullptr;
};

}  // namespace jl::net

#include "module.moc"

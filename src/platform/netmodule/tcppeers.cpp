// TCP connections and the listener on Qt's sockets, on the main loop.
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include "localpeers.h"

namespace jl::net {

namespace {

// Wraps one socket, either accepted by the listener or still connecting, and owns it. Signals
// reach the handlers through the event loop, so a call may still be queued when the stream is
// destroyed; the shared alive_ flag, copied into each lambda, stops such a call before it touches
// the stream.
class SocketStream : public TcpStream {
public:
    explicit SocketStream(QTcpSocket* socket) : socket_(socket) {}
    ~SocketStream() override {
        *alive_ = false;
        if (!socket_) return;
        // Disconnected first, so that abort queues no further calls.
        QObject::disconnect(socket_, nullptr, nullptr, nullptr);
        socket_->abort();
        socket_->deleteLater();
    }

    void setHandlers(Handlers h) override {
        handlers_ = std::move(h);
        // A later call only swaps the handlers. The signals stay connected once, and calls already
        // queued use the new set.
        if (!socket_ || wired_) return;
        wired_ = true;
        // Queued: a handler never runs inside a call of the owner's, and may
        // destroy this stream (the socket then goes later).
        QTcpSocket* s = socket_;
        QObject::connect(
            s, &QTcpSocket::connected, s,
            [this, a = alive_] {
                if (*a) call(handlers_.opened);
            },
            Qt::QueuedConnection);
        QObject::connect(
            s, &QTcpSocket::readyRead, s,
            [this, a = alive_] {
                // May come when an earlier read has already taken the bytes, so the handler can
                // find nothing to read.
                if (*a) call(handlers_.readable);
            },
            Qt::QueuedConnection);
        QObject::connect(
            s, &QTcpSocket::bytesWritten, s,
            [this, a = alive_] {
                if (*a) call(handlers_.written);
            },
            Qt::QueuedConnection);
        QObject::connect(
            s, &QTcpSocket::disconnected, s,
            [this, a = alive_] {
                // A remote close shows up both as this signal and as RemoteHostClosedError; ended_
                // lets only the first one through.
                if (!*a || ended_) return;
                ended_ = true;
                call(handlers_.ended);
            },
            Qt::QueuedConnection);
        QObject::connect(
            s, &QTcpSocket::errorOccurred, s,
            [this, a = alive_](QAbstractSocket::SocketError e) {
                if (!*a) return;
                if (e == QAbstractSocket::RemoteHostClosedError) {
                    if (ended_) return;
                    ended_ = true;
                    call(handlers_.ended);
                    return;
                }
                if (!socket_) return;
                // Copied for the same reason as in call: the handler may destroy the stream that
                // holds it.
                const auto failed = handlers_.failed;
                if (failed) failed(socket_->errorString());
            },
            Qt::QueuedConnection);
        // Bytes (or the end) that came before the handlers were set.
        if (s->state() == QAbstractSocket::ConnectedState && s->bytesAvailable() > 0)
            QMetaObject::invokeMethod(
                s,
                [this, a = alive_] {
                    if (*a) call(handlers_.readable);
                },
                Qt::QueuedConnection);
    }

    qint64 read(char* buffer, qint64 max) override {
        return socket_ ? socket_->read(buffer, max) : -1;
    }
    qint64 bytesAvailable() const override { return socket_ ? socket_->bytesAvailable() : 0; }
    qint64 write(const char* data, qint64 size) override {
        // A socket that is still connecting passes this test, and Qt buffers what is written until
        // the connection stands.
        if (!socket_ || socket_->state() == QAbstractSocket::UnconnectedState) return -1;
        return socket_->write(data, size);
    }
    qint64 bytesToWrite() const override { return socket_ ? socket_->bytesToWrite() : 0; }
    QString peer() const override {
        if (!socket_) return {};
        QHostAddress a = socket_->peerAddress();
        if (a.isNull()) return {};
        bool v4 = false;
        const quint32 ip4 = a.toIPv4Address(&v4);
        if (v4) a = QHostAddress(ip4);
        const QString host =
            a.protocol() == QAbstractSocket::IPv6Protocol ? "[" + a.toString() + "]" : a.toString();
        return host + ':' + QString::number(socket_->peerPort());
    }

private:
    // A copy is called: the handler may destroy this stream.
    static void call(std::function<void()> f) {
        if (f) f();
    }
    // Becomes null if the socket is deleted elsewhere, which is why each method tests it.
    QPointer<QTcpSocket> socket_;
    Handlers handlers_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool wired_ = false;
    bool ended_ = false;
};

// Owns the server; destroying it stops listening, but streams already handed out live on.
class ServerListener : public TcpListener {
public:
    ServerListener(QTcpServer* server) : server_(server) {}
    ~ServerListener() override {
        if (!server_) return;
        server_->close();
        delete server_;
    }
    // The port really bound, which matters when 0 was asked for.
    quint16 port() const override { return server_ ? server_->serverPort() : 0; }

private:
    QTcpServer* server_;
};

}  // namespace

std::unique_ptr<TcpListener> listenTcp(const QString& address, quint16 port, AcceptHandler accepted,
                                       QString* error) {
    auto* server = new QTcpServer;
    // An empty address listens on all interfaces. Anything else must be a literal address: a name
    // such as "localhost" parses to null and is refused.
    const QHostAddress host =
        address.isEmpty() ? QHostAddress(QHostAddress::Any) : QHostAddress(address);
    if (host.isNull() || !server->listen(host, port)) {
        if (error)
            *error = host.isNull() ? QStringLiteral("not an address: ") + address
                                   : server->errorString();
        // Comes after errorString() has been read from the server.
        delete server;
        return nullptr;
    }
    QObject::connect(server, &QTcpServer::newConnection, server,
                     [server, accepted = std::move(accepted)] {
                         while (QTcpSocket* s = server->nextPendingConnection()) {
                             // The server is the socket's parent and would delete it along with
                             // itself; from here on the stream is the only owner.
                             s->setParent(nullptr);
                             auto stream = std::make_unique<SocketStream>(s);
                             // Without a handler the stream dies here and aborts the connection.
                             if (accepted) accepted(std::move(stream));
                         }
                     });
    return std::make_unique<ServerListener>(server);
}

// Returns before the connection stands. Set the handlers before going back to the main loop, as an
// earlier connected or error signal is not repeated for them.
std::unique_ptr<TcpStream> connectTcp(const QString& host, quint16 port) {
    auto* s = new QTcpSocket;
    auto stream = std::make_unique<SocketStream>(s);
    s->connectToHost(host, port);
    return stream;
}

}  // namespace jl::net

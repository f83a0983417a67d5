// The network module's entry: Qt's network library behind the NetModule
// interface.
#include <QLocalServer>
#include <QLocalSocket>
#include <QNetworkInformation>
#include <QNetworkInterface>

#include "platform/services/netmodule.h"
#include "pushconnection.h"
#include "transfers.h"

namespace jl::net {

namespace {

constexpr int kMaxURLBytes = 8192;

// Qt's network information backend, when the system has one that reports
// reachability.
QNetworkInformation* informationBackend() {
    static bool tried = false;
    if (!tried) {
        tried = true;
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    }
    QNetworkInformation* info = QNetworkInformation::instance();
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
        if (!i.addressEntries().isEmpty()) return true;
    }
    return false;
}

class Module : public NetModule {
public:
    QString checkFetchableUrl(const QUrl& url, const HttpHeaders& headers) override {
        return net::checkFetchableUrl(url, headers);
    }
    QString checkRedirect(const QUrl& from, const QUrl& to, const HttpHeaders& headers) override {
        return net::checkRedirect(from, to, headers);
    }
    HttpResponse fetchBlocking(const HttpRequest& request) override {
        return net::fetchBlocking(request);
    }
    quint64 fetchAsync(const HttpRequest& request, FetchCallback done) override {
        return net::fetchAsync(request, std::move(done));
    }
    void cancelFetch(quint64 id) override { net::cancelFetch(id); }
    bool isLoopbackAddress(const QString& host) override { return net::isLoopbackAddress(host); }

    void pushRegister(const QUrl& url, PushService::Handlers handlers) override {
        if (!push_) push_ = new PushConnection;
        push_->open(url, std::move(handlers));
    }
    void pushUnregister() override {
        if (push_) push_->close();
    }
    bool pushConnected() override { return push_ && push_->isOpen(); }

    QObject* listenLocal(const QString& name, QObject* parent,
                         std::function<void(const QUrl&)> received) override {
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(200)) return nullptr;  // someone listens already
        auto* server = new QLocalServer(parent);
        server->setSocketOptions(QLocalServer::UserAccessOption);
        QLocalServer::removeServer(name);  // a socket left behind by a crash
        if (!server->listen(name)) {
            delete server;
            return nullptr;
        }
        QObject::connect(server, &QLocalServer::newConnection, server, [server, received] {
            while (QLocalSocket* s = server->nextPendingConnection()) {
                QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
                QObject::connect(s, &QLocalSocket::readyRead, s, [s, received] {
                    if (s->bytesAvailable() > kMaxURLBytes) {
                        s->abort();
                        return;
                    }
                    if (!s->canReadLine()) return;
                    const QUrl url(QString::fromUtf8(s->readLine().trimmed()), QUrl::StrictMode);
                    s->disconnectFromServer();
                    if (url.isValid() && received) received(url);
                });
            }
        });
        return server;
    }
    bool sendLocal(const QString& name, const QUrl& url) override {
        QLocalSocket s;
        s.connectToServer(name);
        if (!s.waitForConnected(1000)) return false;
        s.write(url.toEncoded() + '\n');
        s.flush();
        const bool ok = s.waitForBytesWritten(1000) || s.bytesToWrite() == 0;
        s.disconnectFromServer();
        return ok;
    }

    int localNetworkStatus() override {
        if (QNetworkInformation* info = informationBackend()) {
            switch (info->reachability()) {
                case QNetworkInformation::Reachability::Local:
                case QNetworkInformation::Reachability::Site:
                case QNetworkInformation::Reachability::Online:
                    return 1;
                case QNetworkInformation::Reachability::Disconnected:
                    return 0;
                case QNetworkInformation::Reachability::Unknown:
                    break;
            }
        }
        return anyLocalInterface() ? 1 : 0;
    }
    QMetaObject::Connection watchNetwork(QObject* receiver,
                                         std::function<void()> changed) override {
        if (QNetworkInformation* info = informationBackend())
            return QObject::connect(info, &QNetworkInformation::reachabilityChanged, receiver,
                                    [changed = std::move(changed)] { changed(); });
        return {};
    }

private:
    PushConnection* push_ = nullptr;
};

}  // namespace

}  // namespace jl::net

extern "C" __attribute__((visibility("default"))) jl::NetModule* jetlore_net_module() {
    static jl::net::Module module;
    return &module;
}

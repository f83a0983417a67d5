#include "urlreceiver.h"

#include <unistd.h>
#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

namespace jl {
namespace {
constexpr int kMaxURLBytes = 8192;
}

URLReceiver::URLReceiver(const QString& dataFolder, QObject* parent) : QObject(parent) {
    const QByteArray folder = QDir(dataFolder).absolutePath().toUtf8();
    name_ = QStringLiteral("jetlore-%1-%2")
                .arg(getuid())
                .arg(QString::fromLatin1(
                    QCryptographicHash::hash(folder, QCryptographicHash::Sha1).toHex().left(16)));
}

URLReceiver::~URLReceiver() {
    if (server_) server_->close();
}

bool URLReceiver::listen() {
    if (server_) return true;
    QLocalSocket probe;
    probe.connectToServer(name_);
    if (probe.waitForConnected(200)) return false;  // someone listens already
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(name_);  // a socket left behind by a crash
    if (!server_->listen(name_)) {
        delete server_;
        server_ = nullptr;
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = server_->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                if (s->bytesAvailable() > kMaxURLBytes) {
                    s->abort();
                    return;
                }
                if (!s->canReadLine()) return;
                const QUrl url(QString::fromUtf8(s->readLine().trimmed()), QUrl::StrictMode);
                s->disconnectFromServer();
                if (url.isValid() && handler_) handler_(url);
            });
        }
    });
    return true;
}

bool URLReceiver::forward(const QUrl& url) const {
    QLocalSocket s;
    s.connectToServer(name_);
    if (!s.waitForConnected(1000)) return false;
    s.write(url.toEncoded() + '\n');
    s.flush();
    const bool ok = s.waitForBytesWritten(1000) || s.bytesToWrite() == 0;
    s.disconnectFromServer();
    return ok;
}

}  // namespace jl

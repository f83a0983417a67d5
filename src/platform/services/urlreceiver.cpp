/*
 * Derives a channel name for one user and data folder, then uses the network module to receive
 * URLs on it or to send one to the instance that listens.
 */
#include "urlreceiver.h"

#include <unistd.h>
#include <QCryptographicHash>
#include <QDir>

#include "netmodule.h"

namespace jl {

URLReceiver::URLReceiver(const QString& dataFolder, QObject* parent) : QObject(parent) {
    // The absolute path gives relative and absolute spellings of one folder the same name.
    const QByteArray folder = QDir(dataFolder).absolutePath().toUtf8();
    name_ = QStringLiteral("jetlore-%1-%2")
                .arg(getuid())
                .arg(QString::fromLatin1(
                    QCryptographicHash::hash(folder, QCryptographicHash::Sha1).toHex().left(16)));
}

URLReceiver::~URLReceiver() = default;

bool URLReceiver::listen() {
    if (server_) return true;
    // Reads handler_ at each arrival, so setHandler may follow listen; a URL that arrives before
    // then is dropped.
    server_ = netModule().listenLocal(name_, this, [this](const QUrl& url) {
        if (handler_) handler_(url);
    });
    return server_ != nullptr;
}

bool URLReceiver::forward(const QUrl& url) const { return netModule().sendLocal(name_, url); }

}  // namespace jl

/*
 * Keeps one long GET open and treats its answer as lines. open checks the URL and starts the
 * request, readLines feeds what arrives to the line splitter, and line takes the first non-empty
 * line as the device token and later ones as payloads. reply_ is the shared state: clearing it
 * marks the connection as closed, and handlers may do that in the middle of a read.
 */
#include "pushconnection.h"

#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "transfers.h"

namespace jl::net {

Q_LOGGING_CATEGORY(lcPush, "jetlore.push", QtWarningMsg)

void PushConnection::open(const QUrl& url, PushService::Handlers handlers) {
    close();
    handlers_ = std::move(handlers);
    if (const QString why = checkFetchableUrl(url, {}); !why.isEmpty()) {
        // Called before open returns, so the caller must be ready for it.
        if (handlers_.didFail) handlers_.didFail(why);
        return;
    }
    if (!nam_) nam_ = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // Each payload must arrive when it is sent: no compressed stream that holds
    // lines back until it fills.
    request.setRawHeader("Accept-Encoding", "identity");
    reply_ = nam_->get(request);
    // Held back by Qt no more than a read's worth: a long line is dropped as it comes.
    reply_->setReadBufferSize(64 * 1024);
    registered_ = false;
    lines_.clear();
    connect(reply_, &QNetworkReply::readyRead, this, &PushConnection::readLines);
    connect(reply_, &QNetworkReply::finished, this, &PushConnection::finished);
}

void PushConnection::close() {
    if (reply_) {
        QNetworkReply* r = reply_;
        reply_ = nullptr;
        // Must precede abort, which emits finished at once and would report a deliberate close as
        // a failure.
        r->disconnect(this);
        r->abort();
        r->deleteLater();
    }
    registered_ = false;
    lines_.clear();
}

void PushConnection::readLines() {
    char chunk[16 * 1024];
    // Tested on each pass, since a handler called from line may have closed the connection.
    while (reply_ && reply_->bytesAvailable() > 0) {
        const qint64 n = reply_->read(chunk, sizeof chunk);
        if (n <= 0) return;
        const int dropped = lines_.feed(QByteArrayView(chunk, n), [this](const QByteArray& raw) {
            // Skips the lines left in this chunk after a close.
            if (reply_) line(raw.trimmed());
        });
        if (dropped) qCWarning(lcPush) << "push line too long: dropped";
    }
}

void PushConnection::line(const QByteArray& line) {
    if (line.isEmpty()) return;
    if (!registered_) {
        const QByteArray token =
            line.startsWith("token ") ? QByteArray::fromHex(line.mid(6)) : QByteArray();
        // 64 hex digits decode to 32 bytes; a line without the prefix gives 0 and fails here too.
        if (token.size() != 32) {
            const QString why = QStringLiteral("the push service sent no device token");
            close();
            if (handlers_.didFail) handlers_.didFail(why);
            return;
        }
        registered_ = true;
        if (handlers_.didRegister) handlers_.didRegister(token);
        return;
    }
    const std::optional<QVariantMap> payload = pushPayloadFromLine(line);
    if (!payload) {
        qCWarning(lcPush) << "push payload of an unexpected shape: dropped";
        return;
    }
    if (handlers_.didReceive) handlers_.didReceive(*payload);
}

void PushConnection::finished() {
    QNetworkReply* r = reply_;
    if (!r) return;
    const bool wasRegistered = registered_;
    const QString error = r->errorString();
    // Cleared before the handler runs, so isOpen() is already false there and didFail may call
    // open again.
    reply_ = nullptr;
    r->deleteLater();
    registered_ = false;
    // An end after registration calls no handler; only isOpen() shows it.
    if (!wasRegistered && handlers_.didFail) handlers_.didFail(error);
}

}  // namespace jl::net

#include "pushconnection.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "transfers.h"

namespace jl::net {

Q_LOGGING_CATEGORY(lcPush, "jetlore.push", QtWarningMsg)

namespace {
constexpr qsizetype kMaxLine = 16 * 1024;
}

void PushConnection::open(const QUrl& url, PushService::Handlers handlers) {
    close();
    handlers_ = std::move(handlers);
    if (const QString why = checkFetchableUrl(url, {}); !why.isEmpty()) {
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
    registered_ = false;
    buffer_.clear();
    connect(reply_, &QNetworkReply::readyRead, this, &PushConnection::readLines);
    connect(reply_, &QNetworkReply::finished, this, &PushConnection::finished);
}

void PushConnection::close() {
    if (reply_) {
        QNetworkReply* r = reply_;
        reply_ = nullptr;
        r->disconnect(this);
        r->abort();
        r->deleteLater();
    }
    registered_ = false;
    buffer_.clear();
}

void PushConnection::readLines() {
    if (!reply_) return;
    buffer_ += reply_->readAll();
    for (;;) {
        const qsizetype nl = buffer_.indexOf('\n');
        if (nl < 0) {
            if (buffer_.size() > kMaxLine) {
                qCWarning(lcPush) << "push line too long: dropped";
                buffer_.clear();
            }
            return;
        }
        const QByteArray line = buffer_.left(nl).trimmed();
        buffer_.remove(0, nl + 1);
        if (line.isEmpty()) continue;
        if (!registered_) {
            const QByteArray token =
                line.startsWith("token ") ? QByteArray::fromHex(line.mid(6)) : QByteArray();
            if (token.size() != 32) {
                const QString why = QStringLiteral("the push service sent no device token");
                close();
                if (handlers_.didFail) handlers_.didFail(why);
                return;
            }
            registered_ = true;
            if (handlers_.didRegister) handlers_.didRegister(token);
            continue;
        }
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        if (!doc.isObject() || !doc.object().value(QStringLiteral("aps")).isObject()) {
            qCWarning(lcPush) << "push payload of an unexpected shape: dropped";
            continue;
        }
        if (handlers_.didReceive) handlers_.didReceive(doc.object().toVariantMap());
    }
}

void PushConnection::finished() {
    QNetworkReply* r = reply_;
    if (!r) return;
    const bool wasRegistered = registered_;
    const QString error = r->errorString();
    reply_ = nullptr;
    r->deleteLater();
    registered_ = false;
    if (!wasRegistered && handlers_.didFail) handlers_.didFail(error);
}

}  // namespace jl::net

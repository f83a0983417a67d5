/*
 * Declares the object that turns one streamed HTTP answer into push handler calls.
 */
#pragma once
// The push service's connection, inside the network module (see PushService).
#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include "platform/system/push.h"

class QNetworkAccessManager;

namespace jl::net {

class PushConnection : public QObject {
public:
    void open(const QUrl& url, PushService::Handlers handlers);
    void close();
    bool isOpen() const { return reply_ != nullptr; }

private:
    void readLines();
    void line(const QByteArray& line);
    void finished();

    PushService::Handlers handlers_;
    QNetworkAccessManager* nam_ = nullptr;
    // Null means closed; isOpen() looks at nothing else.
    QPointer<QNetworkReply> reply_;
    LineReader lines_;
    // True once the token line was accepted; until then, the end of the reply counts as a failure.
    bool registered_ = false;
};

}  // namespace jl::net

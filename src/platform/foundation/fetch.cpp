#include "fetch.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <future>
#include <map>
#include <mutex>

#include "deployment.h"
#include "logging.h"
#include "runloop.h"

namespace jl {

QByteArray HttpResponse::header(const QByteArray& name) const {
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
    return {};
}

QString checkFetchableUrl(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty()) return QStringLiteral("invalid URL");
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return {};
    if (scheme == QLatin1String("http")) {
        if (Deployment::shared().plainHttpAllowed(url.host())) return {};
        return QStringLiteral("plain http is not allowed for this host");
    }
    return QStringLiteral("unsupported URL scheme");
}

namespace {

// Starts one transfer on `nam` (in nam's thread) and calls done exactly once, in
// that thread. Returns the reply so the caller can abort it.
QNetworkReply* startTransfer(QNetworkAccessManager* nam, const HttpRequest& req,
                             std::function<void(HttpResponse)> done) {
    QNetworkRequest qreq(req.url);
    qreq.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                      QNetworkRequest::UserVerifiedRedirectPolicy);
    qreq.setMaximumRedirectsAllowed(req.maxRedirects);
    qreq.setTransferTimeout(std::max(1, int(req.readTimeout * 1000)));
    for (const auto& h : req.headers) qreq.setRawHeader(h.first, h.second);

    QNetworkReply* reply;
    if (req.method == "GET")
        reply = nam->get(qreq);
    else if (req.method == "POST")
        reply = nam->post(qreq, req.body);
    else if (req.method == "PUT")
        reply = nam->put(qreq, req.body);
    else if (req.method == "DELETE" && req.body.isEmpty())
        reply = nam->deleteResource(qreq);
    else
        reply = nam->sendCustomRequest(qreq, req.method, req.body);

    struct State {
        QByteArray body;
        QString error;
        bool finished = false;
    };
    auto state = std::make_shared<State>();
    auto* connectTimer = new QTimer(reply);
    connectTimer->setSingleShot(true);

    auto fail = [reply, state](const QString& why) {
        if (state->error.isEmpty()) state->error = why;
        reply->abort();
    };
    QObject::connect(connectTimer, &QTimer::timeout, reply,
                     [fail] { fail(QStringLiteral("connection timed out")); });
    connectTimer->start(std::max(1, int(req.connectTimeout * 1000)));
    QObject::connect(reply, &QNetworkReply::metaDataChanged, connectTimer, &QTimer::stop);
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, fail](const QUrl& to) {
        const QString why = checkFetchableUrl(to);
        if (why.isEmpty())
            emit reply->redirectAllowed();
        else
            fail(QStringLiteral("redirect refused: ") + why);
    });
    const qint64 maxBytes = req.maxBytes;
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, state, maxBytes, fail] {
        if (!state->error.isEmpty()) return;
        state->body += reply->readAll();
        if (state->body.size() > maxBytes) fail(QStringLiteral("answer too large"));
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, state, done = std::move(done)] {
        if (state->finished) return;
        state->finished = true;
        if (state->error.isEmpty()) state->body += reply->readAll();
        HttpResponse r;
        r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        r.finalUrl = reply->url();
        r.headers = reply->rawHeaderPairs();
        r.body = std::move(state->body);
        if (!state->error.isEmpty()) {
            r.error = state->error;
        } else if (reply->error() == QNetworkReply::OperationCanceledError) {
            r.error = QStringLiteral("timed out");
        } else if (reply->error() != QNetworkReply::NoError && r.status == 0) {
            r.error = reply->errorString();
        } else if (r.status < 200 || r.status > 299) {
            r.error = QStringLiteral("HTTP status %1").arg(r.status);
        }
        r.ok = r.error.isEmpty();
        if (!r.ok) qCWarning(lcNet).noquote() << "fetch failed:" << r.error << "from" << safeForLog(reply->url());
        reply->deleteLater();
        done(std::move(r));
    });
    return reply;
}

// The network thread used by the blocking fetch.
class NetworkThread {
public:
    static NetworkThread& shared() {
        static NetworkThread t;
        return t;
    }
    QObject* context() { return context_; }
    QNetworkAccessManager* nam() { return nam_; }

private:
    NetworkThread() {
        thread_ = new QThread;
        thread_->setObjectName(QStringLiteral("jl-network"));
        thread_->start();
        context_ = new QObject;
        context_->moveToThread(thread_);
        QMetaObject::invokeMethod(
            context_, [this] { nam_ = new QNetworkAccessManager(context_); },
            Qt::BlockingQueuedConnection);
        // Stop the thread before the application object goes away.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [this] {
            thread_->quit();
            thread_->wait();
        });
    }
    QThread* thread_ = nullptr;
    QObject* context_ = nullptr;
    QNetworkAccessManager* nam_ = nullptr;
};

HttpResponse refused(const QString& why) {
    qCWarning(lcNet).noquote() << "fetch refused:" << why;
    HttpResponse r;
    r.error = why;
    return r;
}

}  // namespace

HttpResponse fetchBlocking(const HttpRequest& request) {
    if (QString why = checkFetchableUrl(request.url); !why.isEmpty()) return refused(why);
    NetworkThread& net = NetworkThread::shared();
    auto promise = std::make_shared<std::promise<HttpResponse>>();
    std::future<HttpResponse> future = promise->get_future();
    QMetaObject::invokeMethod(
        net.context(),
        [&net, request, promise] {
            startTransfer(net.nam(), request,
                          [promise](HttpResponse r) { promise->set_value(std::move(r)); });
        },
        Qt::QueuedConnection);
    return future.get();  // waits without running this thread's event loop
}

namespace {
std::map<quint64, QPointer<QNetworkReply>>& asyncReplies() {
    static std::map<quint64, QPointer<QNetworkReply>> m;
    return m;
}
QNetworkAccessManager* mainNam() {
    static QPointer<QNetworkAccessManager> nam;
    if (!nam) nam = new QNetworkAccessManager(QCoreApplication::instance());
    return nam;
}
}  // namespace

quint64 fetchAsync(const HttpRequest& request, FetchCallback done) {
    // Callers may start requests from any thread.
    static std::atomic<quint64> nextId{1};
    const quint64 id = nextId.fetch_add(1);
    if (QString why = checkFetchableUrl(request.url); !why.isEmpty()) {
        asyncReplies()[id] = nullptr;
        callOnMain([id, why, done] {
            if (asyncReplies().erase(id)) done(refused(why));
        });
        return id;
    }
    auto run = [id, request, done] {
        QNetworkReply* reply = startTransfer(mainNam(), request, [id, done](HttpResponse r) {
            if (asyncReplies().erase(id)) done(r);
        });
        asyncReplies()[id] = reply;
    };
    callOnMainAndWait(run);
    return id;
}

void cancelFetch(quint64 id) {
    callOnMainAndWait([id] {
        auto it = asyncReplies().find(id);
        if (it == asyncReplies().end()) return;
        QPointer<QNetworkReply> reply = it->second;
        asyncReplies().erase(it);
        if (reply) reply->abort();
    });
}

}  // namespace jl

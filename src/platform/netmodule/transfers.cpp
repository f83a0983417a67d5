#include "transfers.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>
#include <algorithm>
#include <atomic>
#include <future>
#include <map>
#include <mutex>

#include "host.h"

namespace jl::net {

namespace {

bool isLoopbackName(const QString& host) {
    const QString h = host.toLower();
    if (h == QLatin1String("localhost") || h.endsWith(QLatin1String(".localhost"))) return true;
    const QHostAddress a(host);
    return !a.isNull() && a.isLoopback();
}

// Loopback, private, shared, link-local and unspecified addresses: what a server
// out there must not send a client to.
bool isInternalAddress(QHostAddress a) {
    bool mapped = false;
    const quint32 v4 = a.toIPv4Address(&mapped);
    if (mapped) a = QHostAddress(v4);
    static const char* const ranges[] = {"0.0.0.0/8",      "10.0.0.0/8",     "100.64.0.0/10",
                                         "127.0.0.0/8",    "169.254.0.0/16", "172.16.0.0/12",
                                         "192.168.0.0/16", "::/128",         "::1/128",
                                         "fc00::/7",       "fe80::/10"};
    for (const char* r : ranges)
        if (a.isInSubnet(QHostAddress::parseSubnet(QLatin1String(r)))) return true;
    return false;
}

// The same for a host as written in a URL: a loopback name, or an internal
// address written as such.
bool isInternalAddress(const QString& host) {
    if (isLoopbackName(host)) return true;
    const QHostAddress a(host);
    return !a.isNull() && isInternalAddress(a);
}

bool carriesLogin(const QUrl& url, const HttpHeaders& headers) {
    if (!url.userInfo().isEmpty()) return true;
    for (const auto& item : QUrlQuery(url).queryItems()) {
        const QString key = item.first.toLower();
        if (key.startsWith(QLatin1String("login.")) || key.contains(QLatin1String("password")))
            return true;
    }
    for (const auto& h : headers)
        if (h.first.compare("Authorization", Qt::CaseInsensitive) == 0) return true;
    return false;
}

}  // namespace

bool isLoopbackAddress(const QString& host) {
    const QHostAddress a(host);
    return !a.isNull() && a.isLoopback();
}

QString checkFetchableUrl(const QUrl& url, const HttpHeaders& headers) {
    if (!url.isValid() || url.host().isEmpty()) return QStringLiteral("invalid URL");
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return {};
    if (scheme == QLatin1String("http")) {
        if (!host().plainHttpAllowed(url.host()))
            return QStringLiteral("plain http is not allowed for this host");
        if (carriesLogin(url, headers) && !isLoopbackName(url.host()))
            return QStringLiteral("plain http may not carry a login");
        return {};
    }
    return QStringLiteral("unsupported URL scheme");
}

QString checkRedirect(const QUrl& from, const QUrl& to, const HttpHeaders& headers) {
    if (QString why = checkFetchableUrl(to, headers); !why.isEmpty()) return why;
    if (!isLoopbackName(from.host()) && isInternalAddress(to.host()))
        return QStringLiteral("a redirect may not lead to an internal address");
    return {};
}

namespace {

// Whether a redirect leads to a name whose addresses decide it.
bool redirectNeedsLookup(const QUrl& from, const QUrl& to) {
    return !isLoopbackName(from.host()) && QHostAddress(to.host()).isNull();
}

// Refuses the addresses a redirect's name resolved to when one is internal.
QString checkRedirectAddresses(const QList<QHostAddress>& addresses) {
    for (const QHostAddress& a : addresses)
        if (isInternalAddress(a))
            return QStringLiteral("a redirect may not lead to an internal address");
    return {};
}

// The same scheme, host and port (a missing port read as the scheme's own).
bool sameOrigin(const QUrl& a, const QUrl& b) {
    if (!a.isValid() || !b.isValid() || a.host().isEmpty()) return false;
    const QString scheme = a.scheme().toLower();
    if (scheme != b.scheme().toLower()) return false;
    const int port = scheme == QLatin1String("https") ? 443 : 80;
    return a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(port) == b.port(port);
}

const QString& chosenInside() {
    static const QString why =
        QStringLiteral("an address an answer chose may not lead to an internal address");
    return why;
}

// Calls `go` with why the address an answer chose may not be used (empty when
// it may): at once when its host decides it, else in `context`'s thread once its
// name has resolved.
void screenChosen(const QUrl& url, const QUrl& answerURL, QObject* context,
                  std::function<void(const QString& why)> go) {
    if (sameOrigin(url, answerURL)) return go({});
    if (isInternalAddress(url.host())) return go(chosenInside());
    if (!QHostAddress(url.host()).isNull()) return go({});
    // Qt's lookup cache gives the connection that follows the same answer; a name
    // that does not resolve fails as the connection's own error.
    QHostInfo::lookupHost(url.host(), context, [go = std::move(go)](const QHostInfo& info) {
        for (const QHostAddress& a : info.addresses())
            if (isInternalAddress(a)) return go(chosenInside());
        go({});
    });
}

double requestDeadline(const HttpRequest& req) {
    if (req.deadline > 0) return req.deadline;
    bool ok = false;
    const double configured =
        host().setting(QStringLiteral("network/fetch_deadline")).toDouble(&ok);
    return ok && configured > 0 ? configured : 60.0;
}

// Whether a reply's error stands for the HTTP status that came with it (and not
// for a failure of the transfer).
bool isStatusError(QNetworkReply::NetworkError e, int status) {
    if (status < 400) return false;
    return (e >= QNetworkReply::ContentAccessDenied && e <= QNetworkReply::ContentGoneError) ||
           (e >= QNetworkReply::InternalServerError &&
            e <= QNetworkReply::ServiceUnavailableError) ||
           e == QNetworkReply::UnknownContentError || e == QNetworkReply::UnknownServerError ||
           e == QNetworkReply::ProtocolInvalidOperationError;
}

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
    // Qt's own buffer stays small: the body is read as it comes, up to the cap.
    reply->setReadBufferSize(256 * 1024);
    auto* connectTimer = new QTimer(reply);
    connectTimer->setSingleShot(true);
    auto* deadlineTimer = new QTimer(reply);
    deadlineTimer->setSingleShot(true);

    auto fail = [reply, state](const QString& why) {
        if (state->error.isEmpty()) state->error = why;
        reply->abort();
    };
    QObject::connect(connectTimer, &QTimer::timeout, reply,
                     [fail] { fail(QStringLiteral("connection timed out")); });
    connectTimer->start(std::max(1, int(req.connectTimeout * 1000)));
    QObject::connect(deadlineTimer, &QTimer::timeout, reply,
                     [fail] { fail(QStringLiteral("the request took longer than its deadline")); });
    deadlineTimer->start(int(std::clamp(requestDeadline(req) * 1000, 1.0, 2.0e9)));
    QObject::connect(reply, &QNetworkReply::metaDataChanged, connectTimer, &QTimer::stop);
    const HttpHeaders headers = req.headers;
    // The address the transfer stands at: the request's, then each redirect's it
    // followed. (When the reply says where a redirect leads, its own address is
    // already that target: it cannot tell where the redirect came from.)
    auto at = std::make_shared<QUrl>(req.url);
    auto onRedirect = [reply, fail, headers, at, chosen = req.chosenByAnswer,
                       answerURL = req.answerURL](const QUrl& to) {
        const QUrl from = *at;
        auto decide = [reply, fail, at, to](const QString& why) {
            if (reply->isFinished()) return;
            if (!why.isEmpty()) return fail(QStringLiteral("redirect refused: ") + why);
            *at = to;
            emit reply->redirectAllowed();
        };
        if (QString why = checkRedirect(from, to, headers); !why.isEmpty()) return decide(why);
        // An answer chose where the transfer began: each place it is sent on to is
        // screened as that was.
        if (chosen) return screenChosen(to, answerURL, reply, decide);
        if (!redirectNeedsLookup(from, to)) return decide({});
        // A name leads where it resolves to: the redirect waits for the lookup (Qt's
        // lookup cache gives the connection that follows the same answer). A name
        // that does not resolve is left to fail as the connection's own error.
        QHostInfo::lookupHost(to.host(), reply, [decide](const QHostInfo& info) {
            decide(checkRedirectAddresses(info.addresses()));
        });
    };
    QObject::connect(reply, &QNetworkReply::redirected, reply, onRedirect);
    const qint64 maxBytes = req.maxBytes;
    // Reads what has arrived, never more than one byte past the cap; passing the
    // cap ends the transfer.
    auto drain = [reply, state, maxBytes, fail] {
        while (state->error.isEmpty() && reply->bytesAvailable() > 0) {
            const qint64 room = maxBytes + 1 - state->body.size();
            state->body += reply->read(std::min<qint64>(room, 64 * 1024));
            if (state->body.size() > maxBytes) {
                state->body.truncate(maxBytes);
                fail(QStringLiteral("answer too large"));
            }
        }
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, drain);
    QObject::connect(
        reply, &QNetworkReply::finished, reply, [reply, state, drain, done = std::move(done)] {
            if (state->finished) return;
            state->finished = true;
            drain();
            HttpResponse r;
            r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            r.finalUrl = reply->url();
            r.headers = reply->rawHeaderPairs();
            r.body = std::move(state->body);
            const QNetworkReply::NetworkError e = reply->error();
            if (!state->error.isEmpty()) {
                r.error = state->error;
            } else if (e == QNetworkReply::OperationCanceledError) {
                r.error = QStringLiteral("timed out");
            } else if (e != QNetworkReply::NoError && !isStatusError(e, r.status)) {
                // The transfer failed, whatever status and bytes came before.
                r.error = reply->errorString();
                if (r.error.isEmpty()) r.error = QStringLiteral("network failure");
            } else if (r.status < 200 || r.status > 299) {
                r.error = QStringLiteral("HTTP status %1").arg(r.status);
            }
            r.ok = r.error.isEmpty();
            if (!r.ok)
                qCWarning(host().log).noquote()
                    << "fetch failed:" << r.error << "from" << host().safeForLog(reply->url());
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
    qCWarning(host().log).noquote() << "fetch refused:" << why;
    HttpResponse r;
    r.error = why;
    return r;
}

}  // namespace

HttpResponse fetchBlocking(const HttpRequest& request) {
    if (QString why = checkFetchableUrl(request.url, request.headers); !why.isEmpty())
        return refused(why);
    NetworkThread& net = NetworkThread::shared();
    auto promise = std::make_shared<std::promise<HttpResponse>>();
    std::future<HttpResponse> future = promise->get_future();
    QMetaObject::invokeMethod(
        net.context(),
        [&net, request, promise] {
            auto start = [&net, request, promise] {
                startTransfer(net.nam(), request,
                              [promise](HttpResponse r) { promise->set_value(std::move(r)); });
            };
            if (!request.chosenByAnswer) return start();
            screenChosen(request.url, request.answerURL, net.context(),
                         [promise, start](const QString& why) {
                             if (why.isEmpty())
                                 start();
                             else
                                 promise->set_value(refused(why));
                         });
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
    if (!nam) {
        nam = new QNetworkAccessManager(QCoreApplication::instance());
        // Transfers still waiting when the application object goes are ended
        // while their manager is whole: it would otherwise go with them running.
        // Their callers hear nothing more.
        qAddPostRoutine([] {
            std::map<quint64, QPointer<QNetworkReply>> running;
            running.swap(asyncReplies());
            for (auto& [id, reply] : running)
                if (reply) reply->abort();
            delete nam.data();
        });
    }
    return nam;
}
}  // namespace

quint64 fetchAsync(const HttpRequest& request, FetchCallback done) {
    // Callers may start requests from any thread.
    static std::atomic<quint64> nextId{1};
    const quint64 id = nextId.fetch_add(1);
    if (QString why = checkFetchableUrl(request.url, request.headers); !why.isEmpty()) {
        asyncReplies()[id] = nullptr;
        host().callOnMain([id, why, done] {
            if (asyncReplies().erase(id)) done(refused(why));
        });
        return id;
    }
    auto run = [id, request, done] {
        auto start = [id, request, done] {
            if (!asyncReplies().count(id)) return;  // cancelled while its address was screened
            QNetworkReply* reply = startTransfer(mainNam(), request, [id, done](HttpResponse r) {
                if (asyncReplies().erase(id)) done(r);
            });
            asyncReplies()[id] = reply;
        };
        asyncReplies()[id] = nullptr;
        if (!request.chosenByAnswer) return start();
        screenChosen(request.url, request.answerURL, mainNam(),
                     [id, done, start](const QString& why) {
                         if (why.isEmpty()) return start();
                         // Never before fetchAsync has returned the id.
                         host().callOnMain([id, why, done] {
                             if (asyncReplies().erase(id)) done(refused(why));
                         });
                     });
    };
    host().callOnMainAndWait(run);
    return id;
}

void screenChosenAddress(const QUrl& url, const QUrl& answerURL,
                         std::function<void(const QString& why)> done) {
    host().callOnMain([url, answerURL, done = std::move(done)] {
        screenChosen(url, answerURL, mainNam(), [url, done](const QString& why) {
            if (!why.isEmpty())
                qCWarning(host().log).noquote()
                    << "address refused:" << why << ":" << host().safeForLog(url);
            done(why);
        });
    });
}

void cancelFetch(quint64 id) {
    host().callOnMainAndWait([id] {
        auto it = asyncReplies().find(id);
        if (it == asyncReplies().end()) return;
        QPointer<QNetworkReply> reply = it->second;
        asyncReplies().erase(it);
        if (reply) reply->abort();
    });
}

}  // namespace jl::net

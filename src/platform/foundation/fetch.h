#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>

namespace jl {

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct HttpRequest {
    QUrl url;
    QByteArray method = "GET";
    HttpHeaders headers;
    QByteArray body;
    double connectTimeout = 15.0;  // seconds until the answer's headers arrive
    double readTimeout = 30.0;     // seconds without progress
    qint64 maxBytes = 16 * 1024 * 1024;
    int maxRedirects = 5;
};

struct HttpResponse {
    bool ok = false;   // transfer complete and HTTP status 2xx
    int status = 0;    // HTTP status, 0 when none arrived
    QByteArray body;   // what was read (also on an HTTP error status)
    QString error;     // empty when ok
    QUrl finalUrl;     // after redirects
    HttpHeaders headers;
    QByteArray header(const QByteArray& name) const;
};

// Accepts only http and https; plain http only for hosts the deployment settings
// allow. Returns an error text, or empty when the URL may be fetched.
QString checkFetchableUrl(const QUrl& url);

// The blocking fetch: the transfer runs on the network thread while the calling
// thread waits WITHOUT processing events, so no timer, delayed call or second
// query can interleave. Follows redirects (each checked like the first URL),
// verifies TLS certificates, caps the body size.
HttpResponse fetchBlocking(const HttpRequest& request);
inline HttpResponse fetchBlocking(const QUrl& url) {
    HttpRequest r;
    r.url = url;
    return fetchBlocking(r);
}

// The asynchronous request: the callback runs on the main loop. The returned id
// can cancel it (the callback then never runs).
using FetchCallback = std::function<void(const HttpResponse&)>;
quint64 fetchAsync(const HttpRequest& request, FetchCallback done);
void cancelFetch(quint64 id);

}  // namespace jl

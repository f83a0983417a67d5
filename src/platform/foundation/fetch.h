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
    // Seconds for the whole request, however it trickles in; 0 takes the
    // deployment's "network/fetch_deadline" (60 when unset). Passing it fails the
    // request as a network failure.
    double deadline = 0;
    qint64 maxBytes = 16 * 1024 * 1024;  // reading stops once the body passes it
    int maxRedirects = 5;
    // Set when an answer chose `url` (a picture's address in a feed): the address
    // is screened before anything is sent (see screenChosenAddress), with
    // `answerURL`, the address the answer came from, as its exception.
    bool chosenByAnswer = false;
    QUrl answerURL;
};

struct HttpResponse {
    bool ok = false;  // transfer complete and HTTP status 2xx; any transport error,
                      // whatever arrived before it, is a failure
    int status = 0;   // HTTP status, 0 when none arrived
    QByteArray body;  // what was read (also on an HTTP error status)
    QString error;    // empty when ok
    QUrl finalUrl;    // after redirects
    HttpHeaders headers;
    QByteArray header(const QByteArray& name) const;
};

// Accepts only http and https; plain http only for hosts the deployment settings
// list, and never for a request that carries a login or a password (login.*
// or password parameters, user info in the URL, an Authorization header) unless
// the host is loopback. Returns an error text, or empty when the URL may be fetched.
QString checkFetchableUrl(const QUrl& url, const HttpHeaders& headers = {});

// A redirect is checked like a first URL, and may not lead from a host that is
// not loopback to a loopback, private or link-local address (or "localhost").
QString checkRedirect(const QUrl& from, const QUrl& to, const HttpHeaders& headers = {});

// Screens an address that an answer chose before it is fetched or opened: it
// may not lead to a loopback, private, shared or link-local address, written as
// one or (for a name) as the name resolves now, unless it lies at the origin
// (scheme, host and port) of `answerURL`, the service the deployment settings
// sent the request to whose answer named it. A name that does not resolve is
// not refused here (its connection fails on its own). `done` runs later on the
// main loop, with an empty text when the address may be used, else why not.
void screenChosenAddress(const QUrl& url, const QUrl& answerURL,
                         std::function<void(const QString& why)> done);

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

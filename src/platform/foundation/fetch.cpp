#include "fetch.h"

#include "platform/system/netmodule.h"

namespace jl {

QByteArray HttpResponse::header(const QByteArray& name) const {
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
    return {};
}

// The transfers live in the network module, loaded by the first of them.

QString checkFetchableUrl(const QUrl& url, const HttpHeaders& headers) {
    return netTransfers().checkFetchableUrl(url, headers);
}

QString checkRedirect(const QUrl& from, const QUrl& to, const HttpHeaders& headers) {
    return netTransfers().checkRedirect(from, to, headers);
}

HttpResponse fetchBlocking(const HttpRequest& request) {
    return netTransfers().fetchBlocking(request);
}

quint64 fetchAsync(const HttpRequest& request, FetchCallback done) {
    return netTransfers().fetchAsync(request, std::move(done));
}

void screenChosenAddress(const QUrl& url, const QUrl& answerURL,
                         std::function<void(const QString& why)> done) {
    netTransfers().screenChosenAddress(url, answerURL, std::move(done));
}

void cancelFetch(quint64 id) {
    // Nothing can run before the module is there.
    if (netModuleLoaded()) netTransfers().cancelFetch(id);
}

}  // namespace jl

/*
 * Offers a transfer in two forms: fetchBlocking returns the response itself, while fetchAsync
 * takes a callback and answers the id that cancelFetch takes; the URL checks answer their finding
 * as a string.
 */
#pragma once
// The transfers behind fetch.h, inside the network module.
#include "platform/foundation/fetch.h"

namespace jl::net {

QString checkFetchableUrl(const QUrl& url, const HttpHeaders& headers);
QString checkRedirect(const QUrl& from, const QUrl& to, const HttpHeaders& headers);
HttpResponse fetchBlocking(const HttpRequest& request);
quint64 fetchAsync(const HttpRequest& request, FetchCallback done);
void cancelFetch(quint64 id);
void screenChosenAddress(const QUrl& url, const QUrl& answerURL,
                         std::function<void(const QString& why)> done);
bool isLoopbackAddress(const QString& host);

}  // namespace jl::net

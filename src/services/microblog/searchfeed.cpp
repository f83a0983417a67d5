/*
 * Turns a place, a text and a page number into feed addresses and fetches the pages behind them.
 * Both search addresses pass a finished, already encoded query to withQuery, which sets it on the
 * address from feedURL. load runs loadPage on a worker thread and passes the resulting list to the
 * main thread. loadPage gives the fetched bytes to a reader of its own, so two loads share no
 * parsing state.
 */
#include "searchfeed.h"

#include <QVariantMap>

#include "platform/foundation/background.h"
#include "platform/foundation/deployment.h"
#include "platform/foundation/fetch.h"
#include "platform/foundation/logging.h"
#include "platform/foundation/runloop.h"
#include "services/microblog/searchparserxml.h"

namespace jl {

namespace {
// The initialiser of a function-local static runs once even when two threads arrive together;
// feedURL calls this before it reads the settings.
void registerSearchFeedDefaults() {
    static const bool once = [] {
        Deployment::registerDefaults({
            {QStringLiteral("microblog/host"), QString()},
            {QStringLiteral("microblog/scheme"), QStringLiteral("https")},
        });
        return true;
    }();
    (void)once;
}
}  // namespace

QString SearchFeed::pointValue(double latitude, double longitude) {
    return QString::asprintf("%f%%2C%f%%2C1mi", latitude, longitude);
}

QUrl SearchFeed::feedURL() const {
    registerSearchFeedDefaults();
    const Deployment& d = Deployment::shared();
    const QString host = d.value(QStringLiteral("microblog/host"));
    return QUrl(host.isEmpty() ? d.standinBase() + QStringLiteral("/search.atom")
                               : d.value(QStringLiteral("microblog/scheme")) +
                                     QStringLiteral("://") + host + QStringLiteral("/search.atom"));
}

QUrl SearchFeed::withQuery(const QString& query) const {
    QUrl url = feedURL();
    // The query is sent as written: its commas stay encoded.
    url.setQuery(query, QUrl::StrictMode);
    return url;
}

QUrl SearchFeed::nearbyURL(double latitude, double longitude, int page) const {
    // One pass of arg(): the encoded commas ("%2C") must not be read as places.
    return withQuery(QStringLiteral("geocode=%1&rpp=%2&page=%3")
                         .arg(pointValue(latitude, longitude), QString::number(kPostsPerPage),
                              QString::number(page)));
}

QUrl SearchFeed::textSearchURL(const QString& text, double latitude, double longitude) const {
    // Encoding turns "&" and "=" inside the text into "%26" and "%3D", so a search for "a&b" stays
    // one parameter.
    const QByteArray q = QUrl::toPercentEncoding(text.trimmed());
    return withQuery(QStringLiteral("q=%1&rpp=%2&geocode=%3")
                         .arg(QString::fromLatin1(q), QString::number(kPostsPerPage),
                              pointValue(latitude, longitude)));
}

SearchList SearchFeed::loadPage(const QUrl& url) {
    HttpRequest request;
    request.url = url;
    request.maxBytes = SearchParserXml::kMaxFeedBytes;
    const HttpResponse response = fetchBlocking(request);
    if (!response.ok) {
        qCWarning(lcNet) << "microblog feed not loaded:" << safeForLog(url) << response.error;
        // The caller sees the same empty list as for a page without posts; the log line is what
        // tells them apart.
        return {};
    }
    SearchParserXml reader;
    reader.parseXMLData(response.body);
    return reader.getsearchList();
}

void SearchFeed::load(const QUrl& url, std::function<void(const SearchList& page)> done) const {
    // The task captures copies of the address and the callback and not this object, which may
    // therefore be gone before the page arrives.
    performInBackground([url, done = std::move(done)] {
        const SearchList page = loadPage(url);
        callOnMain([page, done] { done(page); });
    });
}

}  // namespace jl

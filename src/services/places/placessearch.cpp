/*
 * Builds the web request for places near a point, fetches it, and folds the answers into one list
 * sorted by title. A search goes from PlacesSearch::search() through searchURL() to fetchAsync();
 * the callback feeds the body to a JSON reader whose delegate fills the SearchAnswer handed to the
 * caller. mergeAnswer() adds such an answer to the caller's list, and panNeedsSearch() looks at
 * that list's last entry, so it depends on the order mergeAnswer() leaves. SearchGroup keeps the
 * ids of running searches so that an owner can cancel them before it goes away.
 */
#include "placessearch.h"

#include <QLoggingCategory>
#include <algorithm>
#include <memory>

#include "core/jsonparser.h"
#include "platform/foundation/deployment.h"
#include "platform/foundation/fetch.h"
#include "platform/foundation/logging.h"
#include "platform/foundation/urlencode.h"
#include "platform/geo/geo.h"

namespace jl::places {

Q_LOGGING_CATEGORY(lcPlaces, "jetlore.places", QtWarningMsg)

namespace {

// The search key's stand-in value has the shape of a real one (86 letters, digits,
// '-' and '_'); only the stand-in accepts it.
void registerPlacesSearchDefaults() {
    // A function-local static runs its initialiser once, even with several threads calling, so
    // this is cheap to call before every read of a places setting.
    static const bool once = [] {
        Deployment::registerDefaults({
            {QStringLiteral("places/host"), QString()},
            {QStringLiteral("places/scheme"), QStringLiteral("http")},
            {QStringLiteral("places/key"),
             QStringLiteral("ABQIAAAAstandin-places-key_0123456789abcdefghijklmnopqrstuvwxyz"
                            "ABCDEFGHIJKLMNOPQRSTU")},
        });
        return true;
    }();
    (void)once;
}

constexpr qsizetype kMaxAnswerBytes = 4 * 1024 * 1024;

QUrl buildURL(double latitude, double longitude, const QString& query, const QString& key) {
    registerPlacesSearchDefaults();
    const Deployment& d = Deployment::shared();
    const QString host = d.value(QStringLiteral("places/host"));
    // With no host set, scheme and host come from standinBase() and "places/scheme" is not
    // consulted.
    QUrl url(host.isEmpty() ? d.standinBase() : QString());
    if (!host.isEmpty()) {
        url.setScheme(d.value(QStringLiteral("places/scheme")));
        url.setHost(host);
    }
    url.setPath(QStringLiteral("/uds/GlocalSearch"));
    // The characters given here are the ones left unescaped: the quotes around search words and
    // the comma between the two coordinates.
    QueryBuilder q("',");
    q.add(QStringLiteral("key"), key)
        .add(QStringLiteral("v"), QStringLiteral("1.0"))
        .add(QStringLiteral("rsz"), QStringLiteral("large"))
        .add(QStringLiteral("sll"),
             coordinateText(latitude) + QLatin1Char(',') + coordinateText(longitude))
        .add(QStringLiteral("sspn"), QStringLiteral("0.020472,0.021458"))
        .add(QStringLiteral("q"), query)
        .add(QStringLiteral("lssrc"), QStringLiteral("gb2"))
        .add(QStringLiteral("lscstyle"), QStringLiteral("final"))
        .add(QStringLiteral("start"), QStringLiteral("0"));
    // The text is already percent-encoded, so it is set in strict mode, which takes it as it
    // stands instead of trying to repair stray characters.
    url.setQuery(q.toString(), QUrl::StrictMode);
    return url;
}

// What the answer reader reports for one search.
struct Collector : JSONparserDelegate {
    SearchAnswer answer;
    // A call without a text still marks the search as failed; only the log line is skipped.
    void showError(const std::optional<QString>& error) override {
        if (error) qCWarning(lcPlaces) << "places answer not read:" << *error;
        answer.failed = true;
    }
    // Leaves `failed` alone, so both flags can stand together if the reader reports an error and a
    // list.
    void displayData(const QList<QVariantMap>& places) override {
        answer.delivered = true;
        answer.places = places;
    }
};

}  // namespace

QString searchKey() {
    registerPlacesSearchDefaults();
    return Deployment::shared().value(QStringLiteral("places/key"));
}

// Sixteen significant digits keep 0.1 as "0.1", where seventeen would print 0.10000000000000001.
// Values below 0.0001 come out in exponent form, 0.00001 as "1e-05".
QString coordinateText(double value) { return QString::asprintf("%.16g", value); }

QUrl searchURL(double latitude, double longitude, const QString& query) {
    return buildURL(latitude, longitude, query, searchKey());
}

QString searchURLForDisplay(double latitude, double longitude, const QString& query) {
    // The placeholder goes in while the URL is built, so the real key is not part of this string
    // at any point.
    return buildURL(latitude, longitude, query, QStringLiteral("KEY")).toString(QUrl::FullyEncoded);
}

QString placeTitle(const QVariantMap& place) {
    const QString raw = place.value(QStringLiteral("titleNoFormatting")).toString();
    // Titles without a percent sign need no decoding and come back unchanged.
    if (!raw.contains(QLatin1Char('%'))) return raw;
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        // Two characters must follow the sign. In "ab%4" the sign is at 2 and the size is 4, so 2
        // + 2 >= 4 and the whole title is given up.
        if (i + 2 >= raw.size()) return QString();
        bool ok = false;
        const int byte = raw.mid(i + 1, 2).toInt(&ok, 16);
        // "Joe%27s" gives 0x27 = 39 and becomes "Joe's". "Caf%C3%A9" gives 0xC3 = 195, which is
        // not ASCII, so the result is empty rather than half decoded.
        if (!ok || byte >= 0x80) return QString();
        out += QChar(byte);
        // Steps over the two digits; the loop's own increment steps over the percent sign.
        i += 2;
    }
    return out;
}

QString placeSubtitle(const QVariantMap& place) {
    return place.value(QStringLiteral("streetAddress")).toString();
}

double placeLatitude(const QVariantMap& place) {
    // A fallback of 0 cannot be told from a place on the equator, so callers that care must look
    // at the "lat" text itself.
    return map::coordinateValue(place.value(QStringLiteral("lat")).toString(), map::kLatitudeLimit)
        .value_or(0);
}
double placeLongitude(const QVariantMap& place) {
    return map::coordinateValue(place.value(QStringLiteral("lng")).toString(), map::kLongitudeLimit)
        .value_or(0);
}

bool titleLess(const QVariantMap& a, const QVariantMap& b) {
    return QString::compare(placeTitle(a), placeTitle(b), Qt::CaseSensitive) < 0;
}

QList<QVariantMap> mergeAnswer(QList<QVariantMap>& list, const QList<QVariantMap>& answer) {
    QList<QVariantMap> added;
    // An empty answer leaves the list exactly as it was, without sorting it.
    if (answer.isEmpty()) return added;
    if (list.isEmpty()) {
        added = answer;
    } else {
        const QString latKey = QStringLiteral("lat");
        // Latitudes are compared as text, so "52.3" and "52.30" count as two places. The set is
        // not extended while the answer is walked, so two new places with the same latitude are
        // both added.
        QSet<QString> listed;
        for (const QVariantMap& p : list)
            if (p.contains(latKey)) listed.insert(p.value(latKey).toString());
        for (const QVariantMap& p : answer)
            if (!p.contains(latKey) || !listed.contains(p.value(latKey).toString())) added << p;
    }
    // `added` keeps the answer's order because only `list` is sorted below.
    list += added;
    if (!list.isEmpty()) {
        // Titles are decoded once per sort, not once per comparison.
        std::vector<std::pair<QString, qsizetype>> keys;
        keys.reserve(size_t(list.size()));
        for (qsizetype i = 0; i < list.size(); ++i) keys.emplace_back(placeTitle(list.at(i)), i);
        // Uses the same comparison as titleLess(), on titles already decoded; change the two
        // together. Places whose title decodes to nothing sort first and, the sort being stable,
        // keep their order among themselves.
        std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
            return QString::compare(a.first, b.first, Qt::CaseSensitive) < 0;
        });
        QList<QVariantMap> sorted;
        sorted.reserve(list.size());
        for (const auto& k : keys) sorted << list.at(k.second);
        list = std::move(sorted);
    }
    return added;
}

bool panNeedsSearch(const QList<QVariantMap>& list, double centreLatitude) {
    if (list.isEmpty()) return false;
    // With the last place at 52.30, a centre at 52.34 is 0.04 away and searches again, while 52.32
    // does not. A last place without a readable latitude counts as 0.
    return std::abs(centreLatitude - placeLatitude(list.last())) > 0.03;
}

quint64 PlacesSearch::search(double latitude, double longitude, const QString& query, Done done) {
    HttpRequest request;
    request.url = searchURL(latitude, longitude, query);
    request.maxBytes = kMaxAnswerBytes;
    return fetchAsync(request, [done = std::move(done)](const HttpResponse& response) {
        // Each answer gets a reader of its own.
        JSONparser reader;
        // Reader and collector live on this callback's stack, so the parse has to be finished when
        // parseJSONbody() returns; the collected answer is handed on right after it.
        Collector collector;
        reader.setJsondelegate(&collector);
        if (!response.ok) {
            // A transfer that failed without a message of its own is logged by its status, such as
            // "HTTP status 503".
            collector.showError(response.error.isEmpty()
                                    ? QStringLiteral("HTTP status %1").arg(response.status)
                                    : response.error);
        } else {
            reader.parseJSONbody(response.body);
        }
        done(collector.answer);
    });
}

// The id is the one fetchAsync() gave out, so the service needs no table of its own.
void PlacesSearch::cancel(quint64 id) { cancelFetch(id); }

void SearchGroup::start(double latitude, double longitude, const QString& query,
                        PlacesSearch::Done done) {
    PlacesSearch* service = service_ ? service_ : &sharedPlacesSearch();
    // The id is known only once search() returns; the answer never comes before that
    // (it is handed over on the main loop).
    auto id = std::make_shared<quint64>(0);
    *id = service->search(latitude, longitude, query,
                          [this, id, done = std::move(done)](const SearchAnswer& a) {
                              // The id goes before `done` runs, so running() no longer counts this
                              // search inside the callback. Using `this` here relies on the
                              // destructor cancelling what is still open.
                              ids_.erase(*id);
                              done(a);
                          });
    ids_.insert(*id);
}

void SearchGroup::cancelAll() {
    PlacesSearch* service = service_ ? service_ : &sharedPlacesSearch();
    // Ids go to the service set at this moment, so setService() belongs before the first start()
    // or after the group has emptied. A cancelled search does not call back, so the set is not
    // changed under the loop.
    for (quint64 id : ids_) service->cancel(id);
    ids_.clear();
}

PlacesSearch& sharedPlacesSearch() {
    static PlacesSearch s;
    return s;
}

}  // namespace jl::places

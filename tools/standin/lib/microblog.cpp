/*
 * Builds a search feed and author pictures from nothing but their inputs and the clock, and serves
 * both over HTTP with failures on demand. A hash of the asked point gives a seed, and the seed
 * picks texts, authors and post ids, so no post is stored anywhere. The two routes registered by
 * install() first take a mode from next(), then build the body with feed() or picture(), and then
 * let a shared helper delay, cut or replace it. Modes, counters and the delay are shared between
 * the setters and the server's request handlers, so they are read and written under mutex_.
 */
#include "microblog.h"

#include <httplib.h>

#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QTimeZone>
#include <map>
#include <memory>
#include <thread>

#include "platform/foundation/clock.h"

namespace jl::standin {

namespace {

PerServer<MicroblogService> g_microblogs;

// Texts such as "<p>Long line" must go through here before they enter the feed. Left as they are,
// their tags would become elements of the Atom document instead of characters in a title.
QString escaped(const QString& s) { return s.toHtmlEscaped(); }

// What people near an airport write. Some texts carry what the feed's texts
// carry: runs of blanks, tabs, line breaks and paragraphs.
const char* const kTexts[] = {
    "Boarding now, see you on the other side",
    "Gate changed again. Third time today.",
    "Coffee at the terminal is surprisingly good this morning",
    "Delayed 40 minutes, the crew is still on the inbound flight from Denver",
    "Landed!",
    "<p>Long line at security</p><p>Plan for an extra half hour</p>",
    "Watching the planes take off over the bay while I wait for my connection, which is of "
    "course leaving from the farthest gate possible",
    "Window seat\tfor once",
    "Fog rolling in      the departures board is turning red",
    "Free wifi in the lounge finally works",
    "Runway view from the parking garage           never gets old",
    "Anyone else stuck on the tarmac?\nWe have been sitting here for an hour",
    "Picked up my sister at arrivals",
    "Rental car shuttle takes forever",
    "Just saw an A380 land, it is huge",
    "Lost my boarding pass between the gate and the coffee shop. Found it again. Crisis over.",
    "Rain, wind         and a go-around. Everyone clapped when we landed.",
    "Red-eye tonight",
    "The new terminal looks great, lots of light and space, and the food court is open late",
    "Bag took 45 minutes to show up at the carousel",
};

struct Account {
    const char* account;
    const char* display;  // none: the author line has no bracket
};
// The null entries give author lines without a bracket. One display name has brackets of its own,
// so its author line holds a nested pair, which a reader that stops at the first closing bracket
// would cut short.
const Account kAccounts[] = {
    {"skyhopper", "Mia Torres"},  {"gatelice", "Alice Gate"},  {"planespotter", "Ben Okafor"},
    {"jetlagged", "Sam Lee"},     {"runway27", nullptr},       {"avgeek_jo", "Jo Park"},
    {"tarmactom", "Tom Reyes"},   {"cloudnine", "Nina Weiss"}, {"flyingkat", "Kat (KC) Chen"},
    {"boardingnow", "Raj Patel"}, {"lounger", nullptr},        {"baggageclaim", "Lou Fischer"},
};

// Turns a point into a number from 0 to 16777215, the first three bytes of a SHA-1 hash. Equal
// points give equal seeds in every run, which keeps the posts stable.
quint32 seedOf(double latitude, double longitude) {
    // Four decimals decide what counts as the same point: 37.61234 and 37.61229 both become
    // "37.6123" and so share their posts.
    const QByteArray key =
        QByteArray::number(latitude, 'f', 4) + ',' + QByteArray::number(longitude, 'f', 4);
    const QByteArray h = QCryptographicHash::hash(key, QCryptographicHash::Sha1);
    // The casts to quint8 matter where char is signed: a byte such as 0xF0 would otherwise widen
    // to a negative number and set all the upper bits of the seed.
    return (quint32(quint8(h[0])) << 16) | (quint32(quint8(h[1])) << 8) | quint8(h[2]);
}

// The picture address of post i: 5, 6 or 7 parts, one in eleven no picture at all.
QString pictureAddress(const QString& base, const QString& account, int i) {
    // Posts 10, 21, 32 and so on land here, before the choice by i % 3, so they lose the picture
    // they would otherwise have had. The /pics/ route recognises the "broken" part and answers a
    // page of HTML.
    if (i % 11 == 10) return base + QStringLiteral("/pics/broken/%1/avatar.png").arg(account);
    switch (i % 3) {
        case 0:
            return base + QStringLiteral("/pics/%1.png").arg(account);
        case 1:
            return base + QStringLiteral("/pics/%1/normal.png").arg(account);
        default:
            return base + QStringLiteral("/pics/profile/%1/normal.jpg").arg(account);
    }
}

// The quoted 'Z' is a literal letter, not a computed zone, so the conversion to UTC has to come
// first for the text to be true.
QString iso(const QDateTime& t) {
    return t.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

}  // namespace

// Builds the page in two steps: choose the post numbers, then write one entry for each. A null
// query lists posts by page, while a non-null one searches the texts and ignores the page number.
// A post's number alone fixes its text, author, id, age and picture for a given seed, so both ways
// show the same post alike.
QByteArray MicroblogService::feed(double latitude, double longitude, int page, const QString& query,
                                  const QString& base) {
    const quint32 seed = seedOf(latitude, longitude);
    const QDateTime now = Clock::now().toUTC();
    // Seeds are spread 1000 ids apart while a point uses only 80, so neighbouring seeds cannot
    // overlap. Seed 1234567 gives 15234567000 for post 0 and 15234566921 for post 79.
    const qint64 firstId = 15000000000LL + qint64(seed % 1000000) * 1000;
    QList<int> posts;
    if (query.isNull()) {
        // Page 1 takes posts 0 to 24, page 4 takes 75 to 79 and page 5 takes none. Page 0 would
        // start at -25, and the check on i drops those numbers.
        for (int i = (page - 1) * 25; i < page * 25 && i < kPostsNearAPoint; ++i)
            if (i >= 0) posts.append(i);
    } else {
        const QStringList words = query.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (int i = 0; i < kPostsNearAPoint && posts.size() < 25; ++i) {
            // Must pick the text by the same formula as the entry loop below, or the search would
            // match one text and print another.
            const QString text = QString::fromUtf8(kTexts[(seed + quint32(i)) % std::size(kTexts)]);
            // Starting from false for a query of blanks makes it find nothing; starting from true
            // would make it match every post.
            bool all = !words.isEmpty();
            // Each word may stand anywhere, in any case and inside longer words. "gate boarding"
            // matches only the text about the lost boarding pass. As the 20 texts repeat over 80
            // posts, that search gives 4 posts.
            for (const QString& w : words) all = all && text.contains(w, Qt::CaseInsensitive);
            if (all) posts.append(i);
        }
    }
    QString x;
    x += QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<feed xmlns:google=\"http://base.google.com/ns/1.0\" xml:lang=\"en-US\" "
        "xmlns:openSearch=\"http://a9.com/-/spec/opensearch/1.1/\" "
        "xmlns=\"http://www.w3.org/2005/Atom\" xmlns:twitter=\"http://api.twitter.com/\">\n");
    x += QStringLiteral("  <id>tag:search.twitter.com,2005:search/</id>\n");
    x += QStringLiteral("  <title>%1 - Search</title>\n")
             .arg(escaped(query.isNull() ? QStringLiteral("nearby") : query));
    x += QStringLiteral("  <updated>%1</updated>\n").arg(iso(now));
    x += QStringLiteral("  <openSearch:itemsPerPage>25</openSearch:itemsPerPage>\n");
    for (int i : posts) {
        // Dividing the seed by 7 lets the authors start at another place than the texts. With 20
        // texts and 12 accounts, the same pairing returns after 60 posts.
        const Account& a = kAccounts[(seed / 7 + quint32(i)) % std::size(kAccounts)];
        const QString account = QString::fromLatin1(a.account);
        // Both values go into one arg() call, so a percent sign in a name could not be taken for a
        // placeholder.
        const QString author =
            a.display ? QStringLiteral("%1 (%2)").arg(account, QString::fromUtf8(a.display))
                      : account;
        const QString text = QString::fromUtf8(kTexts[(seed + quint32(i)) % std::size(kTexts)]);
        // Ids fall as i grows, in step with the times below, so a higher id is a newer post.
        const qint64 id = firstId - i;
        // Post 0 is 3 minutes old and each further one 7 minutes older, so post 79 was written 9
        // hours 16 minutes before now.
        const QDateTime at = now.addSecs(-qint64(i) * 7 * 60 - 180);
        x += QStringLiteral("  <entry>\n");
        x += QStringLiteral("    <id>tag:search.twitter.com,2005:%1</id>\n").arg(id);
        x += QStringLiteral("    <published>%1</published>\n").arg(iso(at));
        x += QStringLiteral(
                 "    <link type=\"text/html\" href=\"http://microblog.example/%1/statuses/%2\" "
                 "rel=\"alternate\"/>\n")
                 .arg(account)
                 .arg(id);
        x += QStringLiteral("    <title>%1</title>\n").arg(escaped(text));
        x += QStringLiteral("    <content type=\"html\">%1</content>\n").arg(escaped(text));
        x += QStringLiteral("    <updated>%1</updated>\n").arg(iso(at));
        x += QStringLiteral("    <link type=\"image/png\" href=\"%1\" rel=\"image\"/>\n")
                 .arg(escaped(pictureAddress(base, account, i)));
        x += QStringLiteral("    <twitter:geo></twitter:geo>\n");
        x += QStringLiteral(
            "    <twitter:metadata><twitter:result_type>recent</twitter:result_type>"
            "</twitter:metadata>\n");
        x += QStringLiteral(
            "    <twitter:source>&lt;a href=&quot;http://microblog.example/&quot;&gt;"
            "web&lt;/a&gt;</twitter:source>\n");
        x += QStringLiteral("    <twitter:lang>en</twitter:lang>\n");
        x += QStringLiteral(
                 "    <author>\n      <name>%1</name>\n"
                 "      <uri>http://microblog.example/%2</uri>\n    </author>\n")
                 .arg(escaped(author), account);
        x += QStringLiteral("  </entry>\n");
    }
    x += QStringLiteral("</feed>\n");
    return x.toUtf8();
}

// Draws a head and shoulders on a background whose colour comes from the hash of the whole path,
// so the same author gets different colours under different addresses.
QByteArray MicroblogService::picture(const QString& path) {
    const QByteArray h = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1);
    QImage image(48, 48, QImage::Format_RGB32);
    // Scaling by 359 / 255 keeps the hue within 0 to 359, the range QColor accepts: a byte of 128
    // gives 180. The saturation stays between 90 and 189.
    const QColor back = QColor::fromHsv(quint8(h[0]) * 359 / 255, 90 + quint8(h[1]) % 100, 200);
    image.fill(back);
    {
        // The inner block ends the painter before the image is saved. The second ellipse reaches
        // down to 59 on a 48 pixel image, so only its top shows, as shoulders.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(back.lighter(160));
        p.drawEllipse(QRectF(14, 7, 20, 20));
        p.drawEllipse(QRectF(6, 29, 36, 30));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const bool jpeg = path.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive);
    image.save(&buffer, jpeg ? "JPG" : "PNG");
    return bytes;
}

MicroblogService& MicroblogService::installOn(Server& server) {
    MicroblogService& service = g_microblogs.fresh(server);
    // The handlers keep this object's address, so the reference returned here steers the routes
    // just registered.
    service.install(server);
    return service;
}

MicroblogService& MicroblogService::on(Server& server) { return g_microblogs.get(server); }

void MicroblogService::setFeedMode(Mode mode, int after) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Setting a mode also puts the served count back to zero, so `after` counts from this call and
    // not from the start of the server.
    feed_ = {mode, std::max(0, after), 0};
}

void MicroblogService::setPictureMode(Mode mode, int after) {
    std::lock_guard<std::mutex> lock(mutex_);
    pictures_ = {mode, std::max(0, after), 0};
}

void MicroblogService::setDelaySeconds(double seconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    delay_ = seconds;
}

// Counts one request and tells how to answer it. With after = 2 the first two requests get Live
// and the third and later ones get the set mode. The caller must hold mutex_, as the count is
// changed here.
MicroblogService::Mode MicroblogService::next(Failing& f) {
    return f.served++ < f.after ? Mode::Live : f.mode;
}

void MicroblogService::install(Server& server) {
    // Answers `body` as the mode asks; false when the mode answered already.
    auto fail = [this](Mode mode, httplib::Response& res, QByteArray& body) {
        double delay;
        {
            // The lock covers only the copy of the delay. Held through the sleep below, it would
            // stall the other requests and the setters too.
            std::lock_guard<std::mutex> lock(mutex_);
            delay = delay_;
        }
        switch (mode) {
            case Mode::Http500:
                res.status = 500;
                res.set_content("internal server error\n", "text/plain");
                return false;
            case Mode::Slow:
                std::this_thread::sleep_for(std::chrono::milliseconds(qint64(delay * 1000)));
                break;
            case Mode::Truncated:
                // The shortened body is what set_content() later measures, so the client receives
                // a complete HTTP answer around a document that breaks off halfway.
                body.truncate(body.size() / 2);
                break;
            default:
                break;
        }
        return true;
    };
    server.get("/search.atom", [this, fail](const httplib::Request& req, httplib::Response& res) {
        Mode mode;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The request is counted before its parameters are checked, so one answered with 400
            // also uses up a good answer.
            mode = next(feed_);
        }
        const QStringList point =
            QString::fromStdString(req.get_param_value("geocode")).split(QLatin1Char(','));
        bool okLat = false, okLon = false;
        const double lat = point.value(0).toDouble(&okLat);
        const double lon = point.value(1).toDouble(&okLon);
        if (point.size() != 3 || !okLat || !okLon || point.value(2) != QLatin1String("1mi")) {
            res.status = 400;
            res.set_content("geocode=LAT,LON,1mi wanted\n", "text/plain");
            return;
        }
        // Stays null when there is no q parameter, which is how feed() tells a nearby listing from
        // a text search.
        QString query;
        if (req.has_param("q")) query = QString::fromStdString(req.get_param_value("q"));
        const int page = req.has_param("page") ? std::atoi(req.get_param_value("page").c_str()) : 1;
        // Picture links are built on the host the client itself named, so they lead back to this
        // server whatever port it listens on.
        const QString base =
            QStringLiteral("http://") + QString::fromStdString(req.get_header_value("Host"));
        QByteArray body = mode == Mode::WrongRoot
                              ? QByteArray(
                                    "<?xml version=\"1.0\"?>\n<hash><error>Too many "
                                    "requests</error></hash>\n")
                              : feed(lat, lon, page, query, base);
        if (!fail(mode, res, body)) return;
        res.set_content(body.constData(), size_t(body.size()), "application/atom+xml");
    });
    server.get(R"(/pics/.+)", [this, fail](const httplib::Request& req, httplib::Response& res) {
        Mode mode;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            mode = next(pictures_);
        }
        const QString path = QString::fromStdString(req.path);
        // These answers skip the helper, so a broken address is neither delayed nor turned into a
        // 500, though it has been counted.
        if (path.startsWith(QLatin1String("/pics/broken/")) || mode == Mode::WrongRoot) {
            res.set_content("<html><body>Picture not found</body></html>\n", "text/html");
            return;
        }
        QByteArray body = picture(path);
        if (!fail(mode, res, body)) return;
        const bool jpeg = path.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive);
        res.set_content(body.constData(), size_t(body.size()), jpeg ? "image/jpeg" : "image/png");
    });
}

}  // namespace jl::standin

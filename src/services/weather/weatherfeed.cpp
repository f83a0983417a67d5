/*
 * Loads the weather for one point and keeps it as a record tied to that point. Two coordinate
 * texts become a request address; WeatherFeed::fetch gives it to the relay on a worker thread, and
 * ParseTemp, the reader the relay is given, blocks on the download, reads the XML and passes a
 * finished record back to the relay. The result is then reported on the main thread, where
 * recordFor compares the record's point with the one asked about. The relay is shared by the
 * worker and the screens and is held by reference, so it has to outlive the feed.
 */
#include "weatherfeed.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QUrlQuery>
#include <cmath>

#include "platform/foundation/deployment.h"
#include "platform/foundation/fetch.h"
#include "platform/foundation/logging.h"
#include "platform/foundation/runloop.h"

namespace jl {

namespace {

// A feed answer is a few kilobytes; nothing larger is read.
constexpr qint64 kMaxAnswerBytes = 512 * 1024;

// The static's initialiser runs once, even when several threads come here first. The functions
// that read a weather setting call this beforehand, so nothing has to be set up at start.
void registerWeatherDefaults() {
    static const bool once = [] {
        Deployment::registerDefaults({
            // Empty: the local stand-in.
            {QStringLiteral("weather/host"), QString()},
            // The provider's customer key: 17 characters, lower-case letters,
            // digits and one hyphen. A dummy of that shape for the stand-in.
            {QStringLiteral("weather/key"), QStringLiteral("jetlore-demo12345")},
            {QStringLiteral("weather/site"), QString()},
        });
        return true;
    }();
    (void)once;
}

QString base(const QString& key) {
    registerWeatherDefaults();
    QString host = Deployment::shared().value(key);
    if (host.isEmpty()) host = Deployment::shared().standinBase();
    while (host.endsWith(QLatin1Char('/'))) host.chop(1);
    return host;
}

// Keeps an absent attribute (null string, JSON null) apart from one that was present but empty
// (JSON "").
QJsonValue text(const QString& s) { return s.isNull() ? QJsonValue() : QJsonValue(s); }

}  // namespace

// Compares doubles exactly, which suits numbers that were parsed from the same coordinate. A
// record without one of its coordinates matches no point.
bool WeatherForecast::isFor(double lon, double lat) const {
    return longitude && latitude && *longitude == lon && *latitude == lat;
}

std::optional<double> coordinateFromText(const QString& text, double limit) {
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 32) return std::nullopt;
    // Digits, one sign in front and one point only: no exponent, no words.
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        // isDigit also accepts the digits of other scripts; the bound keeps to ASCII.
        if (c.isDigit() && c.unicode() < 128) continue;
        if (c == QLatin1Char('.')) continue;
        if ((c == QLatin1Char('-') || c == QLatin1Char('+')) && i == 0) continue;
        return std::nullopt;
    }
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    // The limit itself is inside the range: 180 and -180 are both longitudes.
    if (!ok || !std::isfinite(v) || std::fabs(v) > limit) return std::nullopt;
    return v;
}

QString coordinateText(double value) {
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

std::optional<QUrl> weatherRequestURL(const QString& longitude, const QString& latitude) {
    const auto lon = coordinateFromText(longitude, 180);
    const auto lat = coordinateFromText(latitude, 90);
    if (!lon || !lat) return std::nullopt;
    registerWeatherDefaults();
    const QString key = Deployment::shared().value(QStringLiteral("weather/key"));
    // Just the key is encoded in the last value, so the slash after "xml" stays a plain slash.
    const QByteArray query = "lon=" + QUrl::toPercentEncoding(coordinateText(*lon)) +
                             "&lat=" + QUrl::toPercentEncoding(coordinateText(*lat)) +
                             "&format=xml/" + QUrl::toPercentEncoding(key);
    QUrl url(base(QStringLiteral("weather/host")) + QStringLiteral("/showdata.php"));
    // The query is already percent-encoded; StrictMode takes it as it stands instead of correcting
    // it.
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

QUrl weatherSiteURL() {
    registerWeatherDefaults();
    const QString site = Deployment::shared().value(QStringLiteral("weather/site"));
    if (!site.isEmpty()) return QUrl(site);
    return QUrl(Deployment::shared().standinBase() + QStringLiteral("/weather/m"));
}

// ---- the reader

void ParseTemp::startElement(std::string_view name, const XmlAttributes& a) {
    if (name == "loc") {
        // A record begun earlier and not handed over is dropped.
        weather_ = std::make_shared<WeatherForecast>();
    } else if (name == "obs") {
        // An observation or a day outside a record, before the first "loc", has nowhere to go and
        // is ignored.
        if (!weather_) return;
        weather_->currentTime = a.value("dt");
        weather_->distance = a.value("dist");
        weather_->airTemp = a.value("t");
        weather_->visibleArea = a.value("v");
        weather_->pressure = a.value("p");
        weather_->windDirect = a.value("wn");
        weather_->windSpeed = a.value("ws");
        weather_->symbol = a.value("s");
    } else if (name == "fc") {
        if (!weather_) return;
        // The list is made with the first day, so a record without days has no list at all rather
        // than an empty one.
        if (!weather_->weatherdayForecast) weather_->weatherdayForecast = WeatherDayList();
        auto day = std::make_shared<WeatherDay>();
        day->date = a.value("dt");
        day->daySymbol = a.value("s");
        day->maxTemp = a.value("tx");
        day->minTemp = a.value("tn");
        weather_->weatherdayForecast->append(day);
    }
}

// Records leave the reader only here, at the end of the document; with several "loc" elements the
// last one counts.
void ParseTemp::endDocument() {
    finished_ = std::move(weather_);
    weather_.reset();
}

// ParseTemp needs a relay to be built, but its element handlers do not touch it, so an empty one
// serves. That lets a document be read without any download.
WeatherFeedResult readWeatherFeed(const QByteArray& document) {
    WeatherRelay unused;
    ParseTemp reader(unused);
    XmlReader xml(reader);
    xml.setMaxBytes(kMaxAnswerBytes);
    WeatherFeedResult r;
    r.wellFormed = xml.parse(document);
    if (r.wellFormed) r.record = reader.finished_;
    return r;
}

// A failed download and a well-formed document without a record both return without a call to the
// relay; a malformed document calls endupdateTemp, and a record goes out through updateTemp.
void ParseTemp::parseXMLFileAtURL(const QUrl& url) {
    HttpRequest request;
    request.url = url;
    request.maxBytes = kMaxAnswerBytes;
    const HttpResponse response = fetchBlocking(request);
    if (!response.ok) {
        qCWarning(lcNet) << "weather feed not loaded:" << safeForLog(url) << response.error
                         << response.status;
        return;
    }
    const WeatherFeedResult result = readWeatherFeed(response.body);
    if (!result.wellFormed) {
        qCWarning(lcParse) << "weather feed does not read:" << safeForLog(url);
        relay_.endupdateTemp();
        return;
    }
    if (!result.record) return;
    // The point the record was asked for, as the request wrote it.
    const QUrlQuery q(url);
    // The point is set before updateTemp, because from then on the main thread can find the record
    // and compare it in recordFor.
    result.record->longitude =
        coordinateFromText(q.queryItemValue(QStringLiteral("lon"), QUrl::FullyDecoded), 180);
    result.record->latitude =
        coordinateFromText(q.queryItemValue(QStringLiteral("lat"), QUrl::FullyDecoded), 90);
    relay_.updateTemp(result.record);
}

// A missing record is written as null beside "wellFormed", so a broken document and a sound one
// without a "loc" can be told apart.
QByteArray weatherFeedJson(const WeatherFeedResult& result) {
    QJsonObject o;
    o.insert(QStringLiteral("wellFormed"), result.wellFormed);
    if (!result.record) {
        o.insert(QStringLiteral("record"), QJsonValue());
    } else {
        const WeatherForecast& w = *result.record;
        QJsonObject r{{"currentTime", text(w.currentTime)}, {"distance", text(w.distance)},
                      {"airTemp", text(w.airTemp)},         {"relHumidity", text(w.relHumidity)},
                      {"pressure", text(w.pressure)},       {"windSpeed", text(w.windSpeed)},
                      {"windDirect", text(w.windDirect)},   {"symbol", text(w.symbol)},
                      {"visibleArea", text(w.visibleArea)}};
        if (w.weatherdayForecast) {
            QJsonArray days;
            for (const auto& d : *w.weatherdayForecast)
                days.append(QJsonObject{{"date", text(d->date)},
                                        {"maxTemp", text(d->maxTemp)},
                                        {"minTemp", text(d->minTemp)},
                                        {"daySymbol", text(d->daySymbol)}});
            r.insert(QStringLiteral("weatherdayForecast"), days);
        } else {
            r.insert(QStringLiteral("weatherdayForecast"), QJsonValue());
        }
        o.insert(QStringLiteral("record"), r);
    }
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

// ---- the feed

WeatherFeed::WeatherFeed(WeatherRelay& relay) : relay_(relay) {
    relay_.setParserFactory([](WeatherRelay& r) { return std::make_unique<ParseTemp>(r); });
}

// Destroying a std::thread that was not joined ends the program, so each worker is joined before
// the list of them goes.
WeatherFeed::~WeatherFeed() { joinFinished(true); }

// With `all` false this only clears away threads that have ended and returns quickly; with `all`
// true it does not return before every worker is joined.
void WeatherFeed::joinFinished(bool all) {
    if (all) {
        // A fetch waits on the main thread for its hand-overs: keep serving it.
        runMainLoopUntil(
            [this] {
                for (const Worker& w : workers_)
                    if (!w.finished->load()) return false;
                return true;
            },
            60.0);
    }
    for (auto it = workers_.begin(); it != workers_.end();) {
        // The flag is set by the thread's last statement, so joining a finished worker hardly
        // waits.
        if (all || it->finished->load()) {
            if (it->thread.joinable()) it->thread.join();
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
}

// An empty list gives null, and so does a first object that is no WeatherForecast.
WeatherForecastPtr WeatherFeed::firstRecord() const {
    const auto list = relay_.tempObjects();
    return list.isEmpty() ? nullptr : std::dynamic_pointer_cast<WeatherForecast>(list.first());
}

// Both texts are parsed before comparing, so "12.50" finds the record fetched for "12.5".
WeatherForecastPtr WeatherFeed::recordFor(const QString& longitude, const QString& latitude) const {
    const auto lon = coordinateFromText(longitude, 180);
    const auto lat = coordinateFromText(latitude, 90);
    if (!lon || !lat) return nullptr;
    WeatherForecastPtr first = firstRecord();
    return first && first->isFor(*lon, *lat) ? first : nullptr;
}

// Threads of earlier fetches are cleared here, so they do not pile up while the feed lives. The
// worker holds the relay and not the feed itself.
void WeatherFeed::fetch(const QUrl& url, QObject* context, std::function<void(bool)> done) {
    joinFinished(false);
    QPointer<QObject> guard(context);
    WeatherRelay* relay = &relay_;
    // Shared between the thread and its Worker entry, which may move when the vector grows or
    // shrinks.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::thread t([relay, url, guard, finished, done = std::move(done)] {
        relay->pareseTempXml(url, [relay, guard, done](bool any) {
            callOnMain([relay, guard, done, any] {
                // Checked in the main-thread call, just before `done` would run, as the context
                // can go while the download is under way. A null context counts as gone too:
                // `done` is not called.
                if (!guard) {
                    // Its screen is gone: the fetch leaves nothing behind.
                    relay->clearTempObjects();
                    return;
                }
                if (done) done(any);
            });
        });
        finished->store(true);
    });
    workers_.push_back({std::move(t), finished});
}

// A running fetch is not stopped here; when its context has gone, its own callback empties the
// list again.
void WeatherFeed::release() { relay_.clearTempObjects(); }

}  // namespace jl

#pragma once
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "core/weatherrelay.h"
#include "platform/foundation/xmlreader.h"

namespace jl {

// One forecast day of the weather feed; every value is the attribute's text as
// the feed wrote it, null when the attribute was absent.
class WeatherDay {
public:
    QString date;  // "yyyy-MM-dd"
    QString maxTemp;
    QString minTemp;
    QString daySymbol;
};
using WeatherDayList = QList<std::shared_ptr<WeatherDay>>;

// One answer of the weather feed: the observation nearest the point and the
// daily forecast. Texts as the feed wrote them (null when absent).
class WeatherForecast : public WeatherRecord {
public:
    QString currentTime;
    QString distance;
    QString airTemp;  // degrees Celsius
    QString relHumidity;
    QString pressure;
    QString windSpeed;
    QString windDirect;
    QString symbol;
    QString visibleArea;
    std::optional<WeatherDayList> weatherdayForecast;  // absent until the first day

    // The point the record was asked for (from the request), so that it is only
    // shown for that point.
    std::optional<double> longitude, latitude;
    bool isFor(double lon, double lat) const;
};
using WeatherForecastPtr = std::shared_ptr<WeatherForecast>;

// What reading one document gives: whether it was well-formed XML, and the record
// it hands over (none without a `loc` element or when the document broke off).
struct WeatherFeedResult {
    bool wellFormed = false;
    WeatherForecastPtr record;
};
WeatherFeedResult readWeatherFeed(const QByteArray& document);
// The result as JSON (jetlore-inspect weather, the reader's golden files).
QByteArray weatherFeedJson(const WeatherFeedResult& result);

// A coordinate text of an answer as a number: a plain decimal within the
// range (90 for a latitude, 180 for a longitude); anything else is none.
std::optional<double> coordinateFromText(const QString& text, double limit);
// The number written back for a query: the shortest text that reads as it.
QString coordinateText(double value);

// The feed's request for a point: GET <host>/showdata.php?lon=..&lat=..&format=xml/<key>,
// longitude first. Host and customer key are deployment settings (weather/host,
// weather/key). The coordinates are parsed and written again, every value
// encoded; a text that is no coordinate gives no request.
std::optional<QUrl> weatherRequestURL(const QString& longitude, const QString& latitude);
// The provider's mobile web site (weather/site), opened from the feed weather screen.
QUrl weatherSiteURL();

// The reader of one fetch: fetches the address, reads the document and hands its
// record to the relay (updateTemp); a document that does not read ends with
// endupdateTemp. Runs on the calling thread.
class ParseTemp : public TempFeedParser, private XmlHandler {
public:
    explicit ParseTemp(WeatherRelay& relay) : relay_(relay) {}
    void parseXMLFileAtURL(const QUrl& url) override;

private:
    friend WeatherFeedResult readWeatherFeed(const QByteArray&);
    void startElement(std::string_view name, const XmlAttributes& a) override;
    void endDocument() override;

    WeatherRelay& relay_;
    WeatherForecastPtr weather_;
    WeatherForecastPtr finished_;
};

// The weather feed as the screens use it: the record fetched for a point, and a
// fetch on a worker thread of its own through the relay (the application
// delegate's tempObjects). Lives on the main thread.
class WeatherFeed {
public:
    // Over the relay; the relay's reader becomes ParseTemp.
    explicit WeatherFeed(WeatherRelay& relay);
    ~WeatherFeed();  // waits for running fetches
    WeatherFeed(const WeatherFeed&) = delete;
    WeatherFeed& operator=(const WeatherFeed&) = delete;

    // The fetched record, when it was fetched for this point.
    WeatherForecastPtr recordFor(const QString& longitude, const QString& latitude) const;
    // The first record of the list, whatever its point.
    WeatherForecastPtr firstRecord() const;

    // Starts a fetch for the address on a worker thread; `done` runs on the main
    // thread with whether a record arrived, unless `context` is gone by then, in
    // which case the fetch leaves the list empty.
    void fetch(const QUrl& url, QObject* context, std::function<void(bool)> done);
    // A weather screen went away: the list is emptied.
    void release();

    WeatherRelay& relay() { return relay_; }

private:
    WeatherRelay& relay_;
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };
    void joinFinished(bool all);
    std::vector<Worker> workers_;
};

}  // namespace jl

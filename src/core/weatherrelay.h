#pragma once
#include <QList>
#include <QUrl>
#include <functional>
#include <memory>
#include <mutex>

namespace jl {

class WeatherRelay;

// A weather record as the weather feed parser builds it (the airport screens
// define the concrete record).
class WeatherRecord {
public:
    virtual ~WeatherRecord() = default;
};
using WeatherRecordPtr = std::shared_ptr<WeatherRecord>;

// The weather feed parser: fetches and parses the feed on the calling thread
// before it returns, handing its record to relay.updateTemp() and reporting a
// failed parse with relay.endupdateTemp() (both on the main thread, waiting).
class TempFeedParser {
public:
    virtual ~TempFeedParser() = default;
    virtual void parseXMLFileAtURL(const QUrl& url) = 0;
};
using TempFeedParserFactory = std::function<std::unique_ptr<TempFeedParser>(WeatherRelay&)>;

// Relays the weather feed to the weather screen: run on the screen's own thread,
// it fetches and parses the feed, collects the records in tempObjects and tells
// the screen whether anything arrived.
//
// tempObjects is only ever written on the main thread and under a lock; the
// screen's callback sees the list of its own call, complete. One fetch at a time:
// a second call from another thread waits for the first to end.
class WeatherRelay {
public:
    // The screen's callback; an empty function means the screen has none.
    using DidEndParseTemp = std::function<void(bool anyRecord)>;
    // Switches the platform's network activity indicator; called on the main thread.
    using ActivityIndicator = std::function<void(bool on)>;

    void setParserFactory(TempFeedParserFactory f) { parserFactory_ = std::move(f); }
    void setActivityIndicator(ActivityIndicator f) { indicator_ = std::move(f); }

    // Fetches, parses and reports; runs on the calling thread and returns when done.
    void pareseTempXml(const QUrl& url, const DidEndParseTemp& callBack);

    // Appends the record (none: nothing); runs on the main thread.
    void updateTemp(WeatherRecordPtr record);
    // The feed did not parse: the activity indicator goes off.
    void endupdateTemp();

    // Empties the list (a weather screen went away); runs on the main thread.
    void clearTempObjects();

    // A copy of the current records.
    QList<WeatherRecordPtr> tempObjects() const;

private:
    void setIndicator(bool on);

    TempFeedParserFactory parserFactory_;
    ActivityIndicator indicator_;
    mutable std::mutex listMutex_;
    QList<WeatherRecordPtr> tempObjects_;
    std::mutex callMutex_;
};

}  // namespace jl

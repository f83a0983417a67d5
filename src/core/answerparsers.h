#pragma once
#include <sqlite3.h>

#include <QByteArray>
#include <QString>
#include <memory>
#include <string>

#include "core/answerrecords.h"
#include "core/flightobject.h"
#include "platform/foundation/xmlreader.h"

namespace jl {

// What the two answer parsers tell the one who runs them (the application delegate's
// answer assembly), in document order. Each call runs on the main thread and is
// finished before parsing goes on.
class AnswerParserDelegate {
public:
    virtual ~AnswerParserDelegate() = default;
    virtual void startedParsing() = 0;
    virtual void setXMLResult(const QString& result) = 0;
    virtual void addToFlightObjectList(std::shared_ptr<FlightObject> flight) = 0;
    virtual void addAirportObject(std::shared_ptr<AggregatedAirport> airport) = 0;
    virtual void addAirlineObject(std::shared_ptr<AirlineDetail> airline) = 0;
    // The answer broke off or was not well-formed: what was handed over is all
    // there is. Comes right before doneParsingJetlore.
    virtual void answerIncomplete() {}
    virtual void doneParsingJetlore() = 0;
};

// A service date-time ("2011-06-15T10:30:00.000") as the records keep it
// ("2011-06-15 10:30:00"): every "T" becomes a blank and everything from the first
// "." on is dropped. An absent value stays absent.
QString updateDate(const QString& serviceTime);

// Common part of the two parsers: fetch (blocking) and parse.
class AnswerParser {
public:
    explicit AnswerParser(AnswerParserDelegate& delegate) : delegate_(delegate) {}
    virtual ~AnswerParser() = default;

    // Fetches the answer and parses it before returning. When nothing could be
    // fetched (no connection, no server, an HTTP error, a text that is no usable
    // URL, an empty answer) no callback at all is made.
    void parseXMLFileAtURL(const QString& url);
    // Parses an answer already at hand (the same callbacks).
    void parseData(const QByteArray& answer);

    // Whether doneParsingJetlore was called.
    bool finished() const { return finished_; }

protected:
    struct Handler;
    virtual void start(std::string_view name, const XmlAttributes& attributes) = 0;
    virtual void text(std::string_view piece) {}
    virtual void end(std::string_view name) {}
    AnswerParserDelegate& delegate_;
    bool finished_ = false;
};

// Reader of the flight-history answer (FlightHistoryGetRecordsResponse).
class StatusByFlightXML : public AnswerParser {
public:
    explicit StatusByFlightXML(AnswerParserDelegate& delegate) : AnswerParser(delegate) {}

protected:
    void start(std::string_view name, const XmlAttributes& attributes) override;
    void text(std::string_view piece) override;
    void end(std::string_view name) override;

private:
    int parentnode = 0;
    std::string curProp;
    std::shared_ptr<FlightObject> fObject;
    std::shared_ptr<FlightHistoryCodeshare> codeSh;
    std::shared_ptr<AggregatedAirport> aAirport;
    std::shared_ptr<WeatherDayForecast> currentDayWeather;
    std::shared_ptr<AirlineDetail> airlineDtobj;
    std::shared_ptr<AirlineContact> airlineCt;
    std::shared_ptr<AirlineContactPoint> contactPt;
};

// Reader of the schedule-verify answer (EMSFlightMonitorVerifyResponse). The airports
// are completed from the reference airport table: the given handle, or the shared
// store's reference database when none is given.
class EMSFlightMonitorVerifyServiceParser : public AnswerParser {
public:
    explicit EMSFlightMonitorVerifyServiceParser(AnswerParserDelegate& delegate,
                                                 sqlite3* staticdatabase = nullptr)
        : AnswerParser(delegate), staticdatabase_(staticdatabase) {}

protected:
    void start(std::string_view name, const XmlAttributes& attributes) override;
    void end(std::string_view name) override;

private:
    void airport(const XmlAttributes& attributes, bool arrival);
    sqlite3* staticdatabase_;
    std::shared_ptr<FlightObject> fObject;
};

}  // namespace jl

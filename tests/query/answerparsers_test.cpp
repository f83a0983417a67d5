/*
 * Feeds XML answers of the flight service to the parsers and checks the delegate calls they make,
 * and tests the conversion of service times by itself. In most parser tests a Recorder stands in
 * as the delegate: the parser writes into it while parseData runs, and the test then compares the
 * sequence of calls and the fields of the objects handed over. A run opens with "started" and
 * closes with "done", with the result flag and the records between them. The Recorder is declared
 * before its parser, so it is still alive while the parser refers to it.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "core/answerparsers.h"
#include "platform/foundation/paths.h"
#include "platform/sqlite/statement.h"
#include "support/testsupport.h"

using namespace jl;

namespace {

// Records the delegate calls in order and keeps what was handed over.
struct Recorder : AnswerParserDelegate {
    // One log for all kinds of call, so it shows the order between flights, airports and airlines;
    // the typed lists below keep only the order within their own kind.
    QStringList calls;
    QList<std::shared_ptr<FlightObject>> flights;
    QList<std::shared_ptr<AggregatedAirport>> airports;
    QList<std::shared_ptr<AirlineDetail>> airlines;
    void startedParsing() override { calls << "started"; }
    // The flag's value goes into the log entry, so comparing the log checks the value as well as
    // the moment it was set.
    void setXMLResult(const QString& r) override { calls << "result:" + r; }
    void addToFlightObjectList(std::shared_ptr<FlightObject> f) override {
        calls << "flight";
        flights << f;
    }
    void addAirportObject(std::shared_ptr<AggregatedAirport> a) override {
        calls << "airport";
        airports << a;
    }
    void addAirlineObject(std::shared_ptr<AirlineDetail> a) override {
        calls << "airline";
        airlines << a;
    }
    // A broken or refused document logs this just before "done"; it does not take the place of
    // "done".
    void answerIncomplete() override { calls << "incomplete"; }
    void doneParsingJetlore() override { calls << "done"; }
};

}  // namespace

// The T becomes a space and a fraction of a second is dropped; a date without a time passes
// unchanged. Null has to stay null, which needs isNull() because QString compares a null string
// equal to an empty one.
TEST(UpdateDate, ConvertsServiceTimes) {
    EXPECT_EQ(updateDate("2011-06-15T10:30:00.000"), "2011-06-15 10:30:00");
    EXPECT_EQ(updateDate("2011-06-15T10:30:00"), "2011-06-15 10:30:00");
    EXPECT_EQ(updateDate("2011-06-15"), "2011-06-15");
    EXPECT_TRUE(updateDate(QString()).isNull());
    EXPECT_EQ(updateDate(""), "");
}

TEST(StatusByFlightXML, ReadsTheAnswerInDocumentOrder) {
    Recorder r;
    StatusByFlightXML p(r);
    p.parseData(jltest::readData("flighthistory_two_flights.xml"));
    // The flag comes before the first record, and records arrive as the document lists them, not
    // grouped or sorted by the parser.
    EXPECT_EQ(r.calls, QStringList({"started", "result:YES", "flight", "flight", "airport",
                                    "airport", "airline", "done"}));
    ASSERT_EQ(r.flights.size(), 2);
    const FlightObject& f = *r.flights[0];
    EXPECT_EQ(f.FlightHistoryId, "101");
    EXPECT_EQ(f.PublishedDepartureDate, "2011-06-15 10:30:00");
    EXPECT_EQ(f.ScheduledGateDepartureDate, "2011-06-15 10:30:00");
    EXPECT_EQ(f.ActualGateDepartureDate, "2011-06-15 10:41:00");
    // empty gate, terminal and claim are absent; present values are kept as sent
    EXPECT_TRUE(f.DepartureGate.isNull());
    EXPECT_TRUE(f.DepartureTerminal.isNull());
    EXPECT_TRUE(f.BaggageClaim.isNull());
    EXPECT_EQ(f.ArrivalGate, "B7");
    EXPECT_EQ(f.ArrivalTerminal, "4");
    // missing attributes stay absent
    EXPECT_TRUE(f.TailNumber.isNull());
    EXPECT_TRUE(r.flights[1]->Status.isNull());
    // the Airline before any flight changed nothing; the flight's own did
    EXPECT_EQ(f.AirlineCode, "AA");
    EXPECT_EQ(f.AirlineName, "American Airlines");
    EXPECT_EQ(f.AirportCode, "JFK");
    // Fields with a leading D describe the destination, not the departure: this flight goes from
    // JFK to Los Angeles.
    EXPECT_EQ(f.DAirportName, "Los Angeles International Airport");
    // The list is held by a pointer that can be null, so it is asserted before it is dereferenced.
    ASSERT_TRUE(f.FlightHistoryCodeshare);
    ASSERT_EQ(f.FlightHistoryCodeshare->size(), 1);
    EXPECT_EQ(f.FlightHistoryCodeshare->at(0)->AirlineCode, "BA");
    EXPECT_EQ(f.FlightHistoryCodeshare->at(0)->PublishedDepartureDate, "2011-06-15 10:30:00");
    EXPECT_EQ(r.flights[1]->FlightHistoryCodeshare->at(0)->AirlineName, "Iberia");

    const AggregatedAirport& jfk = *r.airports[0];
    EXPECT_EQ(jfk.IssueDate, "2011-06-15 09:51:00");
    EXPECT_EQ(jfk.Altimiter, "30.01");
    // the second forecast started a new list; texts come whole, entities and CDATA resolved
    EXPECT_EQ(jfk.WeatherForecastHeader, "Zone forecast");
    EXPECT_EQ(jfk.WeatherForecastDate, "2011-06-15 09:00:00");
    ASSERT_TRUE(jfk.WeatherDayForecast);
    ASSERT_EQ(jfk.WeatherDayForecast->size(), 3);
    EXPECT_EQ(jfk.WeatherDayForecast->at(0)->Forecast, "Sunny. Highs around 80.");
    EXPECT_EQ(jfk.WeatherDayForecast->at(0)->StartDate, "2011-06-15 06:00:00");
    EXPECT_EQ(jfk.WeatherDayForecast->at(1)->Forecast, "Clear. Lows around 65.");
    EXPECT_EQ(jfk.WeatherDayForecast->at(2)->Forecast, "Showers & storms.");
    // the Description child wins over the attribute
    EXPECT_EQ(jfk.GroundDelayDescription, "Traffic is held at its departure airports.");
    EXPECT_EQ(jfk.GroundDelayAverageTime, "45");
    // An airport without a forecast has no list at all, rather than an empty one.
    EXPECT_FALSE(r.airports[1]->WeatherDayForecast);

    const AirlineDetail& aa = *r.airlines[0];
    EXPECT_EQ(aa.ICAOCode, "AAL");
    ASSERT_TRUE(aa.AirlineContactObj);
    ASSERT_EQ(aa.AirlineContactObj->size(), 1);
    ASSERT_EQ(aa.AirlineContactObj->at(0)->AirlineContactPtObj->size(), 2);
    EXPECT_EQ(aa.AirlineContactObj->at(0)->AirlineContactPtObj->at(1)->Type, "URL");
}

TEST(StatusByFlightXML, EdgeDocuments) {
    // In the broken-off case flight 1 is closed and gets reported, while flight 2 has only its
    // start tag when the input ends and is not. A record therefore counts once its end has been
    // read.
    struct Case {
        const char* name;
        QByteArray doc;
        // An expected list without "result:YES" means that the parser must leave the flag alone,
        // not that it reports "NO".
        QStringList calls;
    } cases[] = {
        {"root only", "<FlightHistoryGetRecordsResponse/>", {"started", "result:YES", "done"}},
        {"other root keeps the flag; known elements still read",
         "<Error><FlightHistory FlightNumber=\"1\"/></Error>",
         {"started", "flight", "done"}},
        {"broken off after a flight",
         "<FlightHistoryGetRecordsResponse><FlightHistory FlightNumber=\"1\"/><FlightHistory "
         "FlightNumber=\"2\">",
         {"started", "result:YES", "flight", "incomplete", "done"}},
        {"doctype refused",
         "<!DOCTYPE x [<!ENTITY e \"e\">]><FlightHistoryGetRecordsResponse/>",
         {"started", "incomplete", "done"}},
        {"codeshare without airline is not added; contact point outside a contact ignored",
         "<FlightHistoryGetRecordsResponse><FlightHistory><FlightHistoryCodeshare "
         "FlightNumber=\"9\"/></FlightHistory><AirlineDetail><AirlineContactPoint Value=\"x\"/>"
         "</AirlineDetail></FlightHistoryGetRecordsResponse>",
         {"started", "result:YES", "flight", "airline", "done"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder r;
        StatusByFlightXML p(r);
        p.parseData(c.doc);
        EXPECT_EQ(r.calls, c.calls) << r.calls.join(',').toStdString();
        // True for the broken and refused documents too: it tells that a run ended, not that it
        // succeeded.
        EXPECT_TRUE(p.finished());
    }
    // The last case again, this time for what the records hold. The codeshare element leaves an
    // empty list behind, whereas the stray contact point creates none.
    Recorder r;
    StatusByFlightXML p(r);
    p.parseData(
        "<FlightHistoryGetRecordsResponse><FlightHistory><FlightHistoryCodeshare "
        "FlightNumber=\"9\"/></FlightHistory><AirlineDetail><AirlineContactPoint "
        "Value=\"x\"/></AirlineDetail></FlightHistoryGetRecordsResponse>");
    ASSERT_TRUE(r.flights[0]->FlightHistoryCodeshare);
    EXPECT_TRUE(r.flights[0]->FlightHistoryCodeshare->isEmpty());
    EXPECT_FALSE(r.airlines[0]->AirlineContactObj);
}

// Neighbouring records repeat some values and differ in others, sometimes by one
// byte: every record gets its own values, and times are read the same way
// whatever their bytes.
TEST(StatusByFlightXML, EachRecordGetsItsOwnValues) {
    struct Row {
        const char* status;
        const char* code;
        const char* offset;
        const char* type;
        const char* origin;
        const char* published;
    };
    // A319 and A320 differ only in the last byte, and codes L and A have the same length, so a
    // value wrongly carried over from the neighbouring record would show. The last row sends empty
    // attributes after filled ones.
    const Row rows[] = {
        {"Landed", "L", "-4.0", "A319", "Atlanta", "2011-06-15T10:30:00.000"},
        {"Landed", "A", "-5.0", "A320", "Atlanta", "2011-06-15T10:30:00.000"},
        {"Landed", "A", "-5.0", "A320", "Boston", "2011-06-15T10:31:00"},
        {"Scheduled", "S", "-5.0", "A320", "Atlanta",
         "2011-06-15T\xc3\xa9"
         "10:30.5"},
        {"", "S", "+5.5", "B738", "", "2011-06-15T10:30:00.000"},
    };
    QByteArray doc = "<FlightHistoryGetRecordsResponse>";
    for (const Row& row : rows)
        doc += QByteArray("<FlightHistory Status=\"") + row.status + "\" StatusCode=\"" + row.code +
               "\" DepartureAirportTimeZoneOffset=\"" + row.offset + "\" ScheduledAircraftType=\"" +
               row.type + "\" PublishedDepartureDate=\"" + row.published +
               "\"><Origin AirportCode=\"X\" Name=\"" + row.origin + "\"/></FlightHistory>";
    doc += "</FlightHistoryGetRecordsResponse>";
    Recorder r;
    StatusByFlightXML p(r);
    p.parseData(doc);
    // Stops here on a wrong count, because the loop uses the row number as an index into the
    // flights.
    ASSERT_EQ(r.flights.size(), qsizetype(std::size(rows)));
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        const FlightObject& f = *r.flights[qsizetype(i)];
        EXPECT_EQ(f.Status, QString::fromUtf8(rows[i].status));
        // The last row sends Status="", which must come out empty but present. The comparison
        // above cannot tell that from null.
        EXPECT_FALSE(f.Status.isNull());
        EXPECT_EQ(f.StatusCode, QString::fromUtf8(rows[i].code));
        EXPECT_EQ(f.DepartureAirportTimeZoneOffset, QString::fromUtf8(rows[i].offset));
        EXPECT_EQ(f.ScheduledAircraftType, QString::fromUtf8(rows[i].type));
        EXPECT_EQ(f.AirportName, QString::fromUtf8(rows[i].origin));
        EXPECT_EQ(f.PublishedDepartureDate, updateDate(QString::fromUtf8(rows[i].published)));
    }
    // The loop takes its expected time from updateDate itself, so this literal pins the result
    // independently: "2011-06-15Té10:30.5" loses its T and its ".5" and keeps the two-byte letter.
    EXPECT_EQ(r.flights[3]->PublishedDepartureDate, QString::fromUtf8("2011-06-15 \xc3\xa9"
                                                                      "10:30"));
}

TEST(StatusByFlightXML, NothingFetchedMeansNoCallbacks) {
    Recorder r;
    StatusByFlightXML p(r);
    p.parseXMLFileAtURL("http://127.0.0.1:1/development/xml?x=1");  // nothing listens there
    p.parseXMLFileAtURL("not a url");
    // Empty data counts as nothing fetched, unlike a refused document, which still logs "started",
    // "incomplete" and "done". One parser serves all three attempts, since none of them may start
    // a run.
    p.parseData(QByteArray());
    EXPECT_TRUE(r.calls.isEmpty());
    EXPECT_FALSE(p.finished());
}

TEST(EMSFlightMonitorVerifyServiceParser, CompletesAirportsFromTheReferenceTable) {
    // Opened before the parser is built and closed after it is destroyed, so the handle passed
    // below stays valid throughout.
    auto db = sql::Connection::openReadOnly(Paths::inBundle("staticdb.sql"));
    ASSERT_TRUE(db.isOpen());
    Recorder r;
    EMSFlightMonitorVerifyServiceParser p(r, db.handle());
    p.parseData(jltest::readData("verify_one_flight.xml"));
    // Both airports are reported ahead of the flight they belong to, departure first.
    EXPECT_EQ(r.calls,
              QStringList({"started", "result:YES", "airport", "airport", "flight", "done"}));
    ASSERT_EQ(r.flights.size(), 1);
    const FlightObject& f = *r.flights[0];
    EXPECT_EQ(f.StatusCode, "S");
    EXPECT_EQ(f.Status, "Scheduled");
    EXPECT_EQ(f.DepartureDate, "2011-09-01 08:15:00");
    EXPECT_EQ(f.ArrivalDate, "2011-09-01 09:40:00");
    EXPECT_EQ(f.AirlineCode, "AC");
    EXPECT_EQ(f.AirportCode, "YUL");
    EXPECT_EQ(f.City, "Montreal");
    EXPECT_FALSE(f.Latitude.isEmpty());
    // The arrival airport gets no reference data: it keeps its code and name, and the fields that
    // would be completed stay null rather than empty.
    EXPECT_EQ(f.DAirportCode, "QQQ");
    EXPECT_EQ(f.DAirportName, "Nowhere Field");
    EXPECT_TRUE(f.DLatitude.isNull());
    EXPECT_TRUE(f.DCity.isNull());
    const AggregatedAirport& yul = *r.airports[0];
    EXPECT_EQ(yul.AirportCode, "YUL");
    EXPECT_EQ(yul.ICAOCode, "CYUL");
    // Compared with the flight's own value instead of a number, so the test asks for agreement
    // between the two records and does not depend on the table's exact figure.
    EXPECT_EQ(yul.Latitude, f.Latitude);
    const AggregatedAirport& unknown = *r.airports[1];
    EXPECT_EQ(unknown.Name, "Nowhere Field");
    EXPECT_TRUE(unknown.ICAOCode.isNull());
    EXPECT_TRUE(unknown.Latitude.isNull());
}

// The airport element stands outside any VerificationResult, so neither it nor a flight is
// reported. The flag is still "YES", as it does not depend on finding a flight. This parser is
// built without a database.
TEST(EMSFlightMonitorVerifyServiceParser, NoVerificationResultGivesNoFlight) {
    Recorder r;
    EMSFlightMonitorVerifyServiceParser p(r);
    p.parseData(
        "<EMSFlightMonitorVerifyResponse><DepartureAirport AirportCode=\"YUL\"/>"
        "</EMSFlightMonitorVerifyResponse>");
    EXPECT_EQ(r.calls, QStringList({"started", "result:YES", "done"}));
}

/*
 * Checks how service answers in XML become a StatusAnswer of flights, airports and airlines, and
 * how service times are rewritten. Small documents written in the tests and stored samples go
 * through readFlightHistory or readScheduleVerify, and the result is compared field by field or
 * through two helpers. One helper sums up the shape of a reading in a line, the other turns its
 * records into archive bytes so that two readings can be compared whole. The last tests use both
 * to show that an answer read in parts on several threads equals the same answer read in one go.
 * Throughout, a null string means an absent attribute and an empty string one that was sent empty.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <type_traits>

#include "core/answerparsers.h"
#include "flightdata.h"
#include "platform/foundation/keyedarchive.h"
#include "platform/foundation/paths.h"
#include "platform/sqlite/statement.h"
#include "support/testsupport.h"

using namespace jl;

namespace {

// How a reading went, as one line: began, its own root, broke off, and the
// records in document order (f: flight, a: airport, l: airline; an airport
// after the flights it completes).
QString outline(const StatusAnswer& a) {
    // For example, two flights followed by two airports and one airline give "started YES f2 a@2
    // a@2 l1". The flight and airline counts appear even when zero, the flags only when set.
    QStringList parts;
    if (a.started) parts << "started";
    if (a.recognised) parts << "YES";
    if (a.broken) parts << "broken";
    parts << QStringLiteral("f%1").arg(a.flights.size());
    // The number after a@ is how many flights had been read when that airport came, so a changed
    // order shows even if the counts agree.
    for (size_t i = 0; i < a.flightsBeforeAirport.size(); ++i)
        parts << QStringLiteral("a@%1").arg(a.flightsBeforeAirport[i]);
    parts << QStringLiteral("l%1").arg(a.airlines.size());
    return parts.join(' ');
}

// The records of a reading as they would be stored: their archives, one after another.
template <class T>
QByteArray archived(const QList<std::shared_ptr<T>>& records) {
    // The archive value is built from a pointer to a non-const object, so a const element type is
    // stripped first. The records are only read for archiving.
    std::vector<ArchiveValue> items;
    for (const auto& r : records)
        items.push_back(ArchiveValue::object(std::const_pointer_cast<std::remove_const_t<T>>(r)));
    return KeyedArchiver::archivedData(ArchiveValue::array(std::move(items)));
}
// Joins the three archives into one byte string, so a difference in an archived field of any
// record makes the comparison fail. The airports' positions among the flights are not part of it,
// which is why callers compare the outline too.
QByteArray archived(const StatusAnswer& a) {
    return archived(a.flights) + archived(a.airports) + archived(a.airlines);
}

}  // namespace

// The T becomes a space and the fraction is cut off; a date without a time passes unchanged. Null
// stays null and empty stays empty, so a caller can still tell an absent time from an empty one.
TEST(UpdateDate, ConvertsServiceTimes) {
    EXPECT_EQ(updateDate("2011-06-15T10:30:00.000"), "2011-06-15 10:30:00");
    EXPECT_EQ(updateDate("2011-06-15T10:30:00"), "2011-06-15 10:30:00");
    EXPECT_EQ(updateDate("2011-06-15"), "2011-06-15");
    EXPECT_TRUE(updateDate(QString()).isNull());
    EXPECT_EQ(updateDate(""), "");
}

TEST(ReadFlightHistory, ReadsTheAnswerInDocumentOrder) {
    const StatusAnswer r = readFlightHistory(jltest::readData("flighthistory_two_flights.xml"));
    // Both airports follow both flights in the sample, hence a@2 twice.
    EXPECT_EQ(outline(r), "started YES f2 a@2 a@2 l1");
    ASSERT_EQ(r.flights.size(), 2);
    const FlightObject& f = *r.flights[0];
    EXPECT_EQ(f.FlightHistoryId, "101");
    // Times in the records have already been through the conversion that updateDate does, so they
    // hold a space where the answer has a T.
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
    EXPECT_EQ(f.DAirportName, "Los Angeles International Airport");
    // The codeshare list is an optional object of its own, so it is checked for presence before
    // its size.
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
    // Three entries are those of the second forecast alone; had the lists been joined there would
    // be more.
    ASSERT_EQ(jfk.WeatherDayForecast->size(), 3);
    EXPECT_EQ(jfk.WeatherDayForecast->at(0)->Forecast, "Sunny. Highs around 80.");
    EXPECT_EQ(jfk.WeatherDayForecast->at(0)->StartDate, "2011-06-15 06:00:00");
    EXPECT_EQ(jfk.WeatherDayForecast->at(1)->Forecast, "Clear. Lows around 65.");
    EXPECT_EQ(jfk.WeatherDayForecast->at(2)->Forecast, "Showers & storms.");
    // the Description child wins over the attribute
    EXPECT_EQ(jfk.GroundDelayDescription, "Traffic is held at its departure airports.");
    EXPECT_EQ(jfk.GroundDelayAverageTime, "45");
    // An airport without a forecast has no list at all, which differs from having an empty one.
    EXPECT_FALSE(r.airports[1]->WeatherDayForecast);

    const AirlineDetail& aa = *r.airlines[0];
    EXPECT_EQ(aa.ICAOCode, "AAL");
    ASSERT_TRUE(aa.AirlineContactObj);
    // Contacts nest two levels deep: the airline holds contacts, and a contact holds its points in
    // document order.
    ASSERT_EQ(aa.AirlineContactObj->size(), 1);
    ASSERT_EQ(aa.AirlineContactObj->at(0)->AirlineContactPtObj->size(), 2);
    EXPECT_EQ(aa.AirlineContactObj->at(0)->AirlineContactPtObj->at(1)->Type, "URL");
}

TEST(ReadFlightHistory, EdgeDocuments) {
    // An empty document neither starts nor counts as broken. A foreign root starts the reading but
    // withholds YES, while a flight under it is still read. When the input breaks off, records
    // already closed are kept: flight 2 has no end tag, so the outline says f1. In the case with
    // interleaved airports the first sees one flight and the second two, giving a@1 a@2.
    struct Case {
        const char* name;
        QByteArray doc;
        const char* outline;
    } cases[] = {
        {"nothing at all", QByteArray(), "f0 l0"},
        {"root only", "<FlightHistoryGetRecordsResponse/>", "started YES f0 l0"},
        {"other root keeps the flag; known elements still read",
         "<Error><FlightHistory FlightNumber=\"1\"/></Error>", "started f1 l0"},
        {"broken off after a flight",
         "<FlightHistoryGetRecordsResponse><FlightHistory FlightNumber=\"1\"/><FlightHistory "
         "FlightNumber=\"2\">",
         "started YES broken f1 l0"},
        {"doctype refused", "<!DOCTYPE x [<!ENTITY e \"e\">]><FlightHistoryGetRecordsResponse/>",
         "started broken f0 l0"},
        {"an airport between flights completes the ones before it",
         "<FlightHistoryGetRecordsResponse><FlightHistory/><AggregatedAirport/><FlightHistory/>"
         "<AggregatedAirport/></FlightHistoryGetRecordsResponse>",
         "started YES f2 a@1 a@2 l0"},
        {"codeshare without airline is not added; contact point outside a contact ignored",
         "<FlightHistoryGetRecordsResponse><FlightHistory><FlightHistoryCodeshare "
         "FlightNumber=\"9\"/></FlightHistory><AirlineDetail><AirlineContactPoint Value=\"x\"/>"
         "</AirlineDetail></FlightHistoryGetRecordsResponse>",
         "started YES f1 l1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outline(readFlightHistory(c.doc)), c.outline);
    }
    // Reads the last case again, because the outline does not show lists inside a record. The
    // codeshare without an airline leaves an empty list behind, while the stray contact point
    // creates no contact list.
    const StatusAnswer r = readFlightHistory(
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
TEST(ReadFlightHistory, EachRecordGetsItsOwnValues) {
    // Raw attribute values as they are put into the document; the expected strings are derived
    // from the same fields.
    struct Row {
        const char* status;
        const char* code;
        const char* offset;
        const char* type;
        const char* origin;
        const char* published;
    };
    // Neighbours are close on purpose, so a value carried over from the row before would be
    // noticed: rows 0 and 1 share the status but not the code, and rows 1 and 2 differ in origin
    // and by one minute. The fourth time has a two-byte character after the T, and the last row
    // sends an empty status and origin.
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
    const StatusAnswer r = readFlightHistory(doc);
    // Must hold before the loop, which uses the row number as index into the flights.
    ASSERT_EQ(r.flights.size(), qsizetype(std::size(rows)));
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        const FlightObject& f = *r.flights[qsizetype(i)];
        EXPECT_EQ(f.Status, QString::fromUtf8(rows[i].status));
        // The last row's status is sent empty, and has to arrive as empty rather than null.
        EXPECT_FALSE(f.Status.isNull());
        EXPECT_EQ(f.StatusCode, QString::fromUtf8(rows[i].code));
        EXPECT_EQ(f.DepartureAirportTimeZoneOffset, QString::fromUtf8(rows[i].offset));
        EXPECT_EQ(f.ScheduledAircraftType, QString::fromUtf8(rows[i].type));
        EXPECT_EQ(f.AirportName, QString::fromUtf8(rows[i].origin));
        // The expected time comes from updateDate on the decoded text, so the reader's own
        // handling has to agree with that function for odd input too.
        EXPECT_EQ(f.PublishedDepartureDate, updateDate(QString::fromUtf8(rows[i].published)));
    }
    // Pins the odd time to a literal, so the check does not rest on updateDate alone: the T turns
    // into a space, the two-byte character survives whole, and ".5" is gone.
    EXPECT_EQ(r.flights[3]->PublishedDepartureDate, QString::fromUtf8("2011-06-15 \xc3\xa9"
                                                                      "10:30"));
}

TEST(ReadScheduleVerify, CompletesAirportsFromTheReferenceTable) {
    // The reference table is opened read-only, and its handle goes to the reader, which looks up
    // what the answer leaves out about an airport.
    auto db = sql::Connection::openReadOnly(Paths::inBundle("staticdb.sql"));
    ASSERT_TRUE(db.isOpen());
    const StatusAnswer r =
        readScheduleVerify(jltest::readData("verify_one_flight.xml"), db.handle());
    // Here the airports are recorded before the flight is, so both stand at a@0.
    EXPECT_EQ(outline(r), "started YES f1 a@0 a@0 l0");
    ASSERT_EQ(r.flights.size(), 1);
    const FlightObject& f = *r.flights[0];
    EXPECT_EQ(f.StatusCode, "S");
    EXPECT_EQ(f.Status, "Scheduled");
    EXPECT_EQ(f.DepartureDate, "2011-09-01 08:15:00");
    EXPECT_EQ(f.ArrivalDate, "2011-09-01 09:40:00");
    EXPECT_EQ(f.AirlineCode, "AC");
    // YUL is in the table, so city and coordinates are filled in from there.
    EXPECT_EQ(f.AirportCode, "YUL");
    EXPECT_EQ(f.City, "Montreal");
    EXPECT_FALSE(f.Latitude.isEmpty());
    // QQQ is not in the table. The name sent in the answer is kept, and what only the table could
    // supply stays null.
    EXPECT_EQ(f.DAirportCode, "QQQ");
    EXPECT_EQ(f.DAirportName, "Nowhere Field");
    EXPECT_TRUE(f.DLatitude.isNull());
    EXPECT_TRUE(f.DCity.isNull());
    const AggregatedAirport& yul = *r.airports[0];
    EXPECT_EQ(yul.AirportCode, "YUL");
    EXPECT_EQ(yul.ICAOCode, "CYUL");
    // The flight and the airport record get the same coordinates for the same code.
    EXPECT_EQ(yul.Latitude, f.Latitude);
    const AggregatedAirport& unknown = *r.airports[1];
    EXPECT_EQ(unknown.Name, "Nowhere Field");
    EXPECT_TRUE(unknown.ICAOCode.isNull());
    EXPECT_TRUE(unknown.Latitude.isNull());
}

TEST(ReadScheduleVerify, NoVerificationResultGivesNoFlight) {
    // The departure airport alone leaves no record behind, neither flight nor airport, and the
    // reading gets by with a null database handle.
    const StatusAnswer r = readScheduleVerify(
        "<EMSFlightMonitorVerifyResponse><DepartureAirport AirportCode=\"YUL\"/>"
        "</EMSFlightMonitorVerifyResponse>",
        nullptr);
    EXPECT_EQ(outline(r), "started YES f0 l0");
}

// Flights name the same airlines and airports over and over, in any combination
// of present, absent, empty and swapped values: each flight reads exactly what
// its own elements say, and a flight's texts stay its own when another changes.
TEST(ReadFlightHistory, RepeatedAirlinesAndAirportsReadAsEachFlightNamesThem) {
    // The first three fields are pasted as they are into an element's start tag, so a row decides
    // which attributes are present and in what order.
    struct Row {
        const char* airline;      // the Airline element's attributes
        const char* origin;       // Origin's
        const char* destination;  // Destination's
        // AirlineCode, AirlineName, AirportCode, AirportName, DAirportCode,
        // DAirportName: nullptr when absent.
        const char* want[6];
    };
    // Row 1 swaps row 0's airports, row 2 leaves attributes out, row 3 swaps code and name, and
    // row 4 changes the attribute order and adds an unknown one. Row 5 uses the airline's texts
    // for the origin and has a bare destination. Row 6 repeats row 0 exactly, which the changes at
    // the end of the test rely on.
    const Row rows[] = {
        {R"(AirlineCode="AA" Name="American")",
         R"(AirportCode="JFK" Name="Kennedy")",
         R"(AirportCode="LAX" Name="Los Angeles")",
         {"AA", "American", "JFK", "Kennedy", "LAX", "Los Angeles"}},
        {R"(AirlineCode="AA" Name="American")",
         R"(AirportCode="LAX" Name="Los Angeles")",
         R"(AirportCode="JFK" Name="Kennedy")",
         {"AA", "American", "LAX", "Los Angeles", "JFK", "Kennedy"}},
        {R"(Name="American")",
         R"(AirportCode="JFK")",
         R"(Name="Kennedy")",
         {nullptr, "American", "JFK", nullptr, nullptr, "Kennedy"}},
        {R"(AirlineCode="American" Name="AA")",
         R"(AirportCode="Kennedy" Name="JFK")",
         R"(AirportCode="" Name="LAX")",
         {"American", "AA", "Kennedy", "JFK", "", "LAX"}},
        {R"(Name="AA" AirlineCode="American")",
         R"(Name="JFK" AirportCode="Kennedy" Extra="x")",
         R"(AirportCode="LAX" Name="")",
         {"American", "AA", "Kennedy", "JFK", "LAX", ""}},
        {R"(AirlineCode="AA" Name="American")",
         R"(AirportCode="AA" Name="American")",
         "",
         {"AA", "American", "AA", "American", nullptr, nullptr}},
        {R"(AirlineCode="AA" Name="American")",
         R"(AirportCode="JFK" Name="Kennedy")",
         R"(AirportCode="LAX" Name="Los Angeles")",
         {"AA", "American", "JFK", "Kennedy", "LAX", "Los Angeles"}},
    };
    // The codeshare's Airline is given the origin's attributes, so it may carry an AirportCode,
    // which means nothing on an airline, and a Name, which does.
    QByteArray doc = "<FlightHistoryGetRecordsResponse>";
    for (const Row& row : rows)
        doc += QByteArray("<FlightHistory><Airline ") + row.airline + "/><Origin " + row.origin +
               "/><Destination " + row.destination +
               "/><FlightHistoryCodeshare FlightNumber=\"1\"><Airline " + row.origin +
               "/></FlightHistoryCodeshare></FlightHistory>";
    doc += "</FlightHistoryGetRecordsResponse>";
    const StatusAnswer r = readFlightHistory(doc);
    ASSERT_EQ(r.flights.size(), qsizetype(std::size(rows)));
    // The null check is separate because QString compares a null string equal to an empty one;
    // EXPECT_EQ alone would let an absent attribute pass for an empty one.
    const auto expect = [](const QString& got, const char* want) {
        if (!want) {
            EXPECT_TRUE(got.isNull()) << got.toStdString();
            return;
        }
        EXPECT_FALSE(got.isNull());
        EXPECT_EQ(got, QString::fromUtf8(want));
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        const FlightObject& f = *r.flights[qsizetype(i)];
        const char* const* want = rows[i].want;
        expect(f.AirlineCode, want[0]);
        expect(f.AirlineName, want[1]);
        expect(f.AirportCode, want[2]);
        expect(f.AirportName, want[3]);
        expect(f.DAirportCode, want[4]);
        expect(f.DAirportName, want[5]);
        // The codeshare's airline names what the flight's origin does.
        ASSERT_TRUE(f.FlightHistoryCodeshare);
        ASSERT_EQ(f.FlightHistoryCodeshare->size(), 1);
        const FlightHistoryCodeshare& cs = *f.FlightHistoryCodeshare->at(0);
        // The origin's attributes never include an AirlineCode, so the code stays null while the
        // name follows want[3], null in row 2.
        expect(cs.AirlineCode, nullptr);
        expect(cs.AirlineName, want[3]);
    }
    // A text changed on one flight is not changed on another naming the same.
    FlightObject& first = *r.flights[0];
    first.AirlineName.append(QLatin1String(" Airlines"));
    first.DAirportCode[0] = QLatin1Char('S');
    EXPECT_EQ(r.flights[6]->AirlineName, "American");
    EXPECT_EQ(r.flights[6]->DAirportCode, "LAX");
    EXPECT_EQ(r.flights[1]->AirportCode, "LAX");
}

namespace {

// A flight of the answers below, with a codeshare; `n` makes its values its own.
QByteArray flightElement(int n) {
    const QByteArray i = QByteArray::number(n);
    // For n = 7 this gives id 7, minute 17, airline A1, destination L3 and codeshare number 97.
    // The minute runs from 10 to 59, so it keeps two digits. The codes repeat every three and four
    // flights, so repeated and new values mix. The empty gate and the escaped ampersand bring in
    // an empty value and an entity.
    return "<FlightHistory FlightHistoryId=\"" + i + "\" FlightNumber=\"" + i +
           "\" Status=\"Landed\" PublishedDepartureDate=\"2011-06-15T10:" +
           QByteArray::number(10 + n % 50) +
           ":00.000\" DepartureGate=\"\"><Airline AirlineCode=\"A" + QByteArray::number(n % 3) +
           "\" Name=\"Air &amp; Sea\"/><Origin AirportCode=\"JFK\" Name=\"Kennedy\"/>"
           "<Destination AirportCode=\"L" +
           QByteArray::number(n % 4) +
           "\" Name=\"Dest\"/><FlightHistoryCodeshare FlightNumber=\"9" + i +
           "\"><Airline AirlineCode=\"BA\" Name=\"British\"/></FlightHistoryCodeshare>"
           "</FlightHistory>";
}

// An answer of `flights` flights with `middle` after the first half of them, then
// its airports and an airline.
QByteArray answerWith(int flights, const QByteArray& middle) {
    QByteArray doc =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<FlightHistoryGetRecordsResponse>";
    for (int n = 0; n < flights; ++n) {
        // With 40 flights the middle goes in just before flight 20.
        if (n == flights / 2) doc += middle;
        doc += flightElement(n);
    }
    // The tail holds nested elements, text content and escaped brackets, so the comparison covers
    // more than attributes. It follows the flights, so a division among them leaves it in the last
    // part.
    doc +=
        "<AggregatedAirport AirportCode=\"JFK\" City=\"New York\"><WeatherForecast "
        "Header=\"h\"><WeatherDayForecast Day=\"Mon\">Sunny</WeatherDayForecast>"
        "</WeatherForecast><ClosedDelay Reason=\"r\"><Description>Closed &lt;now&gt;"
        "</Description></ClosedDelay></AggregatedAirport><AggregatedAirport AirportCode=\"L1\"/>"
        "<AirlineDetail><Airline AirlineCode=\"A1\" Name=\"One\"/><AirlineContact Type=\"t\">"
        "<AirlineContactPoint Value=\"v\"/></AirlineContact></AirlineDetail>"
        "</FlightHistoryGetRecordsResponse>\n";
    return doc;
}

}  // namespace

// An answer read in parts on threads of their own makes the records one reading
// makes, in the same order, or is not divided (and is then read whole): a flight's
// start tag inside a comment, a section, an instruction or another element is no
// place to begin a part.
TEST(ReadFlightHistory, InPartsAsWhole) {
    // The flights' tag hidden in the middle, after the half of the answer's bytes
    // where a second part would begin.
    const QByteArray padding(30000, 'x');
    const QByteArray hidden = "<FlightHistory FlightHistoryId=\"hidden\"/> x";
    // The flag is the expectation for two parts alone; with more parts a document may or may not
    // divide, and just the result is compared. The case with markup characters does divide,
    // because its escaped text is no start tag and flight 20 is the next real one. Chopping 30
    // bytes cuts into the root's end tag. In the last case the space in the searched text keeps it
    // from matching the answer's own root element.
    struct Case {
        const char* name;
        QByteArray doc;
        bool dividesInTwo;
    } cases[] = {
        {"plain", answerWith(40, {}), true},
        {"a flight's tag in a comment", answerWith(40, "<!-- " + padding + hidden + " -->"), false},
        {"in a section",
         answerWith(40, "<AggregatedAirport><ClosedDelay><Description><![CDATA[" + padding +
                            hidden + "]]></Description></ClosedDelay></AggregatedAirport>"),
         false},
        {"in an instruction", answerWith(40, "<?note " + padding + hidden + "?>"), false},
        {"in another element", answerWith(40, "<Other>" + padding + hidden + "</Other>"), false},
        {"attributes and text with markup characters",
         answerWith(40, "<Other Note=\"a > b\">" + padding + " &gt; &lt;FlightHistory </Other>"),
         true},
        {"broken off", answerWith(40, {}).chopped(30), false},
        {"another root",
         "<Other>" + answerWith(40, {}).mid(answerWith(40, {}).indexOf("<FlightHistory ")) +
             "</Other>",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reading in one part is the yardstick. It has to hold at least one flight, or two
        // empty readings would count as agreement.
        const StatusAnswer whole = readFlightHistory(c.doc, 1);
        ASSERT_GT(whole.flights.size(), 0);
        for (int parts = 2; parts <= 6; ++parts) {
            // the parts read by one thread each, and taken in turn by fewer threads
            for (int threads : {parts, 2, 1}) {
                SCOPED_TRACE(testing::Message() << parts << " parts, " << threads << " threads");
                const std::optional<StatusAnswer> inParts =
                    readFlightHistoryInParts(c.doc, parts, threads);
                if (parts == 2) {
                    EXPECT_EQ(inParts.has_value(), c.dividesInTwo);
                }
                // An empty optional means the answer was not divided, which is allowed here; there
                // is then nothing to compare.
                if (!inParts) continue;
                EXPECT_EQ(outline(*inParts), outline(whole));
                // The outline covers flags and order, the archives the contents, so the two checks
                // are needed together.
                EXPECT_EQ(archived(*inParts), archived(whole));
            }
            // read on its own, it divides as well
            EXPECT_EQ(archived(readFlightHistory(c.doc, parts)), archived(whole));
        }
    }
}

// The stand-in's answer of a busy airport (300 flights) read in parts, as a large
// answer is read: the same records as one reading.
TEST(ReadFlightHistory, BusyAirportInPartsAsWhole) {
    auto sc = jl::standin::FlightScenario::load(jl::Paths::inBundle("staticdb.sql"));
    ASSERT_TRUE(sc);
    const QDate day(2011, 6, 15);
    // A fixed day and time keep the scenario independent of the clock of the machine.
    const QDateTime now(day, QTime(14, 0), Qt::UTC);
    const QString hub = sc->busiestAirport();
    std::vector<jl::standin::ScenarioFlight> flights;
    // A window runs from midnight of its first day to 23:59 of the seventh, and the next begins
    // seven days after the last, so no departure is collected twice. The limit of eight weeks ends
    // the loop even if the hub has too few flights.
    for (int week = 0; week < 8 && flights.size() < 300; ++week) {
        const QDate from = day.addDays(7 * week);
        auto more = sc->departures(hub, QDateTime(from, QTime(0, 0), Qt::UTC),
                                   QDateTime(from.addDays(6), QTime(23, 59), Qt::UTC), now);
        flights.insert(flights.end(), more.begin(), more.end());
    }
    // Fails here if the weeks gave too few; otherwise resize would fill up with default flights
    // instead of cutting down to 300.
    ASSERT_GE(flights.size(), 300u);
    flights.resize(300);
    const QByteArray doc = sc->recordsAnswer(flights, now);
    // Same yardstick as above, a reading in one part.
    const StatusAnswer whole = readFlightHistory(doc, 1);
    ASSERT_EQ(whole.flights.size(), 300);
    for (int parts : {2, 3, 4}) {
        SCOPED_TRACE(parts);
        // The thread count is left to the function's default here.
        const std::optional<StatusAnswer> inParts = readFlightHistoryInParts(doc, parts);
        // This answer has to divide for two, three and four parts; falling back to a whole reading
        // is not accepted, unlike in the test before.
        ASSERT_TRUE(inParts);
        EXPECT_EQ(outline(*inParts), outline(whole));
        EXPECT_EQ(archived(*inParts), archived(whole));
    }
}

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/answermemo.h"
#include "core/appstate.h"
#include "core/localstore.h"
#include "core/queryformat.h"
#include "flightdata.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/deployment.h"
#include "platform/foundation/device.h"
#include "platform/foundation/notifications.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/runloop.h"
#include "platform/sqlite/statement.h"
#include "services.h"
#include "standin.h"
#include "support/appfixture.h"

using namespace jl;
using jl::standin::FlightDataService;

namespace {

QByteArray flight(const char* number, const char* from, const char* to, const char* dep,
                  const char* arr) {
    return QByteArray("<FlightHistory FlightNumber=\"") + number + "\" StatusCode=\"S\" " +
           "ScheduledGateDepartureDate=\"" + dep + "\" ScheduledGateArrivalDate=\"" + arr +
           "\"><Airline AirlineCode=\"AA\" Name=\"American\"/><Origin AirportCode=\"" + from +
           "\"/><Destination AirportCode=\"" + to + "\"/></FlightHistory>";
}

QByteArray answer(const QByteArray& body) {
    return "<FlightHistoryGetRecordsResponse>" + body + "</FlightHistoryGetRecordsResponse>";
}

// A state with its own user database and an in-process stand-in.
class Dispatch : public jltest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        openStore();
        pinNow(QDateTime(QDate(2011, 6, 15), QTime(12, 0), Qt::UTC));
        standin::installServices(server);
        ASSERT_GT(server.start(0), 0);
        Deployment::shared().useStandinPort(server.port());
        NotificationCenter::defaultCenter().addObserver(
            this, kUpdateJetloreNotification, [this](const Notification&) { ++notifications; });
        url = query::byFlightURL("AA", "100", QDate(2011, 6, 15));
    }
    void TearDown() override {
        NotificationCenter::defaultCenter().removeObserver(this);
        server.stop();
        AppTest::TearDown();
    }
    // What a search screen does: arm, mark "no answer yet", send.
    void ask(const QString& url) {
        state.parsingState = 0;
        state.XMLResult = "NO";
        state.pareseXML(url);
        // The fetch runs off the main thread; its answer is read on the loop.
        ASSERT_TRUE(runMainLoopUntil([&] { return !state.dispatch().isFetching(); }, 10));
    }
    void serve(const QByteArray& body) { FlightDataService::on(server).setFixture(body); }
    int fetches() const { return int(server.requests().size()); }
    qint64 rows() {
        sql::Statement s(store.database(), "select count(*) from history");
        return s.next() ? s.integer(0) : -1;
    }
    std::pair<qint64, double> row() {
        sql::Statement s(store.database(), "select pk, LUD from history");
        return s.next() ? std::make_pair(s.integer(0), s.real(1)) : std::make_pair(qint64(-1), 0.0);
    }

    standin::Server server;
    int notifications = 0;
    QString url;
};

}  // namespace

TEST_F(Dispatch, CacheAgeRulesOnOneRow) {
    serve(answer(flight("100", "JFK", "LAX", "2011-06-15T10:30:00", "2011-06-15T13:45:00")));
    ask(url);
    EXPECT_EQ(fetches(), 1);
    EXPECT_EQ(state.parsingState, 3);
    EXPECT_EQ(state.XMLResult, "YES");
    ASSERT_EQ(rows(), 1);
    const auto [pk, lud] = row();

    Clock::advance(179);
    ask(url);
    EXPECT_EQ(fetches(), 1) << "179 s: from the cache";
    EXPECT_EQ(state.XMLResult, "YES");
    EXPECT_EQ(state.parsingState, 3);
    ASSERT_EQ(state.JetloreObjects->size(), 1);
    EXPECT_EQ(state.JetloreObjects->at(0)->FlightNumber, "100");

    Clock::advance(2);
    ask(url);
    EXPECT_EQ(fetches(), 2) << "181 s: fetched again";
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(row().first, pk) << "updated in place";
    EXPECT_DOUBLE_EQ(row().second, lud + 181);

    // the bypass mark skips a fresh row once
    state.updateWithOutCache = true;
    ask(url);
    EXPECT_EQ(fetches(), 3);
    EXPECT_FALSE(state.updateWithOutCache);
    ask(url);
    EXPECT_EQ(fetches(), 3);

    // a far-future query uses its row at any age, until the purge
    state.isAboveTheeDays = true;
    Clock::advance(4 * 86400);
    ask(url);
    EXPECT_EQ(fetches(), 3);
    EXPECT_EQ(notifications, 6) << "one per query";
}

// A cached row whose archive does not decode (damaged, or written by a hostile
// hand) is neither fatal nor shown as an empty answer: the query fetches again and
// the new answer replaces the row.
TEST_F(Dispatch, UndecodableRowIsFetchedAgain) {
    serve(answer(flight("100", "JFK", "LAX", "2011-06-15T10:30:00", "2011-06-15T13:45:00")));
    ask(url);
    ASSERT_EQ(rows(), 1);
    QByteArray damaged;
    {
        sql::Statement s(store.database(), "select STATUS from history");
        ASSERT_TRUE(s.next());
        damaged = s.blob(0);
    }
    damaged[damaged.size() - 32 + 6] = 0;  // the offset size in the trailer
    {
        sql::Statement s(store.database(), "update history set STATUS=?");
        s.bindBlob(1, damaged);
        ASSERT_EQ(s.step(), SQLITE_DONE);
    }
    store.answerMemo().clear();  // as in a later run: read from the table
    AppDelegateState fresh;
    fresh.store = &store;
    fresh.loadHistoryData();
    EXPECT_TRUE(fresh.JetloreObjects->isEmpty());

    Clock::advance(10);
    ask(url);
    EXPECT_EQ(fetches(), 2);
    ASSERT_EQ(state.JetloreObjects->size(), 1);
    EXPECT_EQ(rows(), 1);
    fresh.loadHistoryData();
    EXPECT_EQ(fresh.JetloreObjects->size(), 1) << "the row was saved again";
}

TEST_F(Dispatch, HistoryTableHoldsNoLogins) {
    serve(answer(flight("100", "JFK", "LAX", "2011-06-15T10:30:00", "2011-06-15T13:45:00")));
    const QString verify = query::verifyURL("AA", "100", QDate(2011, 6, 20));
    state.isAboveTheeDays = true;
    ask(verify);  // the fixture is not a verify answer; the point is what gets keyed
    ask(url);
    state.isAboveTheeDays = false;
    ask(url);
    sql::Statement s(store.database(), "select LASTUPDATED from history");
    int n = 0;
    while (s.next()) {
        ++n;
        EXPECT_FALSE(s.text(0).contains("login")) << s.text(0).toStdString();
        EXPECT_FALSE(s.text(0).contains(query::serviceSetting("login.guid")));
    }
    EXPECT_EQ(n, 1);
    EXPECT_EQ(state.requestedURL, url);
}

TEST_F(Dispatch, PurgeKeepsTheBoundaryRow) {
    const double t = double(Clock::nowSecs());
    for (double lud : {t - 432000.0, t - 432000.5, t - 10.0}) {
        sql::Statement s(store.database(), "insert into history(LASTUPDATED, LUD) values(?, ?)");
        s.bind(1, QString::number(lud)).bind(2, lud);
        ASSERT_TRUE(s.run());
    }
    state.clearOldHistory();
    EXPECT_EQ(rows(), 2);
    sql::Statement s(store.database(), "select count(*) from history where LUD < ?");
    s.bind(1, t - 432000.0);
    ASSERT_TRUE(s.next());
    EXPECT_EQ(s.integer(0), 0);
}

TEST_F(Dispatch, SortsAndCompletes) {
    const QByteArray body =
        flight("1", "JFK", "LAX", "2011-06-15T08:00:00", "2011-06-15T15:00:00") +
        flight("2", "BOS", "JFK", "2011-06-15T09:00:00", "2011-06-15T10:00:00") +
        flight("3", "SFO", "SFO", "2011-06-15T07:00:00", "2011-06-15T16:00:00") +
        "<AggregatedAirport AirportCode=\"JFK\" City=\"New York\" Latitude=\"40.6\" "
        "Longitude=\"-73.8\" StateCode=\"NY\" CountryCode=\"US\"/>"
        "<AggregatedAirport AirportCode=\"SFO\" City=\"San Francisco\" Latitude=\"37.6\"/>" +
        flight("4", "JFK", "BOS", "2011-06-15T06:00:00", "2011-06-15T07:10:00") +
        "<AirlineDetail><Airline Name=\"delta\"/></AirlineDetail>"
        "<AirlineDetail><Airline Name=\"Cathay\"/></AirlineDetail>"
        "<AirlineDetail><Airline Name=\"Alaska\"/></AirlineDetail>";
    auto numbers = [&] {
        QStringList l;
        for (const auto& f : *state.JetloreObjects) l << f->FlightNumber;
        return l.join(',');
    };
    state.StatusQuery = 2;
    state.history->DepartureType = 1;
    state.parseAnswer(answer(body));
    EXPECT_EQ(numbers(), "4,2,1,3") << "arrivals in arrival order";
    state.history->DepartureType = 0;
    state.parseAnswer(answer(body));
    EXPECT_EQ(numbers(), "4,3,1,2");
    state.StatusQuery = 1;
    state.history->DepartureType = 1;
    state.parseAnswer(answer(body));
    EXPECT_EQ(numbers(), "4,3,1,2") << "only an airport's arrivals sort by arrival";

    QStringList airlines;
    for (const auto& a : *state.AirlineDetailObjects) airlines << a->Name;
    EXPECT_EQ(airlines, QStringList({"Alaska", "Cathay", "delta"}));

    auto byNumber = [&](const char* n) {
        for (const auto& f : *state.JetloreObjects)
            if (f->FlightNumber == n) return f;
        return std::shared_ptr<FlightObject>();
    };
    EXPECT_EQ(byNumber("1")->City, "New York");
    EXPECT_EQ(byNumber("1")->StateCode, "NY");
    EXPECT_EQ(byNumber("2")->DCity, "New York");
    EXPECT_EQ(byNumber("2")->DLatitude, "40.6");
    EXPECT_TRUE(byNumber("2")->City.isNull());
    // same airport at both ends: origin fields only
    EXPECT_EQ(byNumber("3")->City, "San Francisco");
    EXPECT_TRUE(byNumber("3")->DCity.isNull());
    // collected after the airports: not completed
    EXPECT_TRUE(byNumber("4")->City.isNull());
}

// The answer's airport for a code is the first of that code, read from the
// dispatch's own answer that the shared state's names hand on.
TEST_F(Dispatch, AnswerAirportIsTheFirstOfItsCode) {
    state.parseAnswer(
        answer(flight("1", "JFK", "LAX", "2011-06-15T08:00:00", "2011-06-15T15:00:00") +
               "<AggregatedAirport AirportCode=\"JFK\" City=\"New York\"/>"
               "<AggregatedAirport AirportCode=\"LAX\" City=\"Los Angeles\"/>"
               "<AggregatedAirport AirportCode=\"JFK\" City=\"Second\"/>"));
    ASSERT_EQ(state.AggregatedAirportObjects.get(), state.query().AggregatedAirportObjects.get());
    const AirportList& airports = *state.query().AggregatedAirportObjects;
    const struct {
        const char* code;
        const char* city;  // none: no airport
    } cases[] = {{"JFK", "New York"}, {"LAX", "Los Angeles"}, {"SFO", nullptr}, {"", nullptr}};
    for (const auto& c : cases) {
        const auto a = answerAirport(airports, c.code);
        if (!c.city) {
            EXPECT_FALSE(a) << c.code;
            continue;
        }
        ASSERT_TRUE(a) << c.code;
        EXPECT_EQ(a->City, c.city);
    }
    AirportList withGaps{nullptr, std::make_shared<AggregatedAirport>()};
    EXPECT_FALSE(answerAirport(withGaps, "")) << "an empty code matches no record without one";
    withGaps.back()->AirportCode = "BOS";
    EXPECT_EQ(answerAirport(withGaps, "BOS"), withGaps.back());
}

TEST_F(Dispatch, ListsKeepTheirIdentity) {
    serve(answer(flight("100", "JFK", "LAX", "2011-06-15T10:30:00", "2011-06-15T13:45:00")));
    ask(url);
    auto held = state.JetloreObjects;
    serve(answer(flight("100", "JFK", "LAX", "2011-06-15T10:30:00", "2011-06-15T13:45:00") +
                 flight("101", "JFK", "LAX", "2011-06-15T11:30:00", "2011-06-15T14:45:00")));
    Clock::advance(200);
    ask(url);
    EXPECT_EQ(held.get(), state.JetloreObjects.get());
    EXPECT_EQ(held->size(), 2);
}

TEST_F(Dispatch, FailuresEndTheQueryOnce) {
    // a call while a query is not armed only records its URL
    state.parsingState = 3;
    state.pareseXML("http://127.0.0.1/other");
    EXPECT_EQ(state.requestedURL, "http://127.0.0.1/other");
    EXPECT_EQ(fetches(), 0);
    EXPECT_EQ(notifications, 0);

    // an answer without flights: nothing saved, the previous answer gone
    serve(answer(flight("100", "JFK", "LAX", "2011-06-15T10:30:00", "2011-06-15T13:45:00")));
    ask(url);
    ASSERT_EQ(rows(), 1);
    serve(answer(""));
    ask(query::byFlightURL("AA", "999", QDate(2011, 6, 15)));
    EXPECT_EQ(state.XMLResult, "YES");
    EXPECT_TRUE(state.JetloreObjects->isEmpty());
    EXPECT_EQ(rows(), 1);

    // an answer that broke off after some flights: no answer, as a failed transfer;
    // nothing of it shown or cached
    FlightDataService::on(server).setMode(FlightDataService::Mode::Truncated);
    FlightDataService::on(server).setTruncateAt(0.6);
    const QString busy = query::byAirportURL(
        FlightDataService::on(server).scenario()->busiestAirport(), QDate(2011, 6, 15), 4, false);
    ask(busy);
    EXPECT_EQ(state.parsingState, 3);
    EXPECT_EQ(state.XMLResult, "NO");
    EXPECT_TRUE(state.JetloreObjects->isEmpty());
    EXPECT_EQ(rows(), 1);

    // HTTP 500 and a refused connection: no answer
    FlightDataService::on(server).setMode(FlightDataService::Mode::Http500);
    notifications = 0;
    ask(url + "&x=1");
    EXPECT_EQ(state.XMLResult, "NO");
    EXPECT_EQ(state.parsingState, 3);
    server.stop();
    ask(url + "&x=2");
    EXPECT_EQ(state.XMLResult, "NO");
    EXPECT_EQ(state.parsingState, 3);
    EXPECT_FALSE(state.networkActivityIndicatorVisible);
    EXPECT_EQ(notifications, 2);
}

TEST_F(Dispatch, TabletAnnouncesACacheHitLater) {
    serve(answer(flight("100", "JFK", "LAX", "2011-06-15T10:30:00", "2011-06-15T13:45:00")));
    ask(url);
    DeviceProfile::current().family = DeviceFamily::Tablet;
    notifications = 0;
    ask(url);
    EXPECT_EQ(state.parsingState, 3);
    EXPECT_EQ(notifications, 0);
    EXPECT_TRUE(runMainLoopUntil([&] { return notifications == 1; }, 5));
}

TEST_F(Dispatch, StartUpRestoresTheNewestSave) {
    AppDelegateState fresh;
    fresh.store = &store;
    fresh.loadHistoryData();
    EXPECT_TRUE(fresh.history && fresh.history->DepartureCode.isNull());
    EXPECT_TRUE(fresh.JetloreObjects->isEmpty());

    serve(answer(flight("100", "JFK", "LAX", "2011-06-15T10:30:00", "2011-06-15T13:45:00")));
    state.StatusQuery = 2;
    state.history->DepartureCode = "JFK";
    state.history->QueryTimePeriod = 4;
    ask(url);
    fresh.loadHistoryData();
    EXPECT_EQ(fresh.StatusQuery, 2);
    EXPECT_EQ(fresh.history->DepartureCode, "JFK");
    EXPECT_EQ(fresh.history->QueryTimePeriod, 4);
    ASSERT_EQ(fresh.JetloreObjects->size(), 1);
}

// The sort reads each flight's scheduled departure without deriving its texts: the
// sorted flights have their dates and tracking id (which lists read as they stand),
// the rest is derived when first asked for, and keeps the time the sort read.
TEST_F(Dispatch, SortReadsScheduledTimesAndLeavesTheRestUnderived) {
    using F = FlightObject;
    // The departure fields in the order the derivation reads them; each flight has
    // its time in one of them, and a later one holds a time that would sort it last.
    const std::pair<QString F::*, const char*> cases[] = {
        {&F::DepartureDate, "2011-06-15 09:00:00"},
        {&F::EstimatedGateDepartureDate, "2011-06-15 08:00:00"},
        {&F::PublishedDepartureDate, "2011-06-15 07:00:00"},
        {&F::ScheduledGateDepartureDate, "2011-06-15 06:00:00"},
    };
    QString F::*const order[] = {&F::ScheduledGateDepartureDate, &F::PublishedDepartureDate,
                                 &F::EstimatedGateDepartureDate, &F::DepartureDate};
    FlightList flights;
    int number = 0;
    for (const auto& [field, time] : cases) {
        auto f = std::make_shared<F>();
        f->FlightNumber = QString::number(++number);
        f->AirlineCode = "AA";
        f->AirportCode = "JFK";
        f->DAirportCode = "LAX";
        f->ScheduledGateArrivalDate = "2011-06-15 23:00:00";
        bool later = false;
        for (QString F::*o : order) {
            if (later) (*f).*o = "2011-06-15 22:00:00";
            later = later || o == field;
        }
        (*f).*field = time;
        flights << f;
    }
    const qint64 derivedBefore = F::derivationCount();
    state.StatusQuery = 1;
    state.sortFlights(flights);
    QStringList numbers;
    for (const auto& f : flights) numbers << f->FlightNumber;
    EXPECT_EQ(numbers.join(','), "4,3,2,1");
    EXPECT_EQ(F::derivationCount(), derivedBefore) << "the sort derived texts";
    for (const auto& f : flights) {
        SCOPED_TRACE(f->FlightNumber.toStdString());
        EXPECT_FALSE(f->updatedData());
        EXPECT_TRUE(f->depDate().isValid());
        EXPECT_TRUE(f->arrDate().isValid());
        EXPECT_TRUE(f->trackingId().startsWith("AA," + f->FlightNumber + ",2011-06-15T"));
        f->updateData();
        EXPECT_EQ(f->getDepatureDate1(), cases[f->FlightNumber.toInt() - 1].second);
    }
}

// The whole road against the live stand-in: a busy airport's departures come back
// sorted, with every flight's airports completed from the answer's airport records.
TEST_F(Dispatch, EndToEndBusyAirport) {
    const QString hub = FlightDataService::on(server).scenario()->busiestAirport();
    state.StatusQuery = 2;
    state.history->DepartureCode = hub;
    state.history->DepartureDate = QDateTime(QDate(2011, 6, 15), QTime(0, 0));
    state.history->QueryTimePeriod = 5;
    state.history->DepartureType = 0;
    bool above = true;
    ask(query::urlForQuery(*state.history, state.StatusQuery, QDate(2011, 6, 15), &above));
    EXPECT_FALSE(above);
    EXPECT_EQ(state.XMLResult, "YES");
    ASSERT_GE(state.JetloreObjects->size(), 5);
    EXPECT_FALSE(state.AggregatedAirportObjects->isEmpty());
    EXPECT_FALSE(state.AirlineDetailObjects->isEmpty());
    QString previous;
    for (const auto& f : *state.JetloreObjects) {
        EXPECT_EQ(f->AirportCode, hub);
        EXPECT_FALSE(f->Latitude.isEmpty());
        EXPECT_FALSE(f->DLatitude.isEmpty()) << f->DAirportCode.toStdString();
        EXPECT_FALSE(f->City.isEmpty());
        f->updateData();
        const QString dep = f->getDepatureDate1();
        EXPECT_TRUE(dep >= previous) << dep.toStdString() << " after " << previous.toStdString();
        EXPECT_TRUE(dep.startsWith("2011-06-15 1"));
        previous = dep;
    }
    for (int i = 1; i < state.AirlineDetailObjects->size(); ++i)
        EXPECT_LE(QString::compare(state.AirlineDetailObjects->at(i - 1)->Name,
                                   state.AirlineDetailObjects->at(i)->Name, Qt::CaseInsensitive),
                  0);
    EXPECT_EQ(rows(), 1);
}

// A far-future query is answered from its row at any age, until the purge that
// follows another save removes the row five days after it was saved.
TEST_F(Dispatch, FarFutureRowLivesUntilThePurge) {
    const QString farFuture = query::verifyURL("AA", "100", QDate(2011, 6, 20));
    serve(
        "<EMSFlightMonitorVerifyResponse><VerificationResult FlightNumber=\"100\" "
        "DepartureDate=\"2011-06-20T08:15:00\" ArrivalDate=\"2011-06-20T11:40:00\">"
        "<Airline AirlineCode=\"AA\"/><DepartureAirport AirportCode=\"JFK\"/>"
        "<ArrivalAirport AirportCode=\"LAX\"/></VerificationResult>"
        "</EMSFlightMonitorVerifyResponse>");
    state.isAboveTheeDays = true;
    ask(farFuture);
    ASSERT_EQ(fetches(), 1);
    ASSERT_EQ(rows(), 1);
    Clock::advance(432000);  // exactly five days: still answered from its row
    ask(farFuture);
    EXPECT_EQ(fetches(), 1);
    EXPECT_EQ(rows(), 1);
    ASSERT_EQ(state.JetloreObjects->size(), 1);

    Clock::advance(1);  // one second more: the next save purges it
    serve(answer(flight("100", "JFK", "LAX", "2011-06-15T10:30:00", "2011-06-15T13:45:00")));
    state.isAboveTheeDays = false;
    ask(url);
    EXPECT_EQ(fetches(), 2);
    sql::Statement s(store.database(), "select count(*) from history where LASTUPDATED=?");
    s.bind(1, query::cacheKey(farFuture));
    ASSERT_TRUE(s.next());
    EXPECT_EQ(s.integer(0), 0) << "the far-future row is gone";
    EXPECT_EQ(rows(), 1);
    state.isAboveTheeDays = true;
    ask(farFuture);
    EXPECT_EQ(fetches(), 3) << "asked again";
}

// Answers read in this run come from memory, as copies, under the same rules as
// the history table's rows.
TEST_F(Dispatch, AnswerReadAgainComesFromMemoryAsCopies) {
    serve(answer(flight("100", "JFK", "LAX", "2011-06-15T10:30:00", "2011-06-15T13:45:00")));
    ask(url);
    ASSERT_EQ(fetches(), 1);
    EXPECT_EQ(store.answerMemo().size(), 1) << "the saved answer is remembered";

    // A screen changes what it was handed; the next hit must not show it.
    auto first = state.JetloreObjects->at(0);
    first->FlightNumber = "changed";
    first->notes = "mine";
    Clock::advance(60);
    ask(url);
    EXPECT_EQ(fetches(), 1);
    ASSERT_EQ(state.JetloreObjects->size(), 1);
    const auto second = state.JetloreObjects->at(0);
    EXPECT_NE(second.get(), first.get());
    EXPECT_EQ(second->FlightNumber, "100");
    EXPECT_TRUE(second->notes.isNull());
    EXPECT_EQ(second->trackingId(), "AA,100,2011-06-15T10:30,JFK,LAX,2011-06-15T13:45");
    second->updateData();
    EXPECT_EQ(second->getDepatureDate1(), "2011-06-15 10:30:00");

    // Every hit from memory hands out records of its own.
    second->FlightNumber = "changed again";
    Clock::advance(60);
    ask(url);
    EXPECT_EQ(fetches(), 1);
    ASSERT_EQ(state.JetloreObjects->size(), 1);
    EXPECT_NE(state.JetloreObjects->at(0).get(), second.get());
    EXPECT_EQ(state.JetloreObjects->at(0)->FlightNumber, "100");
}

TEST_F(Dispatch, MemoryFollowsTheHistoryRow) {
    serve(answer(flight("100", "JFK", "LAX", "2011-06-15T10:30:00", "2011-06-15T13:45:00")));
    ask(url);
    // Past 180 s the row is stale, memory or not: fetched again, and the new
    // answer is what the next hit shows.
    Clock::advance(181);
    serve(answer(flight("200", "JFK", "LAX", "2011-06-15T11:30:00", "2011-06-15T14:45:00")));
    ask(url);
    EXPECT_EQ(fetches(), 2);
    Clock::advance(10);
    ask(url);
    EXPECT_EQ(fetches(), 2);
    ASSERT_EQ(state.JetloreObjects->size(), 1);
    EXPECT_EQ(state.JetloreObjects->at(0)->FlightNumber, "200");

    // A row written anew (another time stamp) is read from the table, not memory.
    {
        sql::Statement s(store.database(),
                         "update history set STATUS=(select STATUS from history), LUD=LUD+1");
        ASSERT_TRUE(s.run());
    }
    store.answerMemo().clear();
    ask(url);  // decoded from the table, then remembered
    EXPECT_EQ(store.answerMemo().size(), 1);
    {
        sql::Statement s(store.database(), "select LASTUPDATED, pk, LUD from history");
        ASSERT_TRUE(s.next());
        // what the memory holds for the row now
        auto held = store.answerMemo().recall({s.text(0), s.integer(1), s.real(2)});
        ASSERT_TRUE(held);
        EXPECT_EQ(held->flights.at(0)->FlightNumber, "200");
        EXPECT_FALSE(store.answerMemo().recall({s.text(0), s.integer(1), s.real(2) + 1}))
            << "another time stamp is another answer";
    }

    // A hit from memory purges old rows as a hit from the table does.
    {
        sql::Statement s(store.database(),
                         "insert into history(LASTUPDATED, LUD) values('old', ?)");
        s.bind(1, double(Clock::nowSecs()) - 432001.0);
        ASSERT_TRUE(s.run());
    }
    ask(url);
    EXPECT_EQ(fetches(), 2);
    EXPECT_EQ(rows(), 1);

    // The bypass mark skips memory too.
    state.updateWithOutCache = true;
    ask(url);
    EXPECT_EQ(fetches(), 3);
}

TEST_F(Dispatch, MemoryIsForgottenWhenTheDatabaseCloses) {
    serve(answer(flight("100", "JFK", "LAX", "2011-06-15T10:30:00", "2011-06-15T13:45:00")));
    ask(url);
    ASSERT_EQ(store.answerMemo().size(), 1);
    store.close();
    EXPECT_EQ(store.answerMemo().size(), 0);
    store.initializeDatabase();
    ask(url);
    EXPECT_EQ(fetches(), 1) << "still fresh in the table";
    EXPECT_EQ(store.answerMemo().size(), 1);
}

// Copies carry every archived value (the archives are the same bytes) and share
// no record, nested lists included.
TEST_F(Dispatch, MemoryCopiesAreWholeAndApart) {
    FlightDataService::on(server).setMode(FlightDataService::Mode::Live);
    const QString hub = FlightDataService::on(server).scenario()->busiestAirport();
    state.StatusQuery = 2;
    ask(query::byAirportURL(hub, QDate(2011, 6, 15), 5, false));
    ASSERT_GE(state.JetloreObjects->size(), 5);

    auto archive = [](const auto& list) {
        std::vector<ArchiveValue> items;
        for (const auto& r : list) items.push_back(ArchiveValue::object(r));
        return KeyedArchiver::archivedData(ArchiveValue::array(items));
    };
    const auto flights = AnswerMemo::copies(*state.JetloreObjects);
    const auto airports = AnswerMemo::copies(*state.AggregatedAirportObjects);
    const auto airlines = AnswerMemo::copies(*state.AirlineDetailObjects);
    EXPECT_EQ(archive(flights), archive(*state.JetloreObjects));
    EXPECT_EQ(archive(airports), archive(*state.AggregatedAirportObjects));
    EXPECT_EQ(archive(airlines), archive(*state.AirlineDetailObjects));

    bool codeshares = false, days = false, points = false;
    for (qsizetype i = 0; i < flights.size(); ++i) {
        EXPECT_NE(flights[i].get(), state.JetloreObjects->at(i).get());
        EXPECT_EQ(flights[i]->getDelayTime(), state.JetloreObjects->at(i)->getDelayTime());
        const auto& mine = flights[i]->FlightHistoryCodeshare;
        if (mine && !mine->isEmpty()) {
            codeshares = true;
            EXPECT_NE(mine->first().get(),
                      state.JetloreObjects->at(i)->FlightHistoryCodeshare->first().get());
        }
    }
    for (qsizetype i = 0; i < airports.size(); ++i) {
        const auto& mine = airports[i]->WeatherDayForecast;
        if (mine && !mine->isEmpty()) {
            days = true;
            EXPECT_NE(mine->first().get(),
                      state.AggregatedAirportObjects->at(i)->WeatherDayForecast->first().get());
        }
    }
    for (qsizetype i = 0; i < airlines.size(); ++i) {
        const auto& contacts = airlines[i]->AirlineContactObj;
        if (!contacts || contacts->isEmpty()) continue;
        const auto& theirs = *state.AirlineDetailObjects->at(i)->AirlineContactObj;
        EXPECT_NE(contacts->first().get(), theirs.first().get());
        const auto& pts = contacts->first()->AirlineContactPtObj;
        if (pts && !pts->isEmpty()) {
            points = true;
            EXPECT_NE(pts->first().get(), theirs.first()->AirlineContactPtObj->first().get());
        }
    }
    EXPECT_TRUE(codeshares && days && points) << "the answer exercises every nested list";
}

TEST_F(Dispatch, MemoryKeepsTheNewestAnswers) {
    AnswerMemo memo;
    FlightList one{std::make_shared<FlightObject>()};
    for (int i = 0; i < AnswerMemo::kCapacity + 2; ++i)
        memo.remember({QString::number(i), i, double(i)}, one, {}, {});
    EXPECT_EQ(memo.size(), AnswerMemo::kCapacity);
    EXPECT_FALSE(memo.recall({"0", 0, 0.0}));
    EXPECT_FALSE(memo.recall({"1", 1, 1.0}));
    EXPECT_TRUE(memo.recall({"2", 2, 2.0}));
    // a key remembered again replaces its answer
    memo.remember({"2", 2, 5.0}, one, {}, {});
    EXPECT_EQ(memo.size(), AnswerMemo::kCapacity);
    EXPECT_FALSE(memo.recall({"2", 2, 2.0}));
    EXPECT_TRUE(memo.recall({"2", 2, 5.0}));
}

// Each answer completes only its own flights, however the airports and flights
// are interleaved.
TEST_F(Dispatch, CompletionStaysWithinOneAnswer) {
    state.parseAnswer(
        answer(flight("1", "JFK", "LAX", "2011-06-15T08:00:00", "2011-06-15T15:00:00") +
               "<AggregatedAirport AirportCode=\"LAX\" City=\"Los Angeles\"/>"));
    const auto earlier = state.JetloreObjects->at(0);
    EXPECT_EQ(earlier->DCity, "Los Angeles");
    state.parseAnswer(
        answer("<AggregatedAirport AirportCode=\"BOS\" City=\"Boston\"/>" +
               flight("2", "BOS", "JFK", "2011-06-15T09:00:00", "2011-06-15T10:00:00") +
               "<AggregatedAirport AirportCode=\"JFK\" City=\"New York\"/>" +
               flight("3", "JFK", "BOS", "2011-06-15T11:00:00", "2011-06-15T12:00:00") +
               "<AggregatedAirport AirportCode=\"BOS\" City=\"Boston Logan\"/>"));
    EXPECT_TRUE(earlier->City.isNull()) << "an earlier answer's flight is not touched";
    ASSERT_EQ(state.JetloreObjects->size(), 2);
    const auto two = state.JetloreObjects->at(0), three = state.JetloreObjects->at(1);
    EXPECT_EQ(two->City, "Boston Logan") << "the later record of an airport wins";
    EXPECT_EQ(two->DCity, "New York");
    EXPECT_TRUE(three->City.isNull()) << "JFK's record came before flight 3";
    EXPECT_EQ(three->DCity, "Boston Logan");
}

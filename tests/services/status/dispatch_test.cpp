#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <type_traits>

#include "core/appstate.h"
#include "core/localstore.h"
#include "core/queryformat.h"
#include "flightdata.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/deployment.h"
#include "platform/foundation/device.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/runloop.h"
#include "platform/sqlite/statement.h"
#include "services.h"
#include "services/status/answermemo.h"
#include "services/status/historycache.h"
#include "services/status/statusservice.h"
#include "standin.h"
#include "support/appfixture.h"
#include "support/outsidenumbers.h"
#include "support/standins.h"
#include "support/testsupport.h"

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

// A status service on a state with its own user database and an in-process
// stand-in.
class Dispatch : public jltest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        openStore();
        pinNow(QDateTime(QDate(2011, 6, 15), QTime(12, 0), Qt::UTC));
        ASSERT_NO_FATAL_FAILURE(jltest::startStandins(server));
        url = query::byFlightURL("AA", "100", QDate(2011, 6, 15));
    }
    void TearDown() override {
        server.stop();
        AppTest::TearDown();
    }
    // What a search screen does: send the query of the form's kind and record,
    // then wait for the reply (the fetch runs off the main thread; its answer is
    // read on the loop).
    void ask(const QString& url, bool aboveThreeDays = false) {
        ASSERT_TRUE(client.send({url, aboveThreeDays, state.StatusQuery, state.history}));
        ASSERT_TRUE(runMainLoopUntil([&] { return !client.isWaiting(); }, 10));
    }
    // The form's query kind and record (as a search screen sends them).
    StatusRequest formQuery() const {
        StatusRequest r;
        r.kind = state.StatusQuery;
        r.history = state.history;
        return r;
    }
    // The last answer.
    const StatusReply& got() const { return status.answer(); }
    FlightList& flights() const { return *status.answer().JetloreObjects; }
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
    StatusService status{state};
    int replies = 0;
    StatusQueryClient client{status, [this](const StatusReply&) { ++replies; }};
    QString url;
};

}  // namespace

TEST_F(Dispatch, CacheAgeRulesOnOneRow) {
    serve(answer(flight("100", "JFK", "LAX", "2011-06-15T10:30:00", "2011-06-15T13:45:00")));
    ask(url);
    EXPECT_EQ(fetches(), 1);
    EXPECT_NE(got().outcome, QueryOutcome::NoAnswer);
    ASSERT_EQ(rows(), 1);
    const auto [pk, lud] = row();

    Clock::advance(179);
    ask(url);
    EXPECT_EQ(fetches(), 1) << "179 s: from the cache";
    EXPECT_NE(got().outcome, QueryOutcome::NoAnswer);
    ASSERT_EQ(flights().size(), 1);
    EXPECT_EQ(flights().at(0)->FlightNumber, "100");

    Clock::advance(2);
    ask(url);
    EXPECT_EQ(fetches(), 2) << "181 s: fetched again";
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(row().first, pk) << "updated in place";
    EXPECT_DOUBLE_EQ(row().second, lud + 181);

    // the bypass mark skips a fresh row once
    status.bypassCacheOnce();
    ask(url);
    EXPECT_EQ(fetches(), 3);
    EXPECT_FALSE(status.bypassesCache());
    ask(url);
    EXPECT_EQ(fetches(), 3);

    // a far-future query uses its row at any age, until the purge
    Clock::advance(4 * 86400);
    ask(url, true);
    EXPECT_EQ(fetches(), 3);
    EXPECT_EQ(replies, 6) << "one per query";
}

// A row's saved time, read from the user database, that no date holds reads as a
// missing one: a row saved at no known time is not fresh, and the query is
// fetched again.
TEST_F(Dispatch, ASavedTimeNoDateHoldsIsNoFreshRow) {
    serve(answer(flight("100", "JFK", "LAX", "2011-06-15T10:30:00", "2011-06-15T13:45:00")));
    ask(url);
    ASSERT_EQ(rows(), 1);
    const double now = double(Clock::nowSecs());
    for (const jltest::OutsideNumber& n : jltest::kOutsideNumbers) {
        SCOPED_TRACE(n.text);
        {
            sql::Statement s(store.database(), "update history set LUD=?");
            s.bind(1, n.value);
            ASSERT_EQ(s.step(), SQLITE_DONE);
        }
        const int before = fetches();
        ask(url);
        const bool fresh = n.msecsFit && now - n.value < HistoryCache::kFreshSeconds;
        EXPECT_EQ(fetches(), before + (fresh ? 0 : 1));
        ASSERT_EQ(flights().size(), 1);
        EXPECT_EQ(flights().at(0)->FlightNumber, "100");
    }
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
    status.memo().clear();  // as in a later run: read from the table
    AppDelegateState laterState;
    laterState.store = &store;
    StatusService later{laterState};
    later.restoreNewest();
    EXPECT_TRUE(later.answer().JetloreObjects->isEmpty());

    Clock::advance(10);
    ask(url);
    EXPECT_EQ(fetches(), 2);
    ASSERT_EQ(flights().size(), 1);
    EXPECT_EQ(rows(), 1);
    later.restoreNewest();
    EXPECT_EQ(later.answer().JetloreObjects->size(), 1) << "the row was saved again";
}

TEST_F(Dispatch, HistoryTableHoldsNoLogins) {
    serve(answer(flight("100", "JFK", "LAX", "2011-06-15T10:30:00", "2011-06-15T13:45:00")));
    const QString verify = query::verifyURL("AA", "100", QDate(2011, 6, 20));
    ask(verify, true);  // the fixture is not a verify answer; the point is what gets keyed
    ask(url, true);
    ask(url);
    sql::Statement s(store.database(), "select LASTUPDATED from history");
    int n = 0;
    while (s.next()) {
        ++n;
        EXPECT_FALSE(s.text(0).contains("login")) << s.text(0).toStdString();
        EXPECT_FALSE(s.text(0).contains(query::serviceSetting("login.guid")));
    }
    EXPECT_EQ(n, 1);
    EXPECT_EQ(got().request.url, url) << "the reply keeps its query, logins and all";
}

TEST_F(Dispatch, PurgeKeepsTheBoundaryRow) {
    const double t = double(Clock::nowSecs());
    for (double lud : {t - 432000.0, t - 432000.5, t - 10.0}) {
        sql::Statement s(store.database(), "insert into history(LASTUPDATED, LUD) values(?, ?)");
        s.bind(1, QString::number(lud)).bind(2, lud);
        ASSERT_TRUE(s.run());
    }
    status.purge();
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
        for (const auto& f : flights()) l << f->FlightNumber;
        return l.join(',');
    };
    state.StatusQuery = 2;
    state.history->DepartureType = 1;
    status.runOnAnswer(answer(body), formQuery());
    EXPECT_EQ(numbers(), "4,2,1,3") << "arrivals in arrival order";
    state.history->DepartureType = 0;
    status.runOnAnswer(answer(body), formQuery());
    EXPECT_EQ(numbers(), "4,3,1,2");
    state.StatusQuery = 1;
    state.history->DepartureType = 1;
    status.runOnAnswer(answer(body), formQuery());
    EXPECT_EQ(numbers(), "4,3,1,2") << "only an airport's arrivals sort by arrival";

    QStringList airlines;
    for (const auto& a : *got().AirlineDetailObjects) airlines << a->Name;
    EXPECT_EQ(airlines, QStringList({"Alaska", "Cathay", "delta"}));

    auto byNumber = [&](const char* n) {
        for (const auto& f : flights())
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

// The answer's airport for a code is the first of that code.
TEST_F(Dispatch, AnswerAirportIsTheFirstOfItsCode) {
    status.runOnAnswer(
        answer(flight("1", "JFK", "LAX", "2011-06-15T08:00:00", "2011-06-15T15:00:00") +
               "<AggregatedAirport AirportCode=\"JFK\" City=\"New York\"/>"
               "<AggregatedAirport AirportCode=\"LAX\" City=\"Los Angeles\"/>"
               "<AggregatedAirport AirportCode=\"JFK\" City=\"Second\"/>"));
    const AirportList& airports = *got().AggregatedAirportObjects;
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
    const auto bos = std::make_shared<AggregatedAirport>();
    AirportList withGaps{nullptr, bos};
    EXPECT_FALSE(answerAirport(withGaps, "")) << "an empty code matches no record without one";
    bos->AirportCode = "BOS";
    EXPECT_EQ(answerAirport(withGaps, "BOS"), bos);
}

// A reply a screen keeps is its answer: the next query's answer does not change it.
TEST_F(Dispatch, AKeptReplyKeepsItsAnswer) {
    serve(answer(flight("100", "JFK", "LAX", "2011-06-15T10:30:00", "2011-06-15T13:45:00")));
    ask(url);
    const StatusReply held = got();
    serve(answer(flight("100", "JFK", "LAX", "2011-06-15T10:30:00", "2011-06-15T13:45:00") +
                 flight("101", "JFK", "LAX", "2011-06-15T11:30:00", "2011-06-15T14:45:00")));
    Clock::advance(200);
    ask(url);
    EXPECT_EQ(flights().size(), 2);
    EXPECT_EQ(held.JetloreObjects->size(), 1);
    EXPECT_EQ(held.outcome, QueryOutcome::OneFlight);
}

TEST_F(Dispatch, FailuresEndTheQueryOnce) {
    // one query at a time: another screen's send while one runs does nothing, and
    // only the screen that asked hears the answer, once
    serve(answer(flight("100", "JFK", "LAX", "2011-06-15T10:30:00", "2011-06-15T13:45:00")));
    int others = 0;
    StatusQueryClient other{status, [&](const StatusReply&) { ++others; }};
    ASSERT_TRUE(client.send({url, false, 0, state.history}));
    EXPECT_FALSE(other.canSend());
    EXPECT_FALSE(other.send({"http://127.0.0.1/other", false, 0, state.history}));
    ASSERT_TRUE(runMainLoopUntil([&] { return !client.isWaiting(); }, 10));
    runMainLoopFor(0.05);
    EXPECT_EQ(fetches(), 1);
    EXPECT_EQ(replies, 1);
    EXPECT_EQ(others, 0);
    EXPECT_EQ(got().request.url, url);
    server.requests().clear();
    {
        sql::Statement s(store.database(), "delete from history");
        ASSERT_TRUE(s.run());
    }
    status.memo().clear();

    // an answer without flights: nothing saved, the previous answer gone
    serve(answer(flight("100", "JFK", "LAX", "2011-06-15T10:30:00", "2011-06-15T13:45:00")));
    ask(url);
    ASSERT_EQ(rows(), 1);
    serve(answer(""));
    ask(query::byFlightURL("AA", "999", QDate(2011, 6, 15)));
    EXPECT_NE(got().outcome, QueryOutcome::NoAnswer);
    EXPECT_TRUE(flights().isEmpty());
    EXPECT_EQ(rows(), 1);

    // an answer that broke off after some flights: no answer, as a failed transfer;
    // nothing of it shown or cached
    FlightDataService::on(server).setMode(FlightDataService::Mode::Truncated);
    FlightDataService::on(server).setTruncateAt(0.6);
    const QString busy = query::byAirportURL(
        FlightDataService::on(server).scenario()->busiestAirport(), QDate(2011, 6, 15), 4, false);
    ask(busy);
    EXPECT_EQ(got().outcome, QueryOutcome::NoAnswer);
    EXPECT_TRUE(flights().isEmpty());
    EXPECT_EQ(rows(), 1);

    // HTTP 500 and a refused connection: no answer
    FlightDataService::on(server).setMode(FlightDataService::Mode::Http500);
    replies = 0;
    ask(url + "&x=1");
    EXPECT_EQ(got().outcome, QueryOutcome::NoAnswer);
    server.stop();
    ask(url + "&x=2");
    EXPECT_EQ(got().outcome, QueryOutcome::NoAnswer);
    EXPECT_FALSE(state.networkActivityIndicatorVisible);
    EXPECT_FALSE(got().error.isEmpty()) << "a failure says why";
    EXPECT_EQ(replies, 2);
}

TEST_F(Dispatch, TabletAnnouncesACacheHitLater) {
    serve(answer(flight("100", "JFK", "LAX", "2011-06-15T10:30:00", "2011-06-15T13:45:00")));
    ask(url);
    DeviceProfile::current().family = DeviceFamily::Tablet;
    replies = 0;
    ASSERT_TRUE(client.send({url, false, 0, state.history}));
    runMainLoopFor(0.05);
    EXPECT_EQ(replies, 0) << "a tablet hears its cache hit 0.1 s later";
    EXPECT_TRUE(runMainLoopUntil([&] { return replies == 1; }, 5));
    EXPECT_EQ(fetches(), 1);
}

TEST_F(Dispatch, StartUpRestoresTheNewestSave) {
    AppDelegateState fresh;
    fresh.store = &store;
    StatusService started{fresh};
    started.restoreNewest();
    EXPECT_TRUE(fresh.history && fresh.history->DepartureCode.isNull());
    EXPECT_TRUE(started.answer().JetloreObjects->isEmpty());

    serve(answer(flight("100", "JFK", "LAX", "2011-06-15T10:30:00", "2011-06-15T13:45:00")));
    state.StatusQuery = 2;
    state.history->DepartureCode = "JFK";
    state.history->QueryTimePeriod = 4;
    ask(url);
    started.restoreNewest();
    EXPECT_EQ(fresh.StatusQuery, 2);
    EXPECT_EQ(fresh.history->DepartureCode, "JFK");
    EXPECT_EQ(fresh.history->QueryTimePeriod, 4);
    ASSERT_EQ(started.answer().JetloreObjects->size(), 1);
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
    StatusRequest byRoute;
    byRoute.kind = 1;
    StatusService::sortFlights(flights, byRoute);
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
    EXPECT_NE(got().outcome, QueryOutcome::NoAnswer);
    ASSERT_GE(flights().size(), 5);
    EXPECT_FALSE(got().AggregatedAirportObjects->isEmpty());
    EXPECT_FALSE(got().AirlineDetailObjects->isEmpty());
    QString previous;
    for (const auto& f : flights()) {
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
    for (int i = 1; i < got().AirlineDetailObjects->size(); ++i)
        EXPECT_LE(QString::compare(got().AirlineDetailObjects->at(i - 1)->Name,
                                   got().AirlineDetailObjects->at(i)->Name, Qt::CaseInsensitive),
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
    ask(farFuture, true);
    ASSERT_EQ(fetches(), 1);
    ASSERT_EQ(rows(), 1);
    Clock::advance(432000);  // exactly five days: still answered from its row
    ask(farFuture, true);
    EXPECT_EQ(fetches(), 1);
    EXPECT_EQ(rows(), 1);
    ASSERT_EQ(flights().size(), 1);

    Clock::advance(1);  // one second more: the next save purges it
    serve(answer(flight("100", "JFK", "LAX", "2011-06-15T10:30:00", "2011-06-15T13:45:00")));
    ask(url);
    EXPECT_EQ(fetches(), 2);
    sql::Statement s(store.database(), "select count(*) from history where LASTUPDATED=?");
    s.bind(1, query::cacheKey(farFuture));
    ASSERT_TRUE(s.next());
    EXPECT_EQ(s.integer(0), 0) << "the far-future row is gone";
    EXPECT_EQ(rows(), 1);
    ask(farFuture, true);
    EXPECT_EQ(fetches(), 3) << "asked again";
}

// Answers read in this run come from memory, as copies, under the same rules as
// the history table's rows.
TEST_F(Dispatch, AnswerReadAgainComesFromMemoryAsCopies) {
    serve(answer(flight("100", "JFK", "LAX", "2011-06-15T10:30:00", "2011-06-15T13:45:00")));
    ask(url);
    ASSERT_EQ(fetches(), 1);
    EXPECT_EQ(status.memo().size(), 1) << "the saved answer is remembered";

    // A screen changes what it was handed; the next hit must not show it.
    auto first = flights().at(0);
    first->FlightNumber = "changed";
    first->notes = "mine";
    Clock::advance(60);
    ask(url);
    EXPECT_EQ(fetches(), 1);
    ASSERT_EQ(flights().size(), 1);
    const auto second = flights().at(0);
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
    ASSERT_EQ(flights().size(), 1);
    EXPECT_NE(flights().at(0).get(), second.get());
    EXPECT_EQ(flights().at(0)->FlightNumber, "100");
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
    ASSERT_EQ(flights().size(), 1);
    EXPECT_EQ(flights().at(0)->FlightNumber, "200");

    // A row written anew (another time stamp) is read from the table, not memory.
    {
        sql::Statement s(store.database(),
                         "update history set STATUS=(select STATUS from history), LUD=LUD+1");
        ASSERT_TRUE(s.run());
    }
    status.memo().clear();
    ask(url);  // decoded from the table, then remembered
    EXPECT_EQ(status.memo().size(), 1);
    {
        sql::Statement s(store.database(), "select LASTUPDATED, pk, LUD from history");
        ASSERT_TRUE(s.next());
        // what the memory holds for the row now
        auto held = status.memo().recall({s.text(0), s.integer(1), s.real(2)});
        ASSERT_TRUE(held);
        EXPECT_EQ(held->flights.at(0)->FlightNumber, "200");
        EXPECT_FALSE(status.memo().recall({s.text(0), s.integer(1), s.real(2) + 1}))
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
    status.bypassCacheOnce();
    ask(url);
    EXPECT_EQ(fetches(), 3);
}

TEST_F(Dispatch, MemoryIsForgottenWhenTheDatabaseCloses) {
    serve(answer(flight("100", "JFK", "LAX", "2011-06-15T10:30:00", "2011-06-15T13:45:00")));
    ask(url);
    ASSERT_EQ(status.memo().size(), 1);
    store.close();
    EXPECT_EQ(status.memo().size(), 0);
    store.initializeDatabase();
    ask(url);
    EXPECT_EQ(fetches(), 1) << "still fresh in the table";
    EXPECT_EQ(status.memo().size(), 1);
}

// The answer a later one replaces, a hit from memory or an answer fetched again,
// is freed after the later one is delivered, on a later turn of the loop, and not
// held after it.
TEST_F(Dispatch, AnswerAHitOrAFetchReplacesIsFreedAfterTheDelivery) {
    for (const bool fetchAgain : {false, true}) {
        SCOPED_TRACE(fetchAgain ? "fetched again" : "a hit from memory");
        server.clearRequests();
        serve(answer(flight("100", "JFK", "LAX", "2011-06-15T10:30:00", "2011-06-15T13:45:00")));
        if (!fetchAgain) {
            ask(url);
            ASSERT_EQ(fetches(), 1);
        }
        // A screen that keeps only its last reply asks twice.
        std::weak_ptr<FlightObject> replaced;
        bool aliveAtDelivery = false;
        StatusQueryClient screen{status, [&](const StatusReply& r) {
                                     aliveAtDelivery = !replaced.expired();
                                     EXPECT_EQ(r.JetloreObjects->size(), 1);
                                 }};
        for (int i = 0; i < 2; ++i) {
            Clock::advance(10);
            if (fetchAgain) status.bypassCacheOnce();
            ASSERT_TRUE(screen.send({url, false, state.StatusQuery, state.history}));
            ASSERT_TRUE(runMainLoopUntil([&] { return !screen.isWaiting(); }, 10));
            if (i == 0) replaced = flights().at(0);
        }
        EXPECT_EQ(fetches(), fetchAgain ? 2 : 1);
        EXPECT_EQ(rows(), 1);
        EXPECT_TRUE(aliveAtDelivery) << "freed after the delivery, not on the answer's way";
        runMainLoopFor(0.05);
        EXPECT_TRUE(replaced.expired()) << "freed once delivered";
        ASSERT_EQ(flights().size(), 1);
        EXPECT_EQ(flights().at(0)->FlightNumber, "100");
    }
}

// The row is read through the database opened now: after the user database was
// closed and its file replaced, the hit reads the new file, and a closed database
// leaves no file open.
TEST_F(Dispatch, HitReadsTheDatabaseOpenedNow) {
    const QString path = LocalStore::userDatabasePath();
    const QString saved = dir.filePath("saved.sql");
    serve(answer(flight("200", "JFK", "LAX", "2011-06-15T11:30:00", "2011-06-15T14:45:00")));
    ask(url);
    store.close();
    ASSERT_TRUE(QFile::copy(path, saved));  // holds answer 200 for the url
    store.initializeDatabase();

    serve(answer(flight("100", "JFK", "LAX", "2011-06-15T10:30:00", "2011-06-15T13:45:00")));
    status.bypassCacheOnce();
    ask(url);
    Clock::advance(10);
    ask(url);
    EXPECT_EQ(fetches(), 2);
    ASSERT_EQ(flights().size(), 1);
    EXPECT_EQ(flights().at(0)->FlightNumber, "100");

    store.close();
    if (jltest::openFileCount(path) >= 0) {
        EXPECT_EQ(jltest::openFileCount(path), 0) << "the closed database's file is not held";
    }
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(saved, path));
    store.initializeDatabase();
    ask(url);
    EXPECT_EQ(fetches(), 2) << "still fresh in the file opened";
    ASSERT_EQ(flights().size(), 1);
    EXPECT_EQ(flights().at(0)->FlightNumber, "200");
}

// A hit from memory hands out flights of its own carrying every archived value (the
// archives are the same bytes); the airports, the airlines and the flights'
// codeshares, records nothing can change, are the memory's own, shared. Changing
// the lists a reply holds changes no other reply's.
TEST_F(Dispatch, HitFromMemoryHasFlightsOfItsOwnAndSharesWhatCannotChange) {
    static_assert(std::is_const_v<AirportList::value_type::element_type> &&
                  std::is_const_v<AirlineList::value_type::element_type> &&
                  std::is_const_v<CodeshareList::value_type::element_type> &&
                  std::is_const_v<WeatherDayForecastList::value_type::element_type> &&
                  std::is_const_v<AirlineContactList::value_type::element_type> &&
                  std::is_const_v<AirlineContactPointList::value_type::element_type>);
    FlightDataService::on(server).setMode(FlightDataService::Mode::Live);
    const QString hub = FlightDataService::on(server).scenario()->busiestAirport();
    state.StatusQuery = 2;
    const QString byHub = query::byAirportURL(hub, QDate(2011, 6, 15), 5, false);
    ask(byHub);
    ASSERT_GE(flights().size(), 5);
    const StatusReply first = got();
    Clock::advance(60);
    ask(byHub);
    ASSERT_EQ(fetches(), 1) << "the second answer is a hit";
    const StatusReply second = got();

    auto archive = [](const auto& list) {
        std::vector<ArchiveValue> items;
        for (const auto& r : list)
            items.push_back(ArchiveValue::object(std::const_pointer_cast<Archivable>(
                std::static_pointer_cast<const Archivable>(r))));
        return KeyedArchiver::archivedData(ArchiveValue::array(items));
    };
    EXPECT_EQ(archive(*second.JetloreObjects), archive(*first.JetloreObjects));
    EXPECT_EQ(archive(*second.AggregatedAirportObjects), archive(*first.AggregatedAirportObjects));
    EXPECT_EQ(archive(*second.AirlineDetailObjects), archive(*first.AirlineDetailObjects));

    bool codeshares = false, days = false, points = false;
    ASSERT_EQ(second.JetloreObjects->size(), first.JetloreObjects->size());
    for (qsizetype i = 0; i < first.JetloreObjects->size(); ++i) {
        const auto& mine = second.JetloreObjects->at(i);
        const auto& theirs = first.JetloreObjects->at(i);
        EXPECT_NE(mine.get(), theirs.get());
        EXPECT_EQ(mine->getDelayTime(), theirs->getDelayTime());
        if (theirs->FlightHistoryCodeshare && !theirs->FlightHistoryCodeshare->isEmpty()) {
            codeshares = true;
            EXPECT_EQ(mine->FlightHistoryCodeshare->first(),
                      theirs->FlightHistoryCodeshare->first());
        }
    }
    EXPECT_EQ(*second.AggregatedAirportObjects, *first.AggregatedAirportObjects);
    EXPECT_EQ(*second.AirlineDetailObjects, *first.AirlineDetailObjects);
    for (const auto& a : *first.AggregatedAirportObjects)
        days = days || (a->WeatherDayForecast && !a->WeatherDayForecast->isEmpty());
    for (const auto& a : *first.AirlineDetailObjects)
        if (a->AirlineContactObj)
            for (const auto& c : *a->AirlineContactObj)
                points = points || (c->AirlineContactPtObj && !c->AirlineContactPtObj->isEmpty());
    EXPECT_TRUE(codeshares && days && points) << "the answer exercises every nested list";

    // The holder of a hit from memory changes its flights and its lists: neither the
    // answer it came from nor the next hit sees it.
    auto whole = [&](const StatusReply& r) {
        return archive(*r.JetloreObjects) + archive(*r.AggregatedAirportObjects) +
               archive(*r.AirlineDetailObjects);
    };
    const QByteArray before = whole(second);
    for (const auto& f : *second.JetloreObjects) {
        f->FlightNumber = "changed";
        if (f->FlightHistoryCodeshare) f->FlightHistoryCodeshare->clear();
    }
    second.AggregatedAirportObjects->removeLast();
    second.AirlineDetailObjects->removeLast();
    Clock::advance(60);
    ask(byHub);
    ASSERT_EQ(fetches(), 1);
    EXPECT_EQ(whole(first), before);
    EXPECT_EQ(whole(got()), before);
    for (qsizetype i = 0; i < got().JetloreObjects->size(); ++i)
        EXPECT_NE(got().JetloreObjects->at(i).get(), second.JetloreObjects->at(i).get());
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
    status.runOnAnswer(
        answer(flight("1", "JFK", "LAX", "2011-06-15T08:00:00", "2011-06-15T15:00:00") +
               "<AggregatedAirport AirportCode=\"LAX\" City=\"Los Angeles\"/>"));
    const auto earlier = flights().at(0);
    EXPECT_EQ(earlier->DCity, "Los Angeles");
    status.runOnAnswer(
        answer("<AggregatedAirport AirportCode=\"BOS\" City=\"Boston\"/>" +
               flight("2", "BOS", "JFK", "2011-06-15T09:00:00", "2011-06-15T10:00:00") +
               "<AggregatedAirport AirportCode=\"JFK\" City=\"New York\"/>" +
               flight("3", "JFK", "BOS", "2011-06-15T11:00:00", "2011-06-15T12:00:00") +
               "<AggregatedAirport AirportCode=\"BOS\" City=\"Boston Logan\"/>"));
    EXPECT_TRUE(earlier->City.isNull()) << "an earlier answer's flight is not touched";
    ASSERT_EQ(flights().size(), 2);
    const auto two = flights().at(0), three = flights().at(1);
    EXPECT_EQ(two->City, "Boston Logan") << "the later record of an airport wins";
    EXPECT_EQ(two->DCity, "New York");
    EXPECT_TRUE(three->City.isNull()) << "JFK's record came before flight 3";
    EXPECT_EQ(three->DCity, "Boston Logan");
}

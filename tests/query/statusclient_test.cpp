#include <gtest/gtest.h>

#include "core/appstate.h"
#include "core/queryformat.h"
#include "core/statusquery.h"
#include "flightdata.h"
#include "platform/foundation/deployment.h"
#include "platform/foundation/device.h"
#include "platform/foundation/runloop.h"
#include "services.h"
#include "standin.h"
#include "support/appfixture.h"

using namespace jl;
using jl::standin::FlightDataService;

namespace {

// Gate times are fixed on the day the fixture pins, so only number and status vary. Both go into
// the XML unescaped and must hold no quotes, ampersands or angle brackets.
QByteArray flight(const char* number, const char* status) {
    return QByteArray("<FlightHistory FlightNumber=\"") + number + "\" StatusCode=\"" + status +
           "\" ScheduledGateDepartureDate=\"2011-06-15T10:30:00\" "
           "ScheduledGateArrivalDate=\"2011-06-15T13:45:00\"><Airline AirlineCode=\"AA\"/>"
           "<Origin AirportCode=\"JFK\"/><Destination AirportCode=\"LAX\"/></FlightHistory>";
}

// An empty body still gives a well-formed answer with the right root, which means "no flights"
// rather than a failed query.
QByteArray recordsAnswer(const QByteArray& body) {
    return "<FlightHistoryGetRecordsResponse>" + body + "</FlightHistoryGetRecordsResponse>";
}

// One screen's side of the road: a client and what it was told.
struct Pane {
    // Declared before the client so that it is destroyed after it: the handler appends here for as
    // long as the client lives. The handler also captures this, so a Pane has to stay where it was
    // built.
    QList<QueryAnswer> told;
    StatusQueryClient client{[this](const QueryAnswer& a) { told << a; }};
};

class StatusClient : public jltest::AppTest {
protected:
    // The server picks its own port, so it must be started before the deployment is pointed at it.
    void SetUp() override {
        AppTest::SetUp();
        openStore();
        pinNow(QDateTime(QDate(2011, 6, 15), QTime(12, 0), Qt::UTC));
        standin::installServices(server);
        ASSERT_GT(server.start(0), 0);
        Deployment::shared().useStandinPort(server.port());
    }
    void TearDown() override {
        server.stop();
        AppTest::TearDown();
    }
    FlightDataService& service() { return FlightDataService::on(server); }
    int fetches() const { return int(server.requests().size()); }
    // The service answers with its fixture whatever flight is asked for, so n serves to tell
    // queries apart, not to choose the flight that comes back.
    QString url(int n) { return query::byFlightURL("AA", QString::number(n), QDate(2011, 6, 15)); }
    // Returns as soon as count answers are in. A test that must rule out an extra answer has to
    // run the loop a little longer afterwards.
    static bool waitFor(Pane& p, int count = 1) {
        return runMainLoopUntil([&] { return p.told.size() >= count; }, 10);
    }

    standin::Server server;
};

}  // namespace

TEST_F(StatusClient, EachAnswerComesBackInItsClass) {
    struct Case {
        const char* what;
        QByteArray body;  // empty: the server refuses
        QueryOutcome outcome;
        const char* alert;
        const char* flight;  // the flight handed back, if any
    };
    // For the cut answer, the opening root tag takes 33 bytes and the first record 247, so that
    // record ends at byte 280. Keeping 300 bytes breaks off 20 bytes into the second record's
    // start tag: one whole flight has been read when the XML fails, and it must not be handed
    // back.
    const Case cases[] = {
        {"no flight", recordsAnswer(""), QueryOutcome::NoFlight, "NoFlightsFound", nullptr},
        {"an empty record", recordsAnswer("<FlightHistory StatusCode=\"S\"/>"),
         QueryOutcome::NoFlight, "NoFlightsFound", nullptr},
        {"not operating", recordsAnswer(flight("100", "NO")), QueryOutcome::NotOperating,
         "notoperational", "100"},
        {"DN", recordsAnswer(flight("100", "DN")), QueryOutcome::NotAvailable, "Noavbflight",
         "100"},
        {"U", recordsAnswer(flight("100", "U")), QueryOutcome::NotAvailable, "Noavbflight", "100"},
        {"one flight", recordsAnswer(flight("100", "A")), QueryOutcome::OneFlight, "", "100"},
        {"several", recordsAnswer(flight("100", "S") + flight("200", "L")),
         QueryOutcome::SeveralFlights, "", nullptr},
        {"wrong root", "<Other>" + flight("100", "A") + "</Other>", QueryOutcome::NoAnswer,
         "NetworkUnavailable", nullptr},
        {"cut after a flight", recordsAnswer(flight("100", "A") + flight("200", "A")).left(300),
         QueryOutcome::NoAnswer, "NetworkUnavailable", nullptr},
        {"not XML", "<<<", QueryOutcome::NoAnswer, "NetworkUnavailable", nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        service().setFixture(c.body);
        Pane pane;
        // A new URL for each case keeps an earlier case's result from answering this one.
        ASSERT_TRUE(pane.client.send(url(++n)));
        ASSERT_TRUE(waitFor(pane));
        runMainLoopFor(0.02);
        ASSERT_EQ(pane.told.size(), 1) << "told once";
        const QueryAnswer& a = pane.told.first();
        EXPECT_EQ(int(a.outcome), int(c.outcome));
        EXPECT_EQ(alertKey(a.outcome), QString::fromLatin1(c.alert));
        if (c.flight) {
            ASSERT_NE(a.flight, nullptr);
            EXPECT_EQ(a.flight->FlightNumber, c.flight);
        } else {
            EXPECT_EQ(a.flight, nullptr);
        }
        // The answer hands out the application's own list, not a copy of it.
        EXPECT_EQ(a.flights, state.JetloreObjects);
        EXPECT_EQ(state.parsingState, ParsingState::Idle) << "armed again for the next query";
    }
    // A cut answer left nothing behind to show or to answer the next query from.
    EXPECT_TRUE(state.JetloreObjects->isEmpty());
}

TEST_F(StatusClient, ARefusedConnectionIsNoAnswer) {
    server.stop();
    Pane pane;
    // The deployment still points at the port just closed. Sending succeeds all the same, and the
    // failure arrives through the handler.
    ASSERT_TRUE(pane.client.send(url(1)));
    ASSERT_TRUE(waitFor(pane));
    EXPECT_EQ(int(pane.told.first().outcome), int(QueryOutcome::NoAnswer));
}

TEST_F(StatusClient, OnlyTheSenderIsToldAndOnlyOneQueryRuns) {
    service().setFixture(recordsAnswer(flight("100", "A")));
    Pane left, right;
    ASSERT_TRUE(left.client.send(url(1)));
    EXPECT_TRUE(left.client.isWaiting());
    // While the left pane's query is on its way, nothing else may be sent.
    EXPECT_FALSE(right.client.canSend());
    // The loop has not run since the first send, so that query is still pending here. A refusal is
    // just the false return: the refused pane does not wait and its handler is not called.
    EXPECT_FALSE(right.client.send(url(2)));
    EXPECT_FALSE(left.client.send(url(3)));
    EXPECT_FALSE(right.client.isWaiting());
    ASSERT_TRUE(waitFor(left));
    runMainLoopFor(0.05);
    EXPECT_EQ(left.told.size(), 1);
    EXPECT_TRUE(right.told.isEmpty()) << "a pane that did not send is not told";
    EXPECT_EQ(fetches(), 1);
    // The refused sends for 2 and 3 did not overwrite the URL of the running query.
    EXPECT_EQ(state.requestedURL, url(1));

    // A running dispatch (state Started or Reading) also keeps every sender out.
    for (int running : {ParsingState::Started, ParsingState::Reading}) {
        // The state is set by hand with no dispatch behind it. Both arm() and send() must refuse
        // before they touch anything, so the state and the marker text survive.
        state.parsingState = running;
        state.XMLResult = QStringLiteral("kept");
        EXPECT_FALSE(right.client.arm());
        EXPECT_FALSE(right.client.send(url(4)));
        EXPECT_EQ(state.parsingState, running);
        EXPECT_EQ(state.XMLResult, "kept");
    }
    // Ready does not block a sender as Started and Reading do.
    state.parsingState = ParsingState::Ready;
    ASSERT_TRUE(right.client.send(url(5)));
    ASSERT_TRUE(waitFor(right));
    EXPECT_EQ(left.told.size(), 1);
    // Only URLs 1 and 5 reached the server.
    EXPECT_EQ(fetches(), 2);
}

TEST_F(StatusClient, TabletCacheHitComesLaterToTheSender) {
    service().setFixture(recordsAnswer(flight("100", "A")));
    Pane pane;
    ASSERT_TRUE(pane.client.send(url(1)));
    ASSERT_TRUE(waitFor(pane));
    DeviceProfile::current().family = DeviceFamily::Tablet;
    Pane other;
    // Same URL as before, now on a tablet: the handler is told a second time while the fetch count
    // stays at one.
    ASSERT_TRUE(pane.client.send(url(1)));
    ASSERT_TRUE(waitFor(pane, 2));
    EXPECT_EQ(fetches(), 1) << "from the cache";
    EXPECT_EQ(int(pane.told.last().outcome), int(QueryOutcome::OneFlight));
    EXPECT_TRUE(other.told.isEmpty());
}

TEST_F(StatusClient, AClientGoneBeforeItsQueryRanSendsNothing) {
    service().setFixture(recordsAnswer(flight("100", "A")));
    {
        Pane gone;
        // An accepted send makes no request until the main loop runs, so the pane is destroyed
        // with its query still pending.
        ASSERT_TRUE(gone.client.send(url(1)));
    }
    runMainLoopFor(0.05);
    EXPECT_EQ(fetches(), 0);
    Pane next;
    EXPECT_TRUE(next.client.send(url(2))) << "the road is free again";
    ASSERT_TRUE(waitFor(next));
    EXPECT_EQ(fetches(), 1);
}

TEST_F(StatusClient, AHandlerMayDestroyItsClient) {
    service().setFixture(recordsAnswer(flight("100", "A")));
    int told = 0;
    StatusQueryClient* client = nullptr;
    // The handler captures the pointer by reference because it is assigned only after
    // construction. It still uses its captures after the delete, so the running handler has to
    // outlive the client that called it.
    client = new StatusQueryClient([&](const QueryAnswer&) {
        ++told;
        delete client;  // the screen goes away while it routes the answer
        client = nullptr;
    });
    ASSERT_TRUE(client->send(url(1)));
    ASSERT_TRUE(runMainLoopUntil([&] { return told == 1; }, 10));
    // Gives any work left over from the deleted client a chance to run before the count is
    // checked.
    runMainLoopFor(0.05);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(client, nullptr);
    Pane next;
    EXPECT_TRUE(next.client.send(url(2)));
}

// A screen that looks several flights up one after the other sends the next
// query from the answer of the one before.
TEST_F(StatusClient, TheNextQueryMayGoOutFromTheAnswer) {
    service().setFixture(recordsAnswer(flight("100", "A")));
    QList<QueryOutcome> outcomes;
    int left = 3;
    // Declared before it is filled because the handler sends through it. The list and counter it
    // writes to come earlier, so they outlive the client.
    std::unique_ptr<StatusQueryClient> client;
    client = std::make_unique<StatusQueryClient>([&](const QueryAnswer& a) {
        outcomes << a.outcome;
        if (--left > 0) {
            // Succeeds only if the finished query no longer counts as running when the handler is
            // called. The counter goes 3, 2, 1, 0, so URLs 12 and 11 follow 10 and the third
            // answer sends nothing.
            EXPECT_TRUE(client->send(url(10 + left)));
        }
    });
    ASSERT_TRUE(client->send(url(10)));
    ASSERT_TRUE(runMainLoopUntil([&] { return outcomes.size() == 3; }, 10));
    EXPECT_EQ(fetches(), 3);
    EXPECT_FALSE(client->isWaiting());
}

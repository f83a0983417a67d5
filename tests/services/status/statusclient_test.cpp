#include <gtest/gtest.h>

#include "core/appstate.h"
#include "core/queryformat.h"
#include "flightdata.h"
#include "platform/foundation/deployment.h"
#include "platform/foundation/device.h"
#include "platform/foundation/runloop.h"
#include "services.h"
#include "services/status/statusservice.h"
#include "standin.h"
#include "support/appfixture.h"
#include "support/standins.h"

using namespace jl;
using jl::standin::FlightDataService;

namespace {

// Builds one flight record in which only number and status vary. Starting from a QByteArray makes
// each plus a byte array concatenation, which two plain C strings would not allow.
QByteArray flight(const char* number, const char* status) {
    return QByteArray("<FlightHistory FlightNumber=\"") + number + "\" StatusCode=\"" + status +
           "\" ScheduledGateDepartureDate=\"2011-06-15T10:30:00\" "
           "ScheduledGateArrivalDate=\"2011-06-15T13:45:00\"><Airline AirlineCode=\"AA\"/>"
           "<Origin AirportCode=\"JFK\"/><Destination AirportCode=\"LAX\"/></FlightHistory>";
}

QByteArray recordsAnswer(const QByteArray& body) {
    return "<FlightHistoryGetRecordsResponse>" + body + "</FlightHistoryGetRecordsResponse>";
}

// One screen's side of the road: a client and what it was told.
struct Pane {
    // The handler captures this, so a Pane must stay where it was built and must not be copied or
    // moved.
    explicit Pane(StatusService& status)
        : client(status, [this](const StatusReply& a) { told << a; }) {}
    // Declared before client, so the list exists before the client can call the handler and is
    // destroyed after the client.
    QList<StatusReply> told;
    StatusQueryClient client;
};

class StatusClient : public jltest::AppTest {
protected:
    // The base fixture comes first, then the store and the clock, and the server last. TearDown
    // stops the server before the base fixture is taken down.
    void SetUp() override {
        AppTest::SetUp();
        openStore();
        pinNow(QDateTime(QDate(2011, 6, 15), QTime(12, 0), Qt::UTC));
        ASSERT_NO_FATAL_FAILURE(jltest::startStandins(server));
    }
    void TearDown() override {
        server.stop();
        AppTest::TearDown();
    }
    FlightDataService& service() { return FlightDataService::on(server); }
    StatusService& status() { return services().status(); }
    static StatusRequest request(const QString& url) {
        StatusRequest r;
        r.url = url;
        return r;
    }
    // Counts what reached the server, so an answer from the cache does not raise it.
    int fetches() const { return int(server.requests().size()); }
    // A different n gives a different flight number and so a different URL, which keeps one query
    // from being answered by the cached reply of another.
    QString url(int n) { return query::byFlightURL("AA", QString::number(n), QDate(2011, 6, 15)); }
    // The count is a minimum and covers all replies since the Pane was made. Tests that need
    // "exactly once" let the loop run on and then check the size.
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
    // The cut case ends inside the second flight: the opening root tag takes 33 bytes and the
    // first flight 247, so 300 bytes stop 20 bytes into the next record. The complete first flight
    // must still not be handed over, because an answer that does not parse to its end counts as no
    // answer.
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
        Pane pane{status()};
        // Each case asks for a new flight number, so its own fixture is fetched.
        ASSERT_TRUE(pane.client.send(request(url(++n))));
        ASSERT_TRUE(waitFor(pane));
        // Lets a second, unwanted call of the handler arrive before the replies are counted.
        runMainLoopFor(0.02);
        ASSERT_EQ(pane.told.size(), 1) << "told once";
        const StatusReply& a = pane.told.first();
        EXPECT_EQ(int(a.outcome), int(c.outcome));
        EXPECT_EQ(alertKey(a.outcome), QString::fromLatin1(c.alert));
        // A flight is handed back when the answer holds exactly one usable record, even if that
        // flight is not operating or not available. With several flights the pointer is null and
        // the list has to be used.
        if (c.flight) {
            ASSERT_NE(a.flight, nullptr);
            EXPECT_EQ(a.flight->FlightNumber, c.flight);
        } else {
            EXPECT_EQ(a.flight, nullptr);
        }
        // The reply and the service refer to the same list object, not to equal copies.
        EXPECT_EQ(a.JetloreObjects, status().answer().JetloreObjects) << "the answer kept";
        EXPECT_EQ(a.request.url, url(n));
        EXPECT_EQ(status().parsingState(), ParsingState::Idle) << "armed again for the next query";
        // The error text is filled for NoAnswer and empty for the other outcomes, including those
        // that raise an alert.
        EXPECT_EQ(a.error.isEmpty(), c.outcome != QueryOutcome::NoAnswer) << "a failure says why";
    }
    // A cut answer left nothing behind to show or to answer the next query from.
    EXPECT_TRUE(status().answer().JetloreObjects->isEmpty());
}

TEST_F(StatusClient, ARefusedConnectionIsNoAnswer) {
    // Stopped before the send, so the connection itself fails. The send still succeeds, and the
    // failure arrives through the handler like any other reply.
    server.stop();
    Pane pane{status()};
    ASSERT_TRUE(pane.client.send(request(url(1))));
    ASSERT_TRUE(waitFor(pane));
    EXPECT_EQ(int(pane.told.first().outcome), int(QueryOutcome::NoAnswer));
}

TEST_F(StatusClient, OnlyTheSenderIsToldAndOnlyOneQueryRuns) {
    service().setFixture(recordsAnswer(flight("100", "A")));
    // Both panes use the same StatusService, which is where the limit of one query at a time is
    // kept.
    Pane left{status()}, right{status()};
    ASSERT_TRUE(left.client.send(request(url(1))));
    EXPECT_TRUE(left.client.isWaiting());
    // While the left pane's query is on its way, nothing else may be sent.
    EXPECT_FALSE(right.client.canSend());
    EXPECT_FALSE(right.client.send(request(url(2))));
    // The sender itself is refused too while it waits. A refused send is dropped, not queued, as
    // the single fetch below shows.
    EXPECT_FALSE(left.client.send(request(url(3))));
    EXPECT_FALSE(right.client.isWaiting());
    ASSERT_TRUE(waitFor(left));
    runMainLoopFor(0.05);
    EXPECT_EQ(left.told.size(), 1);
    EXPECT_TRUE(right.told.isEmpty()) << "a pane that did not send is not told";
    EXPECT_EQ(fetches(), 1);
    EXPECT_EQ(left.told.first().request.url, url(1));

    // A query whose sender went away keeps every sender out until its answer is in.
    {
        // The inner block destroys the pane right after its send, while the query is still on its
        // way.
        Pane gone{status()};
        ASSERT_TRUE(gone.client.send(request(url(4))));
    }
    EXPECT_EQ(status().parsingState(), ParsingState::Started);
    EXPECT_FALSE(right.client.arm());
    EXPECT_FALSE(right.client.send(request(url(5))));
    // No pane is left to be told, so the wait watches the service instead.
    ASSERT_TRUE(runMainLoopUntil([&] { return !status().isFetching(); }, 10));
    EXPECT_EQ(fetches(), 2);
    ASSERT_TRUE(right.client.send(request(url(5))));
    ASSERT_TRUE(waitFor(right));
    EXPECT_EQ(left.told.size(), 1);
    // The three fetches are those for urls 1, 4 and 5. The refused sends for 2, 3 and 5 added
    // none.
    EXPECT_EQ(fetches(), 3);
}

TEST_F(StatusClient, TabletCacheHitComesLaterToTheSender) {
    service().setFixture(recordsAnswer(flight("100", "A")));
    Pane pane{status()};
    ASSERT_TRUE(pane.client.send(request(url(1))));
    ASSERT_TRUE(waitFor(pane));
    // The device family changes between two sends of the same URL, so the second can be answered
    // from what the first one fetched.
    DeviceProfile::current().family = DeviceFamily::Tablet;
    Pane other{status()};
    ASSERT_TRUE(pane.client.send(request(url(1))));
    // Two replies are awaited because told still holds the one from the first send.
    ASSERT_TRUE(waitFor(pane, 2));
    EXPECT_EQ(fetches(), 1) << "from the cache";
    EXPECT_EQ(int(pane.told.last().outcome), int(QueryOutcome::OneFlight));
    EXPECT_TRUE(other.told.isEmpty());
}

TEST_F(StatusClient, AClientGoneBeforeItsAnswerIsNeverCalled) {
    service().setFixture(recordsAnswer(flight("100", "A")));
    int told = 0;
    {
        // A bare client is used here because the counter must outlive it: a late call would then
        // still be counted.
        StatusQueryClient gone{status(), [&](const StatusReply&) { ++told; }};
        ASSERT_TRUE(gone.send(request(url(1))));
    }
    ASSERT_TRUE(runMainLoopUntil([&] { return !status().isFetching(); }, 10));
    runMainLoopFor(0.05);
    EXPECT_EQ(fetches(), 1);
    EXPECT_EQ(told, 0);
    // A new client with a new URL shows that the abandoned query left the service ready to send.
    Pane next{status()};
    EXPECT_TRUE(next.client.send(request(url(2)))) << "the road is free again";
    ASSERT_TRUE(waitFor(next));
    EXPECT_EQ(fetches(), 2);
    EXPECT_EQ(told, 0);
}

TEST_F(StatusClient, AHandlerMayDestroyItsClient) {
    service().setFixture(recordsAnswer(flight("100", "A")));
    int told = 0;
    // Declared before the client is made, so the handler can capture the variable and delete
    // through it later.
    StatusQueryClient* client = nullptr;
    client = new StatusQueryClient(status(), [&](const StatusReply&) {
        ++told;
        // This runs inside the client's own call to its handler, so the code that makes the call
        // must not touch the client once the handler returns.
        delete client;  // the screen goes away while it routes the answer
        client = nullptr;
    });
    ASSERT_TRUE(client->send(request(url(1))));
    ASSERT_TRUE(runMainLoopUntil([&] { return told == 1; }, 10));
    // Gives work still queued for the deleted client a chance to run before the count is checked.
    runMainLoopFor(0.05);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(client, nullptr);
    Pane next{status()};
    EXPECT_TRUE(next.client.send(request(url(2))));
}

// A screen that looks several flights up one after the other sends the next
// query from the answer of the one before.
TEST_F(StatusClient, TheNextQueryMayGoOutFromTheAnswer) {
    service().setFixture(recordsAnswer(flight("100", "A")));
    QList<QueryOutcome> outcomes;
    // Counts the answers still due. The first answer brings it to 2 and sends url 12, the second
    // brings it to 1 and sends url 11, and the third brings it to 0 and sends nothing. With url 10
    // at the start that makes three different URLs and three fetches.
    int left = 3;
    std::unique_ptr<StatusQueryClient> client;
    client = std::make_unique<StatusQueryClient>(status(), [&](const StatusReply& a) {
        outcomes << a.outcome;
        if (--left > 0) {
            // Succeeds only if the service has finished with the old query before it calls the
            // handler.
            EXPECT_TRUE(client->send(request(url(10 + left))));
        }
    });
    ASSERT_TRUE(client->send(request(url(10))));
    ASSERT_TRUE(runMainLoopUntil([&] { return outcomes.size() == 3; }, 10));
    EXPECT_EQ(fetches(), 3);
    EXPECT_FALSE(client->isWaiting());
}

/*
 * Exercises sending and receiving a flight between two devices: framing, the prompt, refusals,
 * time limits, the peer list and the name a sender is shown under. Many tests swap the socket for
 * a fake stream whose far end is a Wire in the test's hands, while others use real sockets on
 * loopback. Time is pinned, so limits pass only when a test advances the clock and then calls
 * checkStalls(), which is where the exchange notices them. Prompts and closed connections need the
 * main loop as well, so tests turn it before they look at results.
 */
#include <gtest/gtest.h>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTimeZone>

#include "core/flightobject.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/deployment.h"
#include "platform/foundation/runloop.h"
#include "services/wifi/wifiexchange.h"
#include "support/appfixture.h"
#include "support/outsidenumbers.h"

using jl::TcpStream;
using jl::wifi::WifiExchange;

namespace {

// A connection whose other end is the test: what the exchange wrote piles up in
// `outbound`; the test puts bytes in `inbound` and calls the handlers itself.
struct Wire {
    // Filled by setHandlers() on the stream. Until then the functions in it are empty and must not
    // be called.
    TcpStream::Handlers h;
    QByteArray inbound;
    QByteArray outbound;
    qint64 writeChunk = -1;  // how many bytes one write takes (-1: all)
    bool writeFails = false;
    bool destroyed = false;
    QString peer = "10.0.0.7:50123";

    // Adds the bytes before it calls the handler, which reads them from `inbound`. With no handler
    // set they wait there.
    void deliver(const QByteArray& bytes) {
        inbound += bytes;
        if (h.readable) h.readable();
    }
};

// The exchange owns the stream, while the Wire is shared with the test. So the test can still read
// what was written, and see that the stream was destroyed, after the exchange has let go of it.
class FakeStream : public TcpStream {
public:
    explicit FakeStream(std::shared_ptr<Wire> w) : w_(std::move(w)) {}
    ~FakeStream() override { w_->destroyed = true; }
    void setHandlers(Handlers h) override { w_->h = std::move(h); }
    // Hands over at most what is waiting and takes it off the wire. Zero means nothing is there
    // yet; the end of a connection is told only through the `ended` handler.
    qint64 read(char* buffer, qint64 max) override {
        const qint64 n = std::min<qint64>(max, w_->inbound.size());
        std::memcpy(buffer, w_->inbound.constData(), size_t(n));
        w_->inbound.remove(0, n);
        return n;
    }
    qint64 bytesAvailable() const override { return w_->inbound.size(); }
    // May take less than it is offered: with writeChunk 10, a write of 300 bytes returns 10 and
    // the caller has to offer the other 290 again. A failing wire returns -1 and keeps nothing.
    qint64 write(const char* data, qint64 size) override {
        if (w_->writeFails) return -1;
        const qint64 n = w_->writeChunk < 0 ? size : std::min(size, w_->writeChunk);
        w_->outbound.append(data, n);
        return n;
    }
    // Nothing is ever left in a buffer, so what write() took counts as gone at once.
    qint64 bytesToWrite() const override { return 0; }
    QString peer() const override { return w_->peer; }

private:
    std::shared_ptr<Wire> w_;
};

class WifiExchangeTest : public jltest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // From here on time moves only by Clock::advance(), which lets the tests hit limits to the
        // exact second.
        pinNow(QDateTime(QDate(2011, 6, 15), QTime(12, 0), QTimeZone::utc()));
    }
    // Gives the exchange an incoming connection and returns the test's end of it. The exchange may
    // refuse it, which shows later in `destroyed`.
    std::shared_ptr<Wire> accept() {
        auto w = std::make_shared<Wire>();
        exchange.acceptConnection(std::make_unique<FakeStream>(w));
        return w;
    }
    static std::shared_ptr<jl::FlightObject> flight(const QString& number,
                                                    const QString& sender = "Kim's phone") {
        auto f = std::make_shared<jl::FlightObject>();
        f->AirlineCode = "AA";
        f->FlightNumber = number;
        f->wifiSenderName = sender;
        return f;
    }
    // Builds the bytes with the service's own functions: a header of ten digits with the length,
    // then the archived flight.
    static QByteArray frameOf(const jl::FlightObject& f) {
        return jl::wifi::frame(jl::wifi::archiveFlight(f));
    }
    // The prompt comes 0.5 s after a frame on the phone; connections close on
    // the loop's next pass.
    void settle() { jl::runMainLoopFor(0.6); }

    WifiExchange exchange;
};

// The frame deadline from the deployment file: one that no whole number of
// milliseconds holds is no setting, and the default holds.
TEST_F(WifiExchangeTest, AFrameDeadlineNoWholeNumberOfMillisecondsHoldsIsTheDefault) {
    for (const jltest::OutsideNumber& n : jltest::kOutsideNumbers) {
        SCOPED_TRACE(n.text);
        jl::Deployment::shared().set("wifi/frame_deadline", QString::fromLatin1(n.text));
        // A setting counts only if it is above zero and its milliseconds fit. Zero and negative
        // numbers give the default too, even where their milliseconds would fit.
        EXPECT_EQ(WifiExchange::frameDeadline(),
                  n.msecsFit && n.value > 0 ? n.value : WifiExchange::kFrameDeadlineSeconds);
    }
}

TEST_F(WifiExchangeTest, AFrameInPiecesIsPromptedAndItsConnectionClosed) {
    QSignalSpy prompts(&exchange, &WifiExchange::flightReceived);
    auto w = accept();
    const QByteArray bytes = frameOf(*flight("100"));
    // The cuts fall at bytes 3, 10 and 30: inside the header, exactly at its end, and 20 bytes
    // into the payload. The exchange has to keep what it has across all of them.
    w->deliver(bytes.left(3));
    w->deliver(bytes.mid(3, 7));
    w->deliver(bytes.mid(10, 20));
    EXPECT_TRUE(exchange.isReceiving());
    w->deliver(bytes.mid(30));
    settle();
    ASSERT_EQ(prompts.count(), 1);
    ASSERT_TRUE(exchange.wifiFlightObject());
    EXPECT_EQ(exchange.wifiFlightObject()->FlightNumber, "100");
    // The prompt names the sender as claimed, with the address it came from.
    EXPECT_EQ(exchange.senderDescription(), "Kim's phone (10.0.0.7)");
    // The slot is free again once the frame is complete, although the prompt has not been
    // answered.
    EXPECT_FALSE(exchange.isReceiving());
    EXPECT_TRUE(w->destroyed);
}

TEST_F(WifiExchangeTest, ASecondConnectionIsRefusedWhileTheFirstCompletes) {
    QSignalSpy refused(&exchange, &WifiExchange::connectionRefused);
    auto first = accept();
    const QByteArray bytes = frameOf(*flight("100"));
    // Ten bytes of header and 15 of payload: the first connection is in the middle of its frame
    // and holds the slot.
    first->deliver(bytes.left(25));
    auto second = accept();
    settle();
    EXPECT_TRUE(second->destroyed);
    ASSERT_EQ(refused.count(), 1);
    EXPECT_EQ(refused.at(0).at(1).toString(), "busy");
    // The rest of the frame still completes the flight, so refusing the second connection left the
    // first one's bytes alone.
    first->deliver(bytes.mid(25));
    settle();
    ASSERT_TRUE(exchange.wifiFlightObject());
    EXPECT_EQ(exchange.wifiFlightObject()->FlightNumber, "100");
}

TEST_F(WifiExchangeTest, ACutFrameLeavesNothingForTheNextConnection) {
    QSignalSpy prompts(&exchange, &WifiExchange::flightReceived);
    auto cut = accept();
    // Ten bytes of header and 30 of payload, then the connection ends. Were they kept, the next
    // sender's bytes would be taken as the rest of this frame.
    cut->deliver(frameOf(*flight("100")).left(40));
    cut->h.ended();
    settle();
    EXPECT_FALSE(exchange.isReceiving());
    auto next = accept();
    next->deliver(frameOf(*flight("200")));
    settle();
    ASSERT_EQ(prompts.count(), 1);
    EXPECT_EQ(exchange.wifiFlightObject()->FlightNumber, "200");
}

TEST_F(WifiExchangeTest, RefusedFramesAndSilentPeersAreDropped) {
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"oversized length", jl::wifi::frameHeader(jl::wifi::kMaxPayloadBytes + 1) + "x"},
        {"not a flight", jl::wifi::frame(jl::KeyedArchiver::archivedData(
                             jl::ArchiveValue::string("a flight, honestly")))},
    };
    // The oversized case sends only one byte after its header, so the refusal has to come from the
    // announced length and not from counting bytes. The other frame is well formed but its archive
    // holds a string where a flight belongs.
    for (const auto& c : cases) {
        QSignalSpy refused(&exchange, &WifiExchange::connectionRefused);
        auto w = accept();
        w->deliver(c.bytes);
        settle();
        EXPECT_TRUE(w->destroyed) << c.name;
        EXPECT_EQ(refused.count(), 1) << c.name;
        EXPECT_FALSE(exchange.wifiFlightObject()) << c.name;
    }

    // A peer that says nothing holds the slot for 20 seconds, no longer.
    auto silent = accept();
    // The limit itself still passes: at 20 s the peer is kept, and at 21 s it is dropped.
    jl::Clock::advance(20);
    exchange.checkStalls();
    EXPECT_TRUE(exchange.isReceiving());
    jl::Clock::advance(1);
    exchange.checkStalls();
    EXPECT_FALSE(exchange.isReceiving());
    // Bytes that move keep a slow peer's connection, within the frame's deadline.
    auto slow = accept();
    // After two rounds the connection is 30 s old but was never idle for more than 15 s, since
    // each byte starts the idle time again. Two digits are not yet a header, so no frame is
    // judged.
    for (int i = 0; i < 2; ++i) {
        jl::Clock::advance(15);
        slow->deliver("0");
        exchange.checkStalls();
    }
    EXPECT_TRUE(exchange.isReceiving());
}

TEST_F(WifiExchangeTest, SendingWritesOneFrameAndFailsOnStallsErrorsAndLostPeers) {
    const QByteArray payload = jl::wifi::archiveFlight(*flight("100"));
    const QByteArray expected = jl::wifi::frame(payload);

    {  // in pieces, to the end; the peer then closes and the browser goes
        QSignalSpy failed(&exchange, &WifiExchange::sendFailed);
        QSignalSpy finished(&exchange, &WifiExchange::sendFinished);
        exchange.startBrowser();
        auto w = std::make_shared<Wire>();
        // The ten bytes of the header fit into one write; the payload is taken at most 100 bytes
        // at a time.
        w->writeChunk = 100;
        exchange.sendOver(std::make_unique<FakeStream>(w), payload);
        EXPECT_TRUE(w->outbound.isEmpty());  // nothing before the connection opens
        w->h.opened();
        EXPECT_FALSE(exchange.isStreamClosed());
        // The header, then a second's pause in which a busy receiver ends the
        // connection, then the payload.
        EXPECT_EQ(w->outbound, expected.left(10));
        // No time has passed since the header went out, so neither the check nor the `written`
        // handler may release the payload.
        exchange.checkStalls();
        w->h.written();
        EXPECT_EQ(w->outbound, expected.left(10));
        jl::Clock::advance(1);
        exchange.checkStalls();
        // The bound of 100 rounds turns a send that never finishes into a failed expectation
        // instead of an endless loop.
        for (int i = 0; finished.isEmpty() && i < 100; ++i) w->h.written();
        EXPECT_EQ(w->outbound, expected);
        EXPECT_EQ(finished.count(), 1);
        // A minute without traffic is far over the idle limit, but a finished send is only waiting
        // for its peer to close and must not be reported as stalled.
        jl::Clock::advance(60);
        exchange.checkStalls();
        w->h.ended();
        EXPECT_EQ(failed.count(), 0);
        EXPECT_TRUE(exchange.isStreamClosed());
        EXPECT_FALSE(exchange.hasBrowser());
    }

    const struct {
        const char* name;
        std::function<void(Wire&)> trouble;
        // True where the send has to survive a check at exactly 20 s before the trouble comes.
        bool failsAt20;  // a stall: still running at 20 s
    } failures[] = {
        {"stall", [](Wire&) { jl::Clock::advance(21); }, true},
        {"write error", [](Wire& w) { w.writeFails = true; }, false},
        {"peer gone", [](Wire& w) { w.h.ended(); }, false},
        {"connection error", [](Wire& w) { w.h.failed("reset"); }, false},
    };
    for (const auto& c : failures) {
        QSignalSpy failed(&exchange, &WifiExchange::sendFailed);
        auto w = std::make_shared<Wire>();
        // Small writes keep the payload unfinished, so each trouble meets the send halfway. The
        // size check at the end of the loop confirms it.
        w->writeChunk = 10;
        exchange.sendOver(std::make_unique<FakeStream>(w), payload);
        w->h.opened();
        jl::Clock::advance(1);  // past the header's pause
        exchange.checkStalls();
        if (c.failsAt20) {
            jl::Clock::advance(20);
            exchange.checkStalls();
            EXPECT_EQ(failed.count(), 0) << c.name;
        }
        c.trouble(*w);
        // A wire that fails to write shows it only when something is written. Where the send has
        // already failed, this call and the check after it must not report the failure again.
        if (!c.failsAt20) w->h.written();  // the next write meets the trouble
        exchange.checkStalls();
        EXPECT_EQ(failed.count(), 1) << c.name;
        EXPECT_TRUE(exchange.isStreamClosed()) << c.name;
        EXPECT_FALSE(exchange.isSending()) << c.name;
        EXPECT_LT(w->outbound.size(), expected.size()) << c.name;
    }

    // A connection that never opens is the server's failure, not the send's.
    QSignalSpy alerts(&exchange, &WifiExchange::serverAlert);
    auto refused = std::make_shared<Wire>();
    exchange.sendOver(std::make_unique<FakeStream>(refused), payload);
    // The connection fails without `opened` having been called, and that is what tells this case
    // from the failures above.
    refused->h.failed("refused");
    ASSERT_EQ(alerts.count(), 1);
    EXPECT_EQ(alerts.at(0).at(0).toString(), "Failed connecting to server");
}

// The browser keeps the device's own entry apart from the peers instead of dropping it. So after
// the rename to "b", the old name "Kim's phone" appears in the list and "b" leaves it, without
// either being found again.
TEST_F(WifiExchangeTest, TheBrowserListsOthersByNameWithoutCaseAndNeverItself) {
    QSignalSpy changed(&exchange, &WifiExchange::peersChanged);
    exchange.setWifiOwnName("Kim's phone");
    exchange.startBrowser();
    auto* b = exchange.browser();
    ASSERT_TRUE(b);
    b->serviceFound("b", true);
    b->serviceFound("Kim's phone", true);
    b->serviceFound("A", false);
    EXPECT_EQ(exchange.peers(), QStringList({"A", "b"}));
    EXPECT_EQ(b->ownEntry(), "Kim's phone");
    EXPECT_EQ(changed.count(), 3);
    // Published again under another name: the old one is a peer now.
    exchange.setWifiOwnName("b");
    EXPECT_EQ(exchange.peers(), QStringList({"A", "Kim's phone"}));
    b->serviceRemoved("A", false);
    EXPECT_EQ(exchange.peers(), QStringList({"Kim's phone"}));
    EXPECT_EQ(changed.count(), 4);
    // "Kim's phone" was never reported as removed; the list empties because it goes with the
    // browser.
    exchange.dropBrowser();
    EXPECT_TRUE(exchange.peers().isEmpty());
}

// A port no peer can find is not left open.
TEST_F(WifiExchangeTest, NothingListensWhenTheServiceCannotBePublished) {
    QSignalSpy alerts(&exchange, &WifiExchange::serverAlert);
    exchange.setupWifi();
    // The result depends on the machine: no alert means that the service was published, and then
    // there is no failure to look at.
    if (alerts.isEmpty()) GTEST_SKIP() << "an Avahi daemon publishes the service here";
    EXPECT_EQ(alerts.at(0).at(0).toString(), "Failed enabling Bonjour server");
    EXPECT_FALSE(exchange.hasServer());
    // Port 0 stands for not listening.
    EXPECT_EQ(exchange.port(), 0);
}

// Two exchanges over loopback, the address given instead of resolved.
TEST_F(WifiExchangeTest, TwoInstancesExchangeAFlightOverLoopback) {
    WifiExchange receiver;
    QString error;
    // Port 0 lets the system choose a free port, which receiver.port() then tells.
    ASSERT_TRUE(receiver.listen("127.0.0.1", 0, &error)) << error.toStdString();
    QSignalSpy prompts(&receiver, &WifiExchange::flightReceived);
    QSignalSpy finished(&exchange, &WifiExchange::sendFinished);
    exchange.setWifiOwnName("Kim's phone");
    // The flight is given no sender name. The name that arrives is the exchange's own, filled in
    // on sending.
    exchange.sendFlight(flight("100", QString()), "127.0.0.1", receiver.port());
    // The ten bytes are the header. The payload waits out a pause of one second on the pinned
    // clock, so it comes only after the clock is moved and the sender is checked.
    ASSERT_TRUE(jl::runMainLoopUntil([&] { return receiver.receivedBytes() == 10; }, 5));
    jl::Clock::advance(1);
    exchange.checkStalls();
    ASSERT_TRUE(jl::runMainLoopUntil([&] { return !prompts.isEmpty(); }, 5));
    EXPECT_EQ(finished.count(), 1);
    auto got = receiver.wifiFlightObject();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->FlightNumber, "100");
    EXPECT_EQ(got->wifiSenderName, "Kim's phone");
    EXPECT_EQ(receiver.senderDescription(), "Kim's phone (127.0.0.1)");
    // The receiver closes; the sender's connection ends without a failure.
    QSignalSpy failed(&exchange, &WifiExchange::sendFailed);
    ASSERT_TRUE(jl::runMainLoopUntil([&] { return exchange.isStreamClosed(); }, 5));
    EXPECT_EQ(failed.count(), 0);
}

// Peers on loopback that mean harm, each against a receiver of its own: the
// clock stands still unless a case moves it, so only the rule under test can
// end a connection.
class HostilePeers : public WifiExchangeTest {
protected:
    // What a case works with: the receiver under test, and the raw sockets, which are kept here so
    // that runCase can look at their state after the case has played.
    struct Run {
        HostilePeers* t;
        WifiExchange& receiver;
        std::vector<std::unique_ptr<QTcpSocket>> raw;

        // A peer that writes what it likes.
        QTcpSocket& connectRaw() {
            raw.push_back(std::make_unique<QTcpSocket>());
            QTcpSocket& s = *raw.back();
            s.connectToHost("127.0.0.1", receiver.port());
            // An expectation and not an assertion, since a fatal assertion can only be used in a
            // function that returns nothing. Being connected does not yet mean that the receiver
            // has taken the connection up.
            EXPECT_TRUE(s.waitForConnected(5000));
            return s;
        }
        static void write(QTcpSocket& s, const QByteArray& bytes) {
            s.write(bytes);
            // Ends when everything is written, or when a wait brings no progress, as it does once
            // the receiver has closed the connection.
            while (s.bytesToWrite() > 0 && s.waitForBytesWritten(1000)) {
            }
        }
        // Turns the main loop instead of blocking on the socket: the receiver lives in the same
        // thread and can close the connection only while that loop runs.
        static bool closedByReceiver(QTcpSocket& s) {
            return jl::runMainLoopUntil(
                [&] { return s.state() == QAbstractSocket::UnconnectedState; }, 5);
        }
        // Everything the receiver was to do at once is done (prompts shown).
        void settle() {
            jl::runMainLoopUntil([&] { return jl::pendingPerforms(&receiver) == 0; }, 5);
        }
        void answer() { receiver.promptAnswered(); }
    };

    struct Case {
        const char* name;
        std::function<void(Run&)> play;
        QStringList prompted;  // flight numbers, in the order their prompts came
        QStringList refusals;  // the reasons connections were ended for
    };

    // Plays one case against a new receiver and records its prompts and refusals in the order they
    // come. The signals are connected before the case starts, so none is missed.
    void runCase(const Case& c) {
        SCOPED_TRACE(c.name);
        WifiExchange receiver;
        ASSERT_TRUE(receiver.listen("127.0.0.1", 0));
        QStringList prompted, refusals;
        QObject::connect(&receiver, &WifiExchange::flightReceived,
                         [&] { prompted << receiver.wifiFlightObject()->FlightNumber; });
        QObject::connect(&receiver, &WifiExchange::connectionRefused,
                         [&](const QString&, const QString& why) { refusals << why; });
        Run run{this, receiver, {}};
        c.play(run);
        run.settle();
        EXPECT_EQ(prompted, c.prompted);
        EXPECT_EQ(refusals.size(), c.refusals.size()) << refusals.join(" | ").toStdString();
        // Goes only as far as the shorter list, because a difference in length is reported above
        // without ending the test. Each expected text needs to be only a part of the reason given.
        for (int i = 0; i < std::min(refusals.size(), c.refusals.size()); ++i)
            EXPECT_TRUE(refusals[i].contains(c.refusals[i])) << refusals[i].toStdString();
        for (auto& s : run.raw)
            EXPECT_EQ(s->state(), QAbstractSocket::UnconnectedState)
                << "a raw peer still connected";
    }
};

TEST_F(HostilePeers, AreRefusedOrTimedOutAndNeverHoldTheReceiver) {
    const Case cases[] = {
        {"a stream of X where the header belongs",
         [](Run& r) {
             QTcpSocket& s = r.connectRaw();
             // 1,048,576 bytes without a digit: no length can be read from them, so the connection
             // is ended for its header and not for its size.
             Run::write(s, QByteArray(1 << 20, 'X'));
             EXPECT_TRUE(Run::closedByReceiver(s));
         },
         {},
         {"not ten digits"}},
        {"one byte every 15 s, with the frame's deadline set to 25 s",
         [](Run& r) {
             jl::Deployment::shared().set("wifi/frame_deadline", "25");
             QTcpSocket& s = r.connectRaw();
             // The receiver has to have taken up the connection before the clock moves, or the
             // connection would begin at the later time and its limits would run from there.
             ASSERT_TRUE(jl::runMainLoopUntil([&] { return r.receiver.isReceiving(); }, 5));
             for (int i = 1; i <= 2; ++i) {
                 jl::Clock::advance(15);
                 Run::write(s, "0");
                 // The byte has to arrive before the check, because its arrival is what starts the
                 // idle time again. At 15 s both limits hold; at 30 s the peer has been idle for
                 // only 15 s, but the frame is past its 25 s.
                 jl::runMainLoopUntil([&] { return r.receiver.receivedBytes() == i; }, 5);
                 r.receiver.checkStalls();
                 // Never idle for 20 s: only the deadline ends it, at 30 s.
                 EXPECT_EQ(r.receiver.isReceiving(), i == 1) << i;
             }
             EXPECT_TRUE(Run::closedByReceiver(s));
         },
         {},
         {"frame deadline"}},
        {"two peers racing one prompt",
         [](Run& r) {
             QTcpSocket& first = r.connectRaw();
             Run::write(first, frameOf(*flight("100", "First")));
             EXPECT_TRUE(Run::closedByReceiver(first));
             r.settle();
             // The second sender, while the first's prompt waits: refused, and told.
             WifiExchange sender;
             QSignalSpy failed(&sender, &WifiExchange::sendFailed);
             // The clock stands still, so this sender stays in the pause after its header. The
             // refusal reaches it there, before the payload, and the send counts as failed.
             sender.sendFlight(flight("200", "Second"), "127.0.0.1", r.receiver.port());
             EXPECT_TRUE(jl::runMainLoopUntil([&] { return !failed.isEmpty(); }, 5));
             EXPECT_EQ(r.receiver.wifiFlightObject()->FlightNumber, "100");
             // Once the prompt is answered, the next sender gets through.
             r.answer();
             QSignalSpy finished(&sender, &WifiExchange::sendFinished);
             sender.sendFlight(flight("300", "Third"), "127.0.0.1", r.receiver.port());
             // Exactly ten bytes, although a whole frame came in before: the count starts again
             // with a new connection.
             ASSERT_TRUE(jl::runMainLoopUntil([&] { return r.receiver.receivedBytes() == 10; }, 5));
             jl::Clock::advance(1);
             // It is the sender that gets checked, since the pause after the header is its own.
             sender.checkStalls();
             EXPECT_TRUE(jl::runMainLoopUntil([&] { return !finished.isEmpty(); }, 5));
         },
         {"100", "300"},
         {"busy"}},
        {"thirty frames, one after another",
         [](Run& r) {
             // Nobody answers the first prompt, so it blocks the 29 senders that follow.
             for (int i = 1; i <= 30; ++i) {
                 QTcpSocket& s = r.connectRaw();
                 Run::write(s, frameOf(*flight(QString::number(i))));
                 EXPECT_TRUE(Run::closedByReceiver(s)) << i;
             }
         },
         {"1"},
         QStringList(29, "busy")},
    };
    for (const Case& c : cases) runCase(c);
}

TEST_F(WifiExchangeTest, TheSenderIsNamedByItsAddressBeforeItsClaim) {
    const struct {
        const char* name;
        QStringList listedAt;  // published names whose service resolved to 10.0.0.7
        QString claimed;
        QString shown;
    } cases[] = {
        {"a claim with brackets, nobody listed",
         {},
         "Office phone (192.168.1.20)",
         "Office phone 192.168.1.20 (10.0.0.7)"},
        {"any kind of bracket", {}, "[a] {b} <c> \u300Cd\u300D", "a b <c> d (10.0.0.7)"},
        {"no claim", {}, "", "10.0.0.7"},
        {"brackets only", {}, "()", "10.0.0.7"},
        {"the address's one peer, whatever is claimed",
         {"Kim's phone"},
         "Boss (10.0.0.1)",
         "Kim's phone"},
        {"the claim among the address's peers",
         {"Kim's phone", "Kim's tablet"},
         "Kim's tablet",
         "Kim's tablet"},
        {"a claim the address's peers do not confirm",
         {"Kim's phone", "Kim's tablet"},
         "Boss",
         "Boss (10.0.0.7)"},
        {"this device's own name is no peer", {"Kim's phone", "Me"}, "Boss", "Kim's phone"},
    };
    exchange.setWifiOwnName("Me");
    // The directory stays as the last case filled it, and the check after the loop relies on that.
    for (const auto& c : cases) {
        jl::wifi::PeerDirectory& d = exchange.directory();
        // Clears the names of the case before. A "Kim's tablet" left over would give the last case
        // two peers at the address, and its claim would be shown instead of "Kim's phone".
        d.stop();
        // A peer at another address is listed in every case and must never lend its name to this
        // sender.
        d.found("Someone elsewhere");
        d.resolved("Someone elsewhere", "10.0.0.99");
        for (const QString& n : c.listedAt) {
            d.found(n);
            d.resolved(n, "10.0.0.7");
        }
        EXPECT_EQ(exchange.describeSender(c.claimed, "10.0.0.7:50123"), c.shown) << c.name;
    }
    // An IPv4 address that came in mapped into IPv6 is the same address.
    EXPECT_EQ(exchange.describeSender("Boss", "[::ffff:10.0.0.7]:50123"), "Kim's phone");
}

}  // namespace

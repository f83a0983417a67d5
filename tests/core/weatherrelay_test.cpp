#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/weatherrelay.h"
#include "platform/foundation/runloop.h"

using namespace jl;

namespace {

struct Observation : WeatherRecord {
    explicit Observation(int n) : n(n) {}
    int n;
};

// A stand-in for the feed parser: "feed:N" gives N records, each handed over on
// the main thread; "feed:broken" fails to parse.
class FakeParser : public TempFeedParser {
public:
    FakeParser(WeatherRelay& relay, std::atomic<int>* offMain) : relay_(relay), offMain_(offMain) {}
    void parseXMLFileAtURL(const QUrl& url) override {
        const QString what = url.path();
        if (what == "broken") {
            callOnMainAndWait([this] { relay_.endupdateTemp(); });
            return;
        }
        for (int i = 0; i < what.toInt(); ++i) {
            std::this_thread::yield();
            callOnMainAndWait([this, i] {
                if (!isMainThread()) ++*offMain_;
                relay_.updateTemp(std::make_shared<Observation>(i));
            });
        }
        // A record-less hand-over adds nothing.
        callOnMainAndWait([this] { relay_.updateTemp(nullptr); });
    }

private:
    WeatherRelay& relay_;
    std::atomic<int>* offMain_;
};

class WeatherRelayTest : public ::testing::Test {
protected:
    void SetUp() override {
        relay.setParserFactory(
            [this](WeatherRelay& r) { return std::make_unique<FakeParser>(r, &offMain); });
        relay.setActivityIndicator([this](bool on) {
            if (!isMainThread()) ++offMain;
            indicator = on;
        });
    }
    // Runs the relay on a thread of its own, as the weather screen does.
    std::optional<bool> relayOnThread(const char* url) {
        std::atomic<bool> done{false};
        std::optional<bool> result;
        std::thread t([&] {
            relay.pareseTempXml(QUrl(url), [&](bool any) { result = any; });
            done = true;
        });
        runMainLoopUntil([&] { return done.load(); }, 10.0);
        t.join();
        return result;
    }

    WeatherRelay relay;
    std::atomic<int> offMain{0};
    bool indicator = false;
};

}  // namespace

TEST_F(WeatherRelayTest, OneObservationThenASecondCallReplacesIt) {
    EXPECT_EQ(relayOnThread("feed:1"), std::optional<bool>(true));
    ASSERT_EQ(relay.tempObjects().size(), 1);
    EXPECT_FALSE(indicator);
    EXPECT_EQ(relayOnThread("feed:3"), std::optional<bool>(true));
    const auto records = relay.tempObjects();
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(std::static_pointer_cast<Observation>(records[2])->n, 2);
    EXPECT_EQ(offMain, 0);
}

TEST_F(WeatherRelayTest, NothingArrivedOrBrokenFeed) {
    relayOnThread("feed:2");
    EXPECT_EQ(relayOnThread("feed:broken"), std::optional<bool>(false));
    EXPECT_TRUE(relay.tempObjects().isEmpty());
    EXPECT_FALSE(indicator);
    EXPECT_EQ(relayOnThread("feed:0"), std::optional<bool>(false));
    // Without a parser (no airport screens yet) the screen hears NO.
    relay.setParserFactory({});
    EXPECT_EQ(relayOnThread("feed:4"), std::optional<bool>(false));
}

TEST_F(WeatherRelayTest, ConcurrentCallsEachSeeTheirOwnCompleteList) {
    // Two weather screens ask at once; every callback must see exactly the records
    // of its own feed, and every write happens on the main thread.
    constexpr int kRounds = 20;
    std::atomic<int> finished{0};
    std::atomic<int> wrong{0};
    auto worker = [&](int count) {
        for (int i = 0; i < kRounds; ++i) {
            relay.pareseTempXml(QUrl(QString("feed:%1").arg(count)), [&, count](bool any) {
                if (!any || relay.tempObjects().size() != count) ++wrong;
            });
        }
        ++finished;
    };
    std::thread a(worker, 2), b(worker, 5);
    runMainLoopUntil([&] { return finished.load() == 2; }, 30.0);
    a.join();
    b.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(offMain, 0);
}

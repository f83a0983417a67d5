// The push channel and the push service's registration steps.
#include <gtest/gtest.h>

#include <QJsonDocument>

#include "alertserver.h"
#include "platform/foundation/deployment.h"
#include "platform/foundation/runloop.h"
#include "platform/foundation/userdefaults.h"
#include "platform/system/push.h"
#include "services.h"
#include "services/alerts/detailsneighbour.h"
#include "standin.h"
#include "support/appfixture.h"
#include "support/standins.h"

using namespace jl;

namespace {

// Each test gets its own defaults file and a running server. The base set-up comes first because
// the defaults file is placed in the directory the base class provides.
class Push : public jltest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        UserDefaults::setStandardPath(dir.filePath("defaults.ini"));
        // A fatal assertion inside a helper returns from that helper alone; the wrapper also ends
        // the set-up here, so that no later step builds on servers that failed to start.
        ASSERT_NO_FATAL_FAILURE(jltest::startStandins(server));
    }
    void TearDown() override {
        // The push service is shared by the whole process and outlives the test, so it is
        // unregistered first, while the server it talks to is still running.
        PushService::shared().unregister();
        server.stop();
        UserDefaults::setStandardPath({});
        AppTest::TearDown();
    }
    standin::Server server;
};

TEST_F(Push, TheChannelHandsOutATokenAndDeliversOnlyWellShapedPayloads) {
    QByteArray token;
    QList<QVariantMap> received;
    PushService::Handlers h;
    h.didRegister = [&](const QByteArray& t) { token = t; };
    h.didReceive = [&](const QVariantMap& p) { received << p; };
    QString failure;
    h.didFail = [&](const QString& e) { failure = e; };
    PushService::shared().registerForRemoteNotifications(h);
    // Either outcome ends the wait, so a refused registration shows up in the next line with its
    // own text instead of as a timeout.
    ASSERT_TRUE(runMainLoopUntil([&] { return !token.isEmpty() || !failure.isEmpty(); }, 5));
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(token.size(), 32);
    auto& alerts = standin::AlertServer::on(server);
    const std::string hex = token.toHex().toStdString();
    // The server knows a device by its token in hex. The pushes below are addressed with it, so
    // the device must be connected before they are sent.
    ASSERT_EQ(alerts.connectedTokens().count(hex), 1u);

    // In turn: an array, no JSON, an object without "aps", and an "aps" that is not an object. The
    // server still reports each as sent, because judging the shape is left to the receiving side.
    for (const char* bad : {"[1,2]", "not json", R"({"trackingid":"x"})", R"({"aps":"text"})"})
        ASSERT_TRUE(alerts.push(hex, bad));
    ASSERT_TRUE(alerts.push(hex, R"({"aps":{"alert":"Gate changed"},"trackingid":"AA,1,x"})"));
    ASSERT_TRUE(runMainLoopUntil([&] { return !received.isEmpty(); }, 5));
    // The good payload was sent last. Running the loop a little longer gives a wrongly accepted
    // one time to arrive and spoil the count of one.
    runMainLoopFor(0.1);
    ASSERT_EQ(received.size(), 1) << "the malformed payloads were dropped";
    EXPECT_EQ(received[0].value("trackingid").toString(), "AA,1,x");
    EXPECT_FALSE(alerts.push("0000", "{}")) << "no such device";
}

TEST_F(Push, AnOverlongLineIsDroppedWholeAndNoPieceOfItIsDelivered) {
    QByteArray token;
    QList<QVariantMap> received;
    PushService::Handlers h;
    h.didRegister = [&](const QByteArray& t) { token = t; };
    h.didReceive = [&](const QVariantMap& p) { received << p; };
    PushService::shared().registerForRemoteNotifications(h);
    ASSERT_TRUE(runMainLoopUntil([&] { return !token.isEmpty(); }, 5));
    auto& alerts = standin::AlertServer::on(server);
    const std::string hex = token.toHex().toStdString();
    // Its tail alone would read as a payload.
    const std::string forged = R"({"aps":{"alert":"forged"},"trackingid":"F"})";
    // JSON allows leading spaces, so the 204,800 spaces plus the object would parse as a payload
    // if read whole. Length alone is the reason to drop this line.
    ASSERT_TRUE(alerts.push(hex, std::string(200 * 1024, ' ') + forged));
    // A normal line straight after the long one shows that reading picks up again at the next
    // newline.
    ASSERT_TRUE(alerts.push(hex, R"({"aps":{"alert":"Gate changed"},"trackingid":"G"})"));
    ASSERT_TRUE(runMainLoopUntil([&] { return !received.isEmpty(); }, 5));
    runMainLoopFor(0.1);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].value("trackingid").toString(), "G");
}

TEST(LineReader, KeepsLinesWithinTheCapHowEverTheBytesArrive) {
    struct Case {
        std::vector<QByteArray> chunks;
        QStringList lines;
    } cases[] = {
        {{"ab\ncd\n"}, {"ab", "cd"}},
        {{"a", "b", "\n", "c", "d\n"}, {"ab", "cd"}},
        {{"12345678\nok\n"}, {"12345678", "ok"}},
        // Past the cap: dropped up to its newline, whether it came at once or in pieces.
        {{"123456789\nok\n"}, {"ok"}},
        {{"12345", "6789tail\nok\n"}, {"ok"}},
        {{"1234567", "89", "0123", "\n", "ok\n"}, {"ok"}},
        {{"123456789", "tail", "\nok\n"}, {"ok"}},
        // An unfinished line is held, not delivered.
        {{"ok\npart"}, {"ok"}},
    };
    for (const auto& c : cases) {
        // With a cap of 8, "12345678" just fits and "123456789" is one byte over.
        LineReader reader(8);
        QStringList got;
        qsizetype most = 0;
        for (const QByteArray& chunk : c.chunks) {
            reader.feed(chunk, [&](const QByteArray& l) { got << QString::fromLatin1(l); });
            // The fill level is taken after each chunk, so a reader that collected a long line
            // first and dropped it at the newline would fail too.
            most = std::max(most, reader.buffered());
        }
        EXPECT_EQ(got, c.lines) << c.chunks.front().toStdString();
        EXPECT_LE(most, 8);
    }
}

TEST_F(Push, TheTokenIsStoredAsLowercaseHexAndAnnounced) {
    AppDetailsNeighbour services;
    // The first two bytes catch formatting slips: 0x0a must keep its leading zero, and 0xff must
    // come out as two lowercase digits. The 32 bytes make 64 digits.
    QByteArray bytes(32, '\x11');
    bytes[0] = '\x0a';
    bytes[1] = '\xff';
    services.didRegisterForRemoteNotificationsWithDeviceToken(bytes);
    const QString stored = UserDefaults::standard().stringForKey("APNSDeviceToken");
    EXPECT_TRUE(stored.startsWith("0aff1111")) << stored.toStdString();
    EXPECT_EQ(stored.size(), 64);
    auto& alerts = standin::AlertServer::on(server);
    ASSERT_TRUE(runMainLoopUntil([&] { return !alerts.lastUsers().isEmpty(); }, 5));
    EXPECT_EQ(alerts.lastUsers().value("device_token").toString(), stored);
    EXPECT_EQ(alerts.lastUsers().value("status_change").toString(), "true");

    // A failed registration must also clear the token stored by the earlier success, so that no
    // stale one is left.
    services.didFailToRegisterForRemoteNotificationsWithError("no service");
    EXPECT_FALSE(UserDefaults::standard().hasKey("APNSDeviceToken"));
}

}  // namespace

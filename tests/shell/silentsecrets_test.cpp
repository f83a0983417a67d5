// A desktop whose secret store D-Bus starts on demand and that keeps its callers
// waiting: the application shows its first window without asking it, asks it
// afterwards (once, and only when a secret was kept there) without waiting for
// it, and goes on meanwhile. Run on a private
// session bus by tests/app/silent-secrets.sh (ctest secrets.silent-store).
#include <QLoggingCategory>
#include <QMutex>

#include "platform/system/secretstore.h"
#include "support/startedapp.h"

using namespace jl;

namespace {

// The secret store's own record of its asks and answers.
QStringList g_secretLog;
QtMessageHandler g_previousHandler = nullptr;

void recordSecretStore(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (context.category && QLatin1String(context.category) == "jetlore.store.secrets")
        g_secretLog << text;
    else if (g_previousHandler)
        g_previousHandler(type, context, text);
}

class SilentSecretStore : public jltest::StartedAppTest {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("JETLORE_SILENT_SECRETS"))
            GTEST_SKIP() << "runs on the private session bus of tests/app/silent-secrets.sh";
        StartedAppTest::SetUp();
        waitForSignIns = false;  // they are never read here
        QLoggingCategory::setFilterRules(QStringLiteral("jetlore.store.secrets.debug=true"));
        g_previousHandler = qInstallMessageHandler(recordSecretStore);
    }
    void TearDown() override {
        if (qEnvironmentVariableIsEmpty("JETLORE_SILENT_SECRETS")) return;
        qInstallMessageHandler(g_previousHandler);
        QLoggingCategory::setFilterRules(QString());
        StartedAppTest::TearDown();
    }
    static int asks() { return int(g_secretLog.filter(QStringLiteral("asking")).size()); }
    static int answers() { return int(g_secretLog.filter(QStringLiteral("answered")).size()); }
};

}  // namespace

TEST_F(SilentSecretStore, TheFirstFrameComesBeforeAnyAskAndTheWindowGoesOnWhileItWaits) {
    // A user who kept a sign-in there (the defaults name its owner): the store is
    // asked once the window shows; one who kept none: it is asked nothing at all.
    const QString owner =
        QStringLiteral("jetlore:%1|%1|%2").arg(PlenkoObject::apiRoot().host()).arg(0x6f617574);
    for (const bool kept : {true, false}) {
        for (DeviceFamily family : {DeviceFamily::Tablet, DeviceFamily::Phone}) {
            SCOPED_TRACE(std::string(family == DeviceFamily::Tablet ? "tablet" : "phone") +
                         (kept ? ", a sign-in kept" : ", nothing kept"));
            if (kept)
                UserDefaults::standard().setString(QLatin1String(SecretStore::kMarkerKey), owner);
            else
                UserDefaults::standard().removeObject(QLatin1String(SecretStore::kMarkerKey));
            // The store is found out anew, as by a new process.
            SecretStore::shared().setBackend(SecretStore::Backend::Automatic);
            PlenkoObject::sharedPlenkoObject().reset();
            g_secretLog.clear();
            int asksAtFirstFrame = -1, answersAtFirstFrame = -1;
            startApp(family, 4.2, false, {}, [&](AppDelegate&) {
                window->afterFirstFrame(window.get(), [&] {
                    asksAtFirstFrame = asks();
                    answersAtFirstFrame = answers();
                });
            });
            ASSERT_TRUE(runMainLoopUntil([&] { return asksAtFirstFrame >= 0; }, 5));
            EXPECT_EQ(answersAtFirstFrame, 0) << "the first frame waited for the secret store";
            EXPECT_EQ(asksAtFirstFrame, 0) << "the secret store was asked before the first frame";

            // Asked once the window shows, when there is something to read: the
            // loop runs on while the store is silent.
            if (kept) {
                ASSERT_TRUE(runMainLoopUntil([] { return asks() > 0; }, 5))
                    << "the sign-ins were never read";
            }
            int turns = 0;
            QTimer ticks;
            QObject::connect(&ticks, &QTimer::timeout, [&] { ++turns; });
            ticks.start(1);
            ASSERT_TRUE(runMainLoopUntil([&] { return turns >= 3; }, 5));
            EXPECT_EQ(asks(), kept ? 1 : 0) << g_secretLog.join(", ").toStdString();
            EXPECT_EQ(answers(), 0);
            EXPECT_FALSE(SecretStore::shared().decidedBackend().has_value());
            EXPECT_EQ(delegate().hasReadSignIns(), !kept);
            EXPECT_TRUE(window->isVisible());

            endApp();
        }
    }
}

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <future>

#include "platform/foundation/runloop.h"
#include "platform/services/netmodule.h"

using namespace jl;

namespace {

// The file of a shared library this process has loaded (one without the
// module's entry point).
QString loadedLibraryOf(const void* symbol) {
    Dl_info info{};
    // dladdr returns zero when no loaded object contains the address. The empty string then stops
    // the test at its ASSERT, before an empty path could be taken for a case.
    if (!dladdr(symbol, &info) || !info.dli_fname) return {};
    return QString::fromLocal8Bit(info.dli_fname);
}

TEST(NetModule, AFileThatIsNoModuleIsRefusedWithTheReason) {
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("jetlore-net.so"));
    {
        // The inner scope closes the file, which flushes the buffered text to disk before the
        // loader opens it.
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a library\n");
    }
    const QString qtCore =
        loadedLibraryOf(reinterpret_cast<const void*>(&QCoreApplication::applicationDirPath));
    ASSERT_FALSE(qtCore.isEmpty());

    struct Case {
        QString path;
        const char* reason;
    } cases[] = {
        {dir.filePath(QStringLiteral("absent.so")), "cannot load the network module"},
        {text, "cannot load the network module"},
        {qtCore, "not a network module"},
    };
    // Each refusal must name the file as well as the reason. The text file fails while loading,
    // whereas the Qt library loads and fails only at the later check for a module.
    for (const Case& c : cases) {
        QString error;
        EXPECT_EQ(loadNetModuleFrom(c.path, &error), nullptr) << qPrintable(c.path);
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << qPrintable(error);
        EXPECT_TRUE(error.contains(QFileInfo(c.path).fileName())) << qPrintable(error);
    }
}

TEST(NetModule, ALinkedInModuleIsTheOneEveryThreadGets) {
    QString why;
    EXPECT_TRUE(netModuleAvailable(&why)) << qPrintable(why);
    // The explicit async policy forces a second thread; the default policy may defer the lambda
    // until get() and run it on this one.
    auto other = std::async(std::launch::async, [] { return &netModule(); });
    NetModule* here = &netModule();
    EXPECT_EQ(other.get(), here);
    EXPECT_EQ(&netModule(), here);
    EXPECT_TRUE(netModuleLoaded());
    EXPECT_TRUE(netModuleError().isEmpty());
    // It works: a loopback address is told from a name.
    EXPECT_TRUE(here->isLoopbackAddress(QStringLiteral("127.0.0.1")));
    EXPECT_TRUE(here->isLoopbackAddress(QStringLiteral("::1")));
    EXPECT_FALSE(here->isLoopbackAddress(QStringLiteral("localhost.example")));
}

TEST(NetModule, WithoutTheModuleEveryTransferFailsWithTheReasonAndNothingListens) {
    const QString why = QStringLiteral("cannot load the network module: no such file");
    std::unique_ptr<NetModule> none = unavailableNetModule(why);
    HttpRequest request;
    request.url = QUrl(QStringLiteral("https://flights.example/status"));

    const HttpResponse blocking = none->fetchBlocking(request);
    EXPECT_FALSE(blocking.ok);
    EXPECT_EQ(blocking.error, why);
    EXPECT_EQ(none->checkFetchableUrl(request.url, {}), why) << "no URL passes";

    // Asynchronous answers come later, from the loop, once; a cancelled one never.
    QList<HttpResponse> answers;
    int cancelledCalls = 0;
    none->fetchAsync(request, [&](const HttpResponse& r) { answers << r; });
    const quint64 cancelled =
        none->fetchAsync(request, [&](const HttpResponse&) { ++cancelledCalls; });
    none->cancelFetch(cancelled);
    EXPECT_TRUE(answers.isEmpty()) << "answered before the caller returned";
    ASSERT_TRUE(runMainLoopUntil([&] { return !answers.isEmpty(); }, 5));
    // The wait above ends at the first answer. This further run, whose condition is never true,
    // gives a duplicate or the cancelled request's answer time to show up before the counts are
    // checked.
    runMainLoopUntil([] { return false; }, 0.05);
    ASSERT_EQ(answers.size(), 1);
    EXPECT_FALSE(answers.first().ok);
    EXPECT_EQ(answers.first().error, why);
    EXPECT_EQ(cancelledCalls, 0);

    QString failed;
    PushService::Handlers push;
    // A wrong success also fills the string, so the wait ends at once and the comparison with the
    // reason fails showing "registered".
    push.didRegister = [&](const QByteArray&) { failed = QStringLiteral("registered"); };
    push.didFail = [&](const QString& e) { failed = e; };
    none->pushRegister(QUrl(QStringLiteral("https://push.example/connect")), push);
    ASSERT_TRUE(runMainLoopUntil([&] { return !failed.isEmpty(); }, 5));
    EXPECT_EQ(failed, why);
    EXPECT_FALSE(none->pushConnected());

    QObject owner;
    EXPECT_EQ(none->listenLocal(QStringLiteral("jetlore-test-channel"), &owner, {}), nullptr);
    EXPECT_FALSE(none->sendLocal(QStringLiteral("jetlore-test-channel"), "jetlore://x"));
    EXPECT_EQ(none->localNetworkStatus(), 0);
}

}  // namespace

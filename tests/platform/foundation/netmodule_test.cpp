#include <gtest/gtest.h>

#include <dlfcn.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QNetworkInformation>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <future>

#include "platform/foundation/deployment.h"
#include "platform/foundation/runloop.h"
#include "platform/system/lazymodule.h"
#include "platform/system/netmodule.h"

using namespace jl;

namespace {

// The file of a shared library this process has loaded (one without the
// module's entry point).
QString loadedLibraryOf(const void* symbol) {
    Dl_info info{};
    if (!dladdr(symbol, &info) || !info.dli_fname) return {};
    return QString::fromLocal8Bit(info.dli_fname);
}

TEST(NetModule, AFileThatIsNoModuleIsRefusedWithTheReason) {
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("jetlore-net.so"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a library\n");
    }
    const QString qtCore =
        loadedLibraryOf(reinterpret_cast<const void*>(&QCoreApplication::applicationDirPath));
    ASSERT_FALSE(qtCore.isEmpty());
    // A Qt plugin of another kind: refused by its metadata, without loading it.
    const QString otherPlugin =
        QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms/libqminimal.so");
    ASSERT_TRUE(QFileInfo::exists(otherPlugin)) << qPrintable(otherPlugin);

    struct Case {
        QString path;
        const char* reason;
    } cases[] = {
        {dir.filePath(QStringLiteral("absent.so")), "cannot load the network module"},
        {text, "cannot load the network module"},
        {qtCore, "not a network module"},
        {otherPlugin, "not a network module"},
    };
    for (const Case& c : cases) {
        QString error;
        NetConcerns module;
        EXPECT_FALSE(loadNetModuleFrom(c.path, &module, &error)) << qPrintable(c.path);
        EXPECT_EQ(module.transfers, nullptr);
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << qPrintable(error);
        EXPECT_TRUE(error.contains(QFileInfo(c.path).fileName())) << qPrintable(error);
    }
    EXPECT_EQ(dlopen(QFile::encodeName(otherPlugin).constData(), RTLD_NOW | RTLD_NOLOAD), nullptr)
        << "loaded to be refused";
}

// The module the application loads: it takes the host's functions and needs no
// symbol of the program that loads it (this one exports none either).
TEST(NetModule, TheSharedModuleLoadsAndCallsTheHostThroughItsTable) {
    const QString path = jl::lazyModulePath(QStringLiteral("jetlore-net.so"));
    QString error;
    NetConcerns module;
    ASSERT_TRUE(loadNetModuleFrom(path, &module, &error)) << qPrintable(error);
    ASSERT_NE(module.transfers, nullptr);
    EXPECT_NE(module.transfers, &netTransfers()) << "the linked-in copy, not the file's";
    EXPECT_TRUE(module.push && module.handOff && module.information && module.localPeers);
    EXPECT_TRUE(module.transfers->isLoopbackAddress(QStringLiteral("::1")));

    // The deployment's plain-http rule is the host's, read through the table.
    const QUrl plain(QStringLiteral("http://flights.example/status"));
    const QString key = QStringLiteral("network/plain_http_hosts");
    Deployment::shared().set(key, QString());
    const QString refused = module.transfers->checkFetchableUrl(plain, {});
    Deployment::shared().set(key, QStringLiteral("flights.example"));
    const QString allowed = module.transfers->checkFetchableUrl(plain, {});
    Deployment::shared().reset();
    EXPECT_TRUE(refused.contains(QLatin1String("plain http"))) << qPrintable(refused);
    EXPECT_EQ(allowed, QString());
}

TEST(NetModule, ALinkedInModuleIsTheOneEveryThreadGets) {
    QString why;
    EXPECT_TRUE(netModuleAvailable(&why)) << qPrintable(why);
    auto other = std::async(std::launch::async, [] { return &netTransfers(); });
    NetTransfers* here = &netTransfers();
    EXPECT_EQ(other.get(), here);
    EXPECT_EQ(&netTransfers(), here);
    EXPECT_TRUE(netModuleLoaded());
    EXPECT_TRUE(netModuleError().isEmpty());
    // It works: a loopback address is told from a name.
    EXPECT_TRUE(here->isLoopbackAddress(QStringLiteral("127.0.0.1")));
    EXPECT_TRUE(here->isLoopbackAddress(QStringLiteral("::1")));
    EXPECT_FALSE(here->isLoopbackAddress(QStringLiteral("localhost.example")));
    // One object answers every concern, and it belongs to the main thread.
    auto* plugin = dynamic_cast<QObject*>(here);
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(qobject_cast<NetPush*>(plugin), &netPush());
    EXPECT_EQ(qobject_cast<NetHandOff*>(plugin), &netHandOff());
    EXPECT_EQ(qobject_cast<NetInformation*>(plugin), &netInformation());
    EXPECT_EQ(qobject_cast<NetLocalPeers*>(plugin), &netLocalPeers());
    EXPECT_EQ(plugin->thread(), QCoreApplication::instance()->thread());
}

// Loaded ahead on a worker: what waits for the module runs on the main thread
// once it is loaded, in its order, without a caller that went first; the module's
// objects belong to the main thread. Run in a process of its own, which has not
// loaded the module yet.
// Prepares the module and waits for it as the start does; 0 when all went as it
// should, else which check failed.
int prepareAndWait() {
    if (netModuleLoaded()) return 2;
    QStringList log;
    QObject context;
    auto* gone = new QObject;
    const auto note = [&log](const char* name) {
        return [&log, name] {
            log << (QThread::currentThread() == QCoreApplication::instance()->thread()
                        ? QString::fromLatin1(name)
                        : QStringLiteral("off the main thread"));
        };
    };
    prepareNetModule();
    whenNetModuleLoaded(&context, note("a"));
    whenNetModuleLoaded(gone, note("gone"));
    whenNetModuleLoaded(&context, note("b"));
    delete gone;
    if (!log.isEmpty()) return 3;  // they wait for the main loop
    if (!runMainLoopUntil([&] { return log.size() >= 2; }, 10)) return 4;
    QCoreApplication::processEvents();
    if (log != QStringList{QStringLiteral("a"), QStringLiteral("b")}) return 5;
    if (!netModuleLoaded()) return 6;
    auto* plugin = dynamic_cast<QObject*>(&netTransfers());
    if (!plugin || plugin->thread() != QCoreApplication::instance()->thread()) return 7;
    // Once loaded, at once.
    whenNetModuleLoaded(&context, note("c"));
    return log.size() == 3 && log.last() == QLatin1String("c") ? 0 : 8;
}

// Loaded ahead on a worker: what waits for the module runs on the main thread
// once it is loaded, in its order, without a caller that went first; the module's
// objects belong to the main thread. Run in a process of its own, which has not
// loaded the module yet.
TEST(NetModule, PreparedOnAWorkerWhatWaitsForItRunsOnTheMainThreadOnceLoaded) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(prepareAndWait()), ::testing::ExitedWithCode(0), "");
}

// The system's network information plugins, loaded ahead on the module's worker:
// what waits for them runs on the main thread once they are loaded, in its order;
// no backend is made there: the first status makes it on the main thread, whose
// loop delivers its reports. 0 when all went as it should, else which check failed.
int prepareInformationAndWait() {
    if (netModuleLoaded() || QNetworkInformation::instance()) return 2;
    const QDir plugins(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                       QStringLiteral("/networkinformation"));
    const QStringList files = plugins.entryList({QStringLiteral("*.so")}, QDir::Files);
    if (files.isEmpty()) return 3;
    const auto loaded = [&plugins](const QString& file) {
        void* handle =
            dlopen(QFile::encodeName(plugins.filePath(file)).constData(), RTLD_NOW | RTLD_NOLOAD);
        if (handle) dlclose(handle);
        return handle != nullptr;
    };
    if (std::any_of(files.begin(), files.end(), loaded)) return 4;
    QStringList log;
    QObject context;
    const auto note = [&log](const char* name) {
        return [&log, name] {
            log << (QThread::currentThread() == QCoreApplication::instance()->thread()
                        ? QString::fromLatin1(name)
                        : QStringLiteral("off the main thread"));
        };
    };
    whenNetInformationPrepared(&context, note("a"));
    whenNetInformationPrepared(&context, note("b"));
    if (!log.isEmpty()) return 5;  // they wait for the main loop
    if (!runMainLoopUntil([&] { return log.size() >= 2; }, 10)) return 6;
    QCoreApplication::processEvents();
    if (log != QStringList{QStringLiteral("a"), QStringLiteral("b")}) return 7;
    if (!netModuleLoaded()) return 8;
    if (!std::all_of(files.begin(), files.end(), loaded)) return 9;
    if (QNetworkInformation::instance()) return 10;  // made off the main thread
    netInformation().localNetworkStatus();
    if (QNetworkInformation* made = QNetworkInformation::instance();
        made && made->thread() != QCoreApplication::instance()->thread())
        return 11;
    // Once prepared, at once.
    whenNetInformationPrepared(&context, note("c"));
    return log.size() == 3 && log.last() == QLatin1String("c") ? 0 : 12;
}

TEST(NetModule, TheNetworkInformationPluginsAreLoadedOnAWorkerAndItsBackendMadeOnTheMainThread) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(prepareInformationAndWait()), ::testing::ExitedWithCode(0), "");
}

TEST(NetModule, WithoutTheModuleEveryTransferFailsWithTheReasonAndNothingListens) {
    const QString why = QStringLiteral("cannot load the network module: no such file");
    const NetConcerns none = unavailableNetModule(why);
    HttpRequest request;
    request.url = QUrl(QStringLiteral("https://flights.example/status"));

    const HttpResponse blocking = none.transfers->fetchBlocking(request);
    EXPECT_FALSE(blocking.ok);
    EXPECT_EQ(blocking.error, why);
    EXPECT_EQ(none.transfers->checkFetchableUrl(request.url, {}), why) << "no URL passes";

    // Asynchronous answers come later, from the loop, once; a cancelled one never.
    QList<HttpResponse> answers;
    int cancelledCalls = 0;
    none.transfers->fetchAsync(request, [&](const HttpResponse& r) { answers << r; });
    const quint64 cancelled =
        none.transfers->fetchAsync(request, [&](const HttpResponse&) { ++cancelledCalls; });
    none.transfers->cancelFetch(cancelled);
    EXPECT_TRUE(answers.isEmpty()) << "answered before the caller returned";
    ASSERT_TRUE(runMainLoopUntil([&] { return !answers.isEmpty(); }, 5));
    runMainLoopUntil([] { return false; }, 0.05);
    ASSERT_EQ(answers.size(), 1);
    EXPECT_FALSE(answers.first().ok);
    EXPECT_EQ(answers.first().error, why);
    EXPECT_EQ(cancelledCalls, 0);

    QString failed;
    PushService::Handlers push;
    push.didRegister = [&](const QByteArray&) { failed = QStringLiteral("registered"); };
    push.didFail = [&](const QString& e) { failed = e; };
    none.push->open(QUrl(QStringLiteral("https://push.example/connect")), push);
    ASSERT_TRUE(runMainLoopUntil([&] { return !failed.isEmpty(); }, 5));
    EXPECT_EQ(failed, why);
    EXPECT_FALSE(none.push->isOpen());

    QObject owner;
    EXPECT_EQ(none.handOff->listen(QStringLiteral("jetlore-test-channel"), &owner, {}), nullptr);
    EXPECT_FALSE(none.handOff->send(QStringLiteral("jetlore-test-channel"), "jetlore://x"));
    EXPECT_EQ(none.information->localNetworkStatus(), 0);
}

}  // namespace

#include "netmodule.h"

#include <unistd.h>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QPluginLoader>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "platform/foundation/deployment.h"
#include "platform/foundation/logging.h"
#include "platform/foundation/runloop.h"

namespace jl {

namespace {

std::once_flag loadOnce;
std::atomic<bool> loadTried{false};
NetConcerns loaded;
QString loadError;

// Stands in when the module cannot be loaded: every transfer fails with the
// reason, nothing listens.
class MissingNetModule : public NetTransfers,
                         public NetPush,
                         public NetHandOff,
                         public NetInformation,
                         public NetLocalPeers {
public:
    explicit MissingNetModule(QString why) : why_(std::move(why)) {}

    QString checkFetchableUrl(const QUrl&, const HttpHeaders&) override { return why_; }
    QString checkRedirect(const QUrl&, const QUrl&, const HttpHeaders&) override { return why_; }
    HttpResponse fetchBlocking(const HttpRequest&) override { return failed(); }
    quint64 fetchAsync(const HttpRequest&, FetchCallback done) override {
        const quint64 id = nextId_.fetch_add(1);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            pending_.insert(id);
        }
        // As a transfer's: later, on the main loop, and never once cancelled.
        callOnMain([this, id, done = std::move(done), r = failed()] {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (!pending_.erase(id)) return;
            }
            if (done) done(r);
        });
        return id;
    }
    void cancelFetch(quint64 id) override {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_.erase(id);
    }
    void screenChosenAddress(const QUrl&, const QUrl&,
                             std::function<void(const QString& why)> done) override {
        callOnMain([done = std::move(done), why = why_] { done(why); });
    }
    bool isLoopbackAddress(const QString&) override { return false; }

    void open(const QUrl&, PushService::Handlers handlers) override {
        if (handlers.didFail) callOnMain([h = std::move(handlers.didFail), w = why_] { h(w); });
    }
    void close() override {}
    bool isOpen() override { return false; }

    QObject* listen(const QString&, QObject*, std::function<void(const QByteArray&)>) override {
        return nullptr;
    }
    bool send(const QString&, const QByteArray&) override { return false; }

    void prepare() override {}
    int localNetworkStatus() override { return 0; }
    QMetaObject::Connection watch(QObject*, std::function<void()>) override { return {}; }

    std::unique_ptr<TcpListener> listenTcp(const QString&, quint16, AcceptHandler,
                                           QString* error) override {
        if (error) *error = why_;
        return nullptr;
    }
    std::unique_ptr<TcpStream> connectTcp(const QString&, quint16) override {
        return std::make_unique<FailedStream>(why_);
    }
    std::unique_ptr<DnsSdOperation> dnssdRegister(const QString&, const QString&, const QString&,
                                                  quint16, DnsSdRegisterHandlers,
                                                  QString* error) override {
        if (error) *error = why_;
        return nullptr;
    }
    std::unique_ptr<DnsSdOperation> dnssdBrowse(const QString&, const QString&, DnsSdBrowseHandlers,
                                                QString* error) override {
        if (error) *error = why_;
        return nullptr;
    }
    std::unique_ptr<DnsSdOperation> dnssdResolve(const QString&, const QString&, const QString&,
                                                 DnsSdResolveHandlers, QString* error) override {
        if (error) *error = why_;
        return nullptr;
    }

private:
    // A connection that fails from the main loop, as a refused one does.
    class FailedStream : public TcpStream {
    public:
        explicit FailedStream(QString why) : why_(std::move(why)) {}
        ~FailedStream() override { *alive_ = false; }
        void setHandlers(Handlers h) override {
            handlers_ = std::move(h);
            callOnMain([this, alive = alive_] {
                if (*alive && handlers_.failed) handlers_.failed(why_);
            });
        }
        qint64 read(char*, qint64) override { return -1; }
        qint64 bytesAvailable() const override { return 0; }
        qint64 write(const char*, qint64) override { return -1; }
        qint64 bytesToWrite() const override { return 0; }
        QString peer() const override { return {}; }

    private:
        QString why_;
        Handlers handlers_;
        std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    };

    HttpResponse failed() const {
        HttpResponse r;
        r.error = why_;
        return r;
    }
    QString why_;
    std::atomic<quint64> nextId_{1};
    std::mutex mutex_;
    std::set<quint64> pending_;
};

// The host functions handed to the module.
const NetHost& host() {
    static const NetHost table{
        [](const QString& key) { return Deployment::shared().value(key); },
        [](const QString& h) { return Deployment::shared().plainHttpAllowed(h); },
        &callOnMain,
        &callOnMainAndWait,
        &safeForLog,
        &lcNet,
    };
    return table;
}

// The plugin's concerns, with the host attached; false when it lacks one.
bool concernsOf(QObject* plugin, NetConcerns* out) {
    auto* module = qobject_cast<NetModule*>(plugin);
    NetConcerns c;
    c.transfers = qobject_cast<NetTransfers*>(plugin);
    c.push = qobject_cast<NetPush*>(plugin);
    c.handOff = qobject_cast<NetHandOff*>(plugin);
    c.information = qobject_cast<NetInformation*>(plugin);
    c.localPeers = qobject_cast<NetLocalPeers*>(plugin);
    if (!module || !c.transfers || !c.push || !c.handOff || !c.information || !c.localPeers)
        return false;
    // Its objects belong to the main thread, whichever thread loaded it.
    if (QCoreApplication* app = QCoreApplication::instance();
        app && plugin->thread() != app->thread())
        plugin->moveToThread(app->thread());
    module->attach(host());
    *out = c;
    return true;
}

// The plugin linked into this program, if any (its instance function).
QtPluginInstanceFunction linkedPlugin() {
    const auto plugins = QPluginLoader::staticPlugins();
    for (const QStaticPlugin& p : plugins)
        if (p.metaData().value(QLatin1String("IID")).toString() == QLatin1String(kNetModuleIid))
            return p.instance;
    return nullptr;
}

QString executableFolder() {
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    return QFileInfo(QString::fromLocal8Bit(buf, int(n))).absolutePath();
}

void load() {
    if (QtPluginInstanceFunction linked = linkedPlugin()) {
        if (!concernsOf(linked(), &loaded)) loadError = QStringLiteral("not a network module");
    } else {
        loadNetModuleFrom(netModulePath(), &loaded, &loadError);
    }
    if (!loadError.isEmpty()) {
        std::fprintf(stderr, "jetlore: %s\n", qPrintable(loadError));
        loaded = unavailableNetModule(loadError);
    }
    loadTried.store(true);
}

const NetConcerns& module() {
    std::call_once(loadOnce, load);
    return loaded;
}

std::atomic<bool> informationPrepared{false};

// What waits for a step of the preparing worker (the main thread's alone): run
// in its order, one call a turn, since each may take a frame's time; a call asked
// for meanwhile goes behind them.
struct Waiting {
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> calls;
    bool scheduled = false;  // the next call has its turn asked for
    void runNext() {
        scheduled = false;
        while (!calls.empty()) {
            auto [context, fn] = std::move(calls.front());
            calls.erase(calls.begin());
            if (!context) continue;
            if (!calls.empty()) runSoon();
            fn();
            return;
        }
    }
    void runSoon() {
        if (std::exchange(scheduled, true)) return;
        callNextTurn(QCoreApplication::instance(), [this] { runNext(); });
    }
};

// The worker loading the module ahead, then the system's network information
// plugins when they are asked for: one thread, since a thread made while another
// loads libraries waits for the loader's lock. Joined when the application quits or
// is destroyed (and, for a process without one, when the statics go): a library
// torn down while it loads would take its first objects with it.
struct Preparer {
    std::mutex m;
    bool working = false;            // a worker has work left (m)
    bool informationWanted = false;  // (m)
    // The main thread's alone:
    std::thread worker;
    bool joinsAtQuit = false;
    Waiting forModule, forInformation;

    void join() {
        if (worker.joinable()) worker.join();
    }
    ~Preparer() { join(); }

    // Starts a worker for what is wanted and not done yet, unless one runs; what
    // waits for a step done meanwhile (by a first use) runs soon.
    void start();
    void work();
};
Preparer& preparer() {
    static Preparer p;
    return p;
}
void joinPreparer() { preparer().join(); }

void Preparer::start() {
    {
        std::lock_guard<std::mutex> lock(m);
        if (working) return;
        if (loadTried.load() && (!informationWanted || informationPrepared.load())) {
            if (!forModule.calls.empty()) callOnMain([this] { forModule.runSoon(); });
            if (!forInformation.calls.empty()) callOnMain([this] { forInformation.runSoon(); });
            return;
        }
        working = true;
    }
    join();  // an earlier worker, whose work was done
    if (!std::exchange(joinsAtQuit, true))
        if (QCoreApplication* app = QCoreApplication::instance()) {
            QObject::connect(app, &QCoreApplication::aboutToQuit, app, joinPreparer);
            qAddPostRoutine(joinPreparer);
        }
    worker = std::thread([this] { work(); });
}

void Preparer::work() {
    module();
    callOnMain([this] { forModule.runSoon(); });
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m);
            if (!informationWanted || informationPrepared.load()) {
                working = false;
                return;
            }
        }
        module().information->prepare();
        informationPrepared.store(true);
        callOnMain([this] { forInformation.runSoon(); });
    }
}

// Whether the file starts as a shared library does.
bool looksLikeLibrary(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(4) == QByteArray(
                                                           "\x7f"
                                                           "ELF");
}

}  // namespace

NetConcerns unavailableNetModule(const QString& why) {
    auto standIn = std::make_shared<MissingNetModule>(why);
    NetConcerns c;
    c.transfers = standIn.get();
    c.push = standIn.get();
    c.handOff = standIn.get();
    c.information = standIn.get();
    c.localPeers = standIn.get();
    c.owner = standIn;
    return c;
}

QString netModulePath() { return executableFolder() + QStringLiteral("/jetlore-net.so"); }

bool netModuleAvailable(QString* why) {
    if (linkedPlugin()) return true;
    const QString path = netModulePath();
    if (QFileInfo(path).isReadable()) return true;
    if (why) *why = QStringLiteral("the network module is missing: ") + path;
    return false;
}

bool loadNetModuleFrom(const QString& path, NetConcerns* module, QString* error) {
    // Loaded for the life of the process (the loader is never destroyed, so the
    // library is never unloaded); its symbols stay its own. The plugin's metadata
    // is read from the file before anything is loaded.
    auto* loader = new QPluginLoader(path);
    const QString iid = loader->metaData().value(QLatin1String("IID")).toString();
    QString why;
    if (iid.isEmpty() && !looksLikeLibrary(path)) {
        why = QStringLiteral("cannot load the network module: ") + path + QStringLiteral(": ") +
              loader->errorString();
    } else if (iid != QLatin1String(kNetModuleIid)) {
        why = QStringLiteral("not a network module: ") + path;
    } else if (QObject* plugin = loader->instance(); !plugin) {
        why = QStringLiteral("cannot load the network module: ") + loader->errorString();
    } else if (!concernsOf(plugin, module)) {
        why = QStringLiteral("not a network module: ") + path;
    }
    if (why.isEmpty()) {
        // Held where leak checkers see it: it is kept on purpose.
        static std::mutex keptLock;
        static auto* const kept = new std::vector<QPluginLoader*>;
        std::lock_guard lock(keptLock);
        kept->push_back(loader);
        return true;
    }
    if (error) *error = why;
    if (loader->isLoaded()) loader->unload();
    delete loader;
    return false;
}

NetTransfers& netTransfers() { return *module().transfers; }
NetPush& netPush() { return *module().push; }
NetHandOff& netHandOff() { return *module().handOff; }
NetInformation& netInformation() { return *module().information; }
NetLocalPeers& netLocalPeers() { return *module().localPeers; }

void prepareNetModule() { preparer().start(); }

void whenNetModuleLoaded(QObject* context, std::function<void()> fn) {
    Preparer& p = preparer();
    if (loadTried.load() && p.forModule.calls.empty()) {
        if (context) fn();
        return;
    }
    p.forModule.calls.emplace_back(context, std::move(fn));
    p.start();
}

void whenNetInformationPrepared(QObject* context, std::function<void()> fn) {
    Preparer& p = preparer();
    if (informationPrepared.load() && p.forInformation.calls.empty()) {
        if (context) fn();
        return;
    }
    p.forInformation.calls.emplace_back(context, std::move(fn));
    {
        std::lock_guard<std::mutex> lock(p.m);
        p.informationWanted = true;
    }
    p.start();
}

bool netModuleLoaded() { return loadTried.load(); }

QString netModuleError() {
    if (!loadTried.load()) return {};
    return loadError;
}

}  // namespace jl

/*
 * Chooses the network module once per process and keeps it in loaded. The first netModule() call
 * runs load(), which takes the linked-in entry if one was provided, and otherwise opens the shared
 * object beside the executable. If that fails, loaded becomes a MissingNetModule carrying the
 * reason, so callers need no null check for a missing file. provideLinkedNetModule therefore has
 * to run before the first netModule() call; a later one no longer changes what is loaded.
 */
#include "netmodule.h"

#include <dlfcn.h>
#include <unistd.h>
#include <QFileInfo>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <set>

#include "platform/foundation/logging.h"
#include "platform/foundation/runloop.h"

namespace jl {

namespace {

std::atomic<NetModuleEntry> linkedEntry{nullptr};
std::once_flag loadOnce;
std::atomic<bool> loadTried{false};
NetModule* loaded = nullptr;
QString loadError;

// Stands in when the module cannot be loaded: every transfer fails with the
// reason, nothing listens.
class MissingNetModule : public NetModule {
public:
    explicit MissingNetModule(QString why) : why_(std::move(why)) {}
    QString checkFetchableUrl(const QUrl&, const HttpHeaders&) override { return why_; }
    QString checkRedirect(const QUrl&, const QUrl&, const HttpHeaders&) override { return why_; }
    HttpResponse fetchBlocking(const HttpRequest&) override { return failed(); }
    // The id goes into pending_ before the call is queued, and whoever erases it first, the queued
    // call or cancelFetch, decides whether done runs. The queued call captures this, so the
    // instance must outlive it; load() never deletes the one it installs.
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
                // erase answers 0 when cancelFetch has already removed the id, and done is then
                // skipped.
                if (!pending_.erase(id)) return;
            }
            // Called after the lock is released, since done may start or cancel another fetch and
            // mutex_ is not recursive.
            if (done) done(r);
        });
        return id;
    }
    void cancelFetch(quint64 id) override {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_.erase(id);
    }
    bool isLoopbackAddress(const QString&) override { return false; }
    void pushRegister(const QUrl&, PushService::Handlers handlers) override {
        // The handler and the reason are moved or copied into the queued call, which thus does not
        // depend on this instance.
        if (handlers.didFail) callOnMain([h = std::move(handlers.didFail), w = why_] { h(w); });
    }
    void pushUnregister() override {}
    bool pushConnected() override { return false; }
    QObject* listenLocal(const QString&, QObject*,
                         std::function<void(const QByteArray&)>) override {
        return nullptr;
    }
    bool sendLocal(const QString&, const QByteArray&) override { return false; }
    int localNetworkStatus() override { return 0; }
    QMetaObject::Connection watchNetwork(QObject*, std::function<void()>) override { return {}; }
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
            // The queued call holds its own share of the flag and tests it before touching
            // handlers_, so a stream destroyed on the main loop in the meantime is not accessed.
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

// The folder comes from the /proc/self/exe link and not from the working directory:
// /opt/app/bin/jetlore gives /opt/app/bin.
QString executableFolder() {
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    // readlink does not write a terminating zero, so the length n has to be passed along.
    return QFileInfo(QString::fromLocal8Bit(buf, int(n))).absolutePath();
}

// Runs inside call_once, so neither it nor a module's entry function may call netModule(), which
// would wait for itself.
void load() {
    if (NetModuleEntry entry = linkedEntry.load()) {
        loaded = entry();
    } else {
        loaded = loadNetModuleFrom(netModulePath(), &loadError);
        if (!loaded) {
            std::fprintf(stderr, "jetlore: %s\n", qPrintable(loadError));
            // Ownership is given up on purpose: loaded is a plain pointer that stays valid until
            // the process ends.
            loaded = unavailableNetModule(loadError).release();
        }
    }
    // Stored last, so a thread that sees true in netModuleError() also sees the finished
    // loadError, which has no lock of its own.
    loadTried.store(true);
}

}  // namespace

void provideLinkedNetModule(NetModuleEntry entry) { linkedEntry.store(entry); }

std::unique_ptr<NetModule> unavailableNetModule(const QString& why) {
    return std::make_unique<MissingNetModule>(why);
}

QString netModulePath() { return executableFolder() + QStringLiteral("/jetlore-net.so"); }

// Tests only that the file can be read and does not open it as a library, so it stays cheap, but
// loading can still fail later.
bool netModuleAvailable(QString* why) {
    if (linkedEntry.load()) return true;
    const QString path = netModulePath();
    if (QFileInfo(path).isReadable()) return true;
    if (why) *why = QStringLiteral("the network module is missing: ") + path;
    return false;
}

NetModule* loadNetModuleFrom(const QString& path, QString* error) {
    // Loaded for the life of the process; its symbols stay its own.
    void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (error)
            *error = QStringLiteral("cannot load the network module: ") +
                     QString::fromLocal8Bit(::dlerror());
        return nullptr;
    }
    // A missing symbol and an entry that answers null are treated alike: the library is no network
    // module and is closed again.
    auto entry = reinterpret_cast<NetModuleEntry>(::dlsym(handle, kNetModuleEntry));
    NetModule* module = entry ? entry() : nullptr;
    if (!module) {
        if (error) *error = QStringLiteral("not a network module: ") + path;
        ::dlclose(handle);
        return nullptr;
    }
    // The handle is not kept or closed on success, because the module's code and virtual table
    // live in that library.
    return module;
}

// Threads that arrive during the first load wait in call_once until loaded is set.
NetModule& netModule() {
    std::call_once(loadOnce, load);
    return *loaded;
}

// Stays false while the load is still running, and turns true after a failed one as well.
bool netModuleLoaded() { return loadTried.load(); }

QString netModuleError() {
    if (!loadTried.load()) return {};
    return loadError;
}

}  // namespace jl

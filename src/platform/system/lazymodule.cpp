/*
 * Opens shared libraries on first request, calls their entry point and keeps the outcome, good or
 * bad, in one table keyed by file name. The first request for a file does the work under the
 * table's mutex; later ones read the stored entry. Loading ahead runs that same path on a worker
 * thread, so a foreground call arriving meanwhile blocks until the worker's load is done. The
 * workers have their own mutex and are joined at the application's end.
 */
#include "lazymodule.h"

#include <dlfcn.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <mutex>
#include <thread>
#include <vector>

namespace jl {

namespace {

struct Loaded {
    void* result = nullptr;
    QString error;
};

std::mutex& mutex() {
    static std::mutex m;
    return m;
}
QHash<QString, Loaded>& loadedModules() {
    static QHash<QString, Loaded> h;
    return h;
}

QString executableFolder() {
    char buf[4096];
    // readlink writes no terminating zero, so the returned length is passed on.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    return QFileInfo(QString::fromLocal8Bit(buf, int(n))).absolutePath();
}

}  // namespace

QString lazyModulePath(const QString& fileName) {
    const QString beside = executableFolder() + u'/' + fileName;
    if (QFileInfo::exists(beside)) return beside;
#ifdef JETLORE_BUILD_MODULE_DIR
    const QString built = QStringLiteral(JETLORE_BUILD_MODULE_DIR) + u'/' + fileName;
    if (QFileInfo::exists(built)) return built;
#endif
    return beside;
}

void* loadLazyModule(const QString& fileName, const char* entry, QString* error) {
    // Held through dlopen and the entry point: neither a library's initialisers nor its entry may
    // call back into this table on the same thread.
    std::lock_guard<std::mutex> lock(mutex());
    auto it = loadedModules().find(fileName);
    if (it == loadedModules().end()) {
        Loaded l;
        const QString path = lazyModulePath(fileName);
        // Loaded for the life of the process; its symbols stay its own.
        void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            l.error = QStringLiteral("cannot load %1: %2")
                          .arg(fileName, QString::fromLocal8Bit(::dlerror()));
        } else if (auto fn = reinterpret_cast<void* (*)()>(::dlsym(handle, entry))) {
            l.result = fn();
        }
        // The library opened, but the symbol was absent or returned null.
        if (handle && !l.result && l.error.isEmpty())
            l.error = QStringLiteral("not a module of this application: ") + path;
        // Failures are stored too, so a file is tried once and later callers get the same error.
        it = loadedModules().insert(fileName, l);
    }
    if (error) *error = it->error;
    return it->result;
}

bool lazyModuleLoaded(const QString& fileName) {
    std::lock_guard<std::mutex> lock(mutex());
    return loadedModules().contains(fileName);
}

namespace {

// The workers loading modules ahead, joined when the application quits or is
// destroyed (and, for a process without one, when its statics go).
struct Loaders {
    std::mutex m;
    std::vector<std::thread> threads;
    QSet<QString> started;
    QPointer<QCoreApplication> joinsAtQuitOf;  // the application the joins are hooked to
    void joinAll() {
        std::vector<std::thread> running;
        {
            std::lock_guard<std::mutex> lock(m);
            running.swap(threads);
        }
        // Joined outside the lock, so a worker needing it can finish. A second call finds the list
        // empty.
        for (std::thread& t : running) t.join();
    }
    ~Loaders() { joinAll(); }
};
Loaders& loaders() {
    static Loaders l;
    return l;
}
void joinLoaders() { loaders().joinAll(); }

}  // namespace

void prepareLazyModule(const QString& fileName, const char* entry, std::function<void()> before) {
    // The table of loaded modules is made first, so that it outlives the loaders.
    lazyModuleLoaded(fileName);
    Loaders& l = loaders();
    std::lock_guard<std::mutex> lock(l.m);
    if (l.started.contains(fileName)) return;
    l.started.insert(fileName);
    // The pointer clears itself when its application is destroyed, so a later application is
    // hooked in turn.
    if (QCoreApplication* app = QCoreApplication::instance(); app && l.joinsAtQuitOf != app) {
        l.joinsAtQuitOf = app;
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, joinLoaders);
        qAddPostRoutine(joinLoaders);
    }
    // Only the pointer `entry` is copied; its text must outlive the worker.
    l.threads.emplace_back([fileName, entry, before = std::move(before)] {
        if (before) before();
        loadLazyModule(fileName, entry, nullptr);
    });
}

}  // namespace jl

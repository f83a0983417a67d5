// One first use of the network module in a fresh process that has not loaded Qt's
// network library, as the application's first transfer finds it:
//   bench_netload plugin PATH   the application's way (the plugin's metadata read
//                               from the file, loaded, its concerns looked up and
//                               the host's table handed over)
//   bench_netload dlopen PATH   the plain floor: dlopen the same file with the same
//                               lazy binding Qt's loader asks for, and call its
//                               instance function
// Prints the nanoseconds the load took (see bench/netmodule.cpp).
#include <dlfcn.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#include <cstring>

#include "platform/system/netmodule.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) return 2;
    const QString path = QString::fromLocal8Bit(argv[2]);
    QElapsedTimer t;
    bool ok = false;
    t.start();
    if (std::strcmp(argv[1], "plugin") == 0) {
        jl::NetConcerns module;
        QString error;
        ok = jl::loadNetModuleFrom(path, &module, &error);
        if (!ok) std::fprintf(stderr, "%s\n", qPrintable(error));
    } else {
        void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_LAZY | RTLD_LOCAL);
        auto instance =
            handle ? reinterpret_cast<QObject* (*)()>(::dlsym(handle, "qt_plugin_instance"))
                   : nullptr;
        ok = instance && instance();
    }
    const qint64 ns = t.nsecsElapsed();
    if (!ok) return 1;
    std::printf("%lld\n", static_cast<long long>(ns));
    return 0;
}

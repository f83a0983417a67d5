#include "webmodule.h"

#include <mutex>
#include <thread>

#include "lazymodule.h"

namespace jl {

WebModule* webModule(QString* error) {
    return static_cast<WebModule*>(
        loadLazyModule(QString::fromLatin1(kWebModuleFile), kWebModuleEntry, error));
}

void prepareWebModule() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The table of loaded modules is made first, so that it outlives the
        // loader: a process that ends during the load waits for it at exit.
        webModuleLoaded();
        static struct Loader {
            std::thread thread{[] { webModule(); }};
            ~Loader() { thread.join(); }
        } loader;
    });
}

bool webModuleLoaded() { return lazyModuleLoaded(QString::fromLatin1(kWebModuleFile)); }

}  // namespace jl

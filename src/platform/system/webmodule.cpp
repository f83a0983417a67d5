#include "webmodule.h"

#include "lazymodule.h"

namespace jl {

WebModule* webModule(QString* error) {
    return static_cast<WebModule*>(
        loadLazyModule(QString::fromLatin1(kWebModuleFile), kWebModuleEntry, error));
}

void prepareWebModule() { prepareLazyModule(QString::fromLatin1(kWebModuleFile), kWebModuleEntry); }

bool webModuleLoaded() { return lazyModuleLoaded(QString::fromLatin1(kWebModuleFile)); }

}  // namespace jl

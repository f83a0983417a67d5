#include "webmodule.h"

#include <unistd.h>

#include "lazymodule.h"

namespace jl {

WebModule* webModule(QString* error) {
    return static_cast<WebModule*>(
        loadLazyModule(QString::fromLatin1(kWebModuleFile), kWebModuleEntry, error));
}

void prepareWebModule() {
    if (webEngineRefusesThisUser()) return;  // no page will open
    prepareLazyModule(QString::fromLatin1(kWebModuleFile), kWebModuleEntry);
}

bool webEngineRefusesThisUser() {
    return webEngineRefuses(::geteuid() == 0,
                            qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"),
                            qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"));
}

bool webModuleLoaded() { return lazyModuleLoaded(QString::fromLatin1(kWebModuleFile)); }

}  // namespace jl

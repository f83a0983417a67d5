/*
 * Passes the position module's file name and entry symbol to the lazy loader, and casts what comes
 * back.
 */
#include "positionmodule.h"

#include "lazymodule.h"

namespace jl {

PositionModule* positionModule(QString* error) {
    return static_cast<PositionModule*>(
        loadLazyModule(QString::fromLatin1(kPositionModuleFile), kPositionModuleEntry, error));
}

bool positionModuleLoaded() { return lazyModuleLoaded(QString::fromLatin1(kPositionModuleFile)); }

}  // namespace jl

#include "keychainmodule.h"

#include "lazymodule.h"

namespace jl {

KeychainModule* keychainModule(QString* error) {
    return static_cast<KeychainModule*>(
        loadLazyModule(QString::fromLatin1(kKeychainModuleFile), kKeychainModuleEntry, error));
}

bool keychainModuleLoaded() { return lazyModuleLoaded(QString::fromLatin1(kKeychainModuleFile)); }

}  // namespace jl

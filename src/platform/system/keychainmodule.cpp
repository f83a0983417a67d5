/*
 * Finds the keychain module, preferring one set by a test over the lazily loaded library.
 */
#include "keychainmodule.h"

#include "lazymodule.h"

namespace jl {

namespace {
KeychainModule*& testModule() {
    static KeychainModule* module = nullptr;
    return module;
}
}  // namespace

KeychainModule* keychainModule(QString* error) {
    if (testModule()) return testModule();
    return static_cast<KeychainModule*>(
        loadLazyModule(QString::fromLatin1(kKeychainModuleFile), kKeychainModuleEntry, error));
}

// Asks only about the library file; a module set by a test doesn't count.
bool keychainModuleLoaded() { return lazyModuleLoaded(QString::fromLatin1(kKeychainModuleFile)); }

void setKeychainModuleForTests(KeychainModule* module) { testModule() = module; }

}  // namespace jl

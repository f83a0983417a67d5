/*
 * Resolves the shared state to the registered instance or a lazily built fallback, and forwards
 * the database calls to `store`, answering null or false without one.
 */
#include "appstate.h"

#include "core/localstore.h"
#include "platform/foundation/runloop.h"

namespace jl {
namespace {

AppDelegateState* g_shared = nullptr;

AppDelegateState& defaultState() {
    static AppDelegateState* s = new AppDelegateState;  // lives as long as the process
    return *s;
}

}  // namespace

AppDelegateState::AppDelegateState() = default;
AppDelegateState::~AppDelegateState() {
    cancelPerforms(this);
    // Destroying an unregistered instance leaves the registered one in place.
    if (g_shared == this) g_shared = nullptr;
}

// Values written to the default before setShared() are not carried over to the registered
// instance.
AppDelegateState& AppDelegateState::shared() { return g_shared ? *g_shared : defaultState(); }
void AppDelegateState::setShared(AppDelegateState* state) { g_shared = state; }

sqlite3* AppDelegateState::database() const { return store ? store->database() : nullptr; }
sqlite3* AppDelegateState::staticdatabase() const {
    if (staticdatabaseOverride) return staticdatabaseOverride;
    return store ? store->staticdatabase() : nullptr;
}
bool AppDelegateState::isDBinuse() const { return store && store->isDBinuse(); }
// Without a store the flag is dropped, so isDBinuse() still answers false after
// setIsDBinuse(true).
void AppDelegateState::setIsDBinuse(bool inUse) {
    if (store) store->setIsDBinuse(inUse);
}

}  // namespace jl

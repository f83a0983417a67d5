/*
 * Hands out one shared state object: the registered pointer, which is not owned, or while that is
 * null a function-local static.
 */
#include "screenstate.h"

#include "platform/mapview/annotation.h"
#include "screenkit/markers.h"

namespace jl {

namespace {
ScreenState*& registered() {
    static ScreenState* state = nullptr;
    return state;
}
}  // namespace

ScreenState& ScreenState::shared() {
    if (ScreenState* state = registered()) return *state;
    static ScreenState fallback;
    return fallback;
}

void ScreenState::setShared(ScreenState* state) { registered() = state; }

}  // namespace jl

/*
 * Reads the stored map style, turns it into the enum and stores a first value when none is set.
 */
#include "mapstyle.h"

#include "platform/foundation/userdefaults.h"

namespace jl {

qint64 storedMapStyleValue() { return UserDefaults::standard().integerForKey(kSelectMapStyleKey); }

MapStyle mapStyleForValue(qint64 value) {
    switch (value) {
        case 2:
            return MapStyle::Satellite;
        case 3:
            return MapStyle::Hybrid;
        default:
            return MapStyle::Standard;
    }
}

void storeDefaultMapStyleIfUnset(bool synchronize) {
    auto& defaults = UserDefaults::standard();
    // An absent key reads as 0, so a stored 0 also counts as unset and becomes 1.
    if (defaults.integerForKey(kSelectMapStyleKey) != 0) return;
    defaults.setInteger(kSelectMapStyleKey, 1);
    if (synchronize) defaults.synchronize();
}

}  // namespace jl

#pragma once
#include <QString>

namespace jl {

// The map style every map draws in: the user-defaults integer SelectMapStyle.
// 1 street map, 2 satellite, 3 satellite with streets and names; 0 (never chosen)
// and any other value draw the street map. The pickers store only 1, 2 or 3.
enum class MapStyle { Standard = 1, Satellite = 2, Hybrid = 3 };

inline const QString kSelectMapStyleKey = QStringLiteral("SelectMapStyle");

// The stored value as it stands (0 when never chosen).
qint64 storedMapStyleValue();
// What a stored value draws.
MapStyle mapStyleForValue(qint64 value);
inline MapStyle storedMapStyle() { return mapStyleForValue(storedMapStyleValue()); }
// Stores 1 when nothing was chosen yet; `synchronize` also writes the store to disk.
// A value already there, even one out of range, is left alone.
void storeDefaultMapStyleIfUnset(bool synchronize);

}  // namespace jl

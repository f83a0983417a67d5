#pragma once
#include <QtGlobal>
#include <cmath>
#include <limits>
#include <optional>
#include <type_traits>

namespace jl {

// The one conversion of a number read from outside (an answer, a file, a stored
// column) to a whole number of type T: truncated toward zero, nothing when it is
// not finite or T cannot hold it. Every reader converts through it: a cast of an
// out-of-range double is undefined behaviour, and a reader treats the nothing as
// it treats the value missing.
template <typename T>
std::optional<T> checkedInteger(double d) {
    static_assert(std::is_integral_v<T>);
    if (!std::isfinite(d)) return std::nullopt;
    const double t = std::trunc(d);
    // Both bounds as doubles: the lowest is a power of two (exact), max()+1 too.
    constexpr double lo = double(std::numeric_limits<T>::lowest());
    constexpr double hiExclusive = 2.0 * double(std::numeric_limits<T>::max() / 2 + 1);
    if (t < lo || t >= hiExclusive) return std::nullopt;
    return T(t);
}

// Seconds (as the stores and answers keep times) as whole milliseconds, through
// the same conversion.
inline std::optional<qint64> checkedMSecs(double seconds) {
    return checkedInteger<qint64>(seconds * 1000.0);
}

}  // namespace jl

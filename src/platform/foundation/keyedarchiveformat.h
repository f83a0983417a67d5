#pragma once
#include <cstdint>

// What the keyed archive's reader and writer agree on besides the property-list
// format itself.
namespace jl::archiveformat {

// Seconds between 1970-01-01 and 2001-01-01, the reference date of "NS.time".
inline constexpr double kReferenceOffset = 978307200.0;
inline constexpr const char* kArchiverName = "NSKeyedArchiver";
inline constexpr uint64_t kArchiveVersion = 100000;

}  // namespace jl::archiveformat

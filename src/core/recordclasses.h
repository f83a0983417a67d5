#pragma once
#include "platform/foundation/keyedarchive.h"

namespace jl {

// Every record class of the flight data, query, trip and map model, for readers
// that accept any of them (the inspect tool). Stores decode with the narrower set
// of the record they hold (FlightObject::archiveClasses() and so on).
ArchiveClassSet allRecordClasses();

}  // namespace jl

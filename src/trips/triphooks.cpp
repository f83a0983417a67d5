/*
 * Holds the process-wide calendar exporter and two hook objects, each built on first use; only the
 * exporter can be swapped, and a null replacement puts a default one back.
 */
#include "triphooks.h"

namespace jl::trips {

namespace {
std::unique_ptr<CalendarExport>& calendarSlot() {
    static std::unique_ptr<CalendarExport> slot = std::make_unique<CalendarExport>();
    return slot;
}
}  // namespace

CalendarExport& CalendarExport::shared() { return *calendarSlot(); }

// References taken earlier from shared() die with the replaced exporter.
void CalendarExport::setShared(std::unique_ptr<CalendarExport> exporter) {
    calendarSlot() = exporter ? std::move(exporter) : std::make_unique<CalendarExport>();
}

AlertHooks& AlertHooks::shared() {
    static AlertHooks hooks;
    return hooks;
}

}  // namespace jl::trips

namespace jl::trips {
TripItHooks& TripItHooks::shared() {
    static TripItHooks hooks;
    return hooks;
}
}  // namespace jl::trips

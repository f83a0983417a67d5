/*
 * Holds the shared, replaceable hooks through which trip code reaches the calendar, the alert
 * server and TripIt. Each is built on first use and lives as long as the program.
 */
#include "triphooks.h"

#include "core/flightobject.h"
#include "core/tripmodel.h"
#include "services/alerts/apnsclients.h"
#include "services/alerts/apnstracking.h"

namespace jl::trips {

namespace {
std::unique_ptr<CalendarExport>& calendarSlot() {
    // Starts with the plain exporter, so shared() has an object to return from the first call.
    static std::unique_ptr<CalendarExport> slot = std::make_unique<CalendarExport>();
    return slot;
}
}  // namespace

void CalendarExport::removeEventFor(const TripFlight& flight) {
    if (!flight.CalenadrIdentifier.isEmpty()) removeEvent(flight.CalenadrIdentifier);
}

void CalendarExport::flightsMoved(const QList<std::shared_ptr<TripFlight>>& left,
                                  const QList<std::shared_ptr<TripFlight>>& arrived) {
    // Old events go before new ones are made, so a flight that is in both lists ends up with one
    // event.
    for (const auto& f : left)
        if (f) removeEventFor(*f);
    for (const auto& f : arrived)
        if (f) addToCalendar(*f);
}

CalendarExport& CalendarExport::shared() { return *calendarSlot(); }

void CalendarExport::setShared(std::unique_ptr<CalendarExport> exporter) {
    // Null brings the plain exporter back. The previous exporter is destroyed here, so references
    // from shared() must not be kept across this call.
    calendarSlot() = exporter ? std::move(exporter) : std::make_unique<CalendarExport>();
}

AlertHooks& AlertHooks::shared() {
    // The alert server's clients.
    static AlertHooks hooks{
        [](const QString& trackingId) {
            return APNSTracking::sharedAPNSTracking().isTracking(trackingId);
        },
        [](const std::shared_ptr<FlightObject>& f) {
            RegisterForAPNS::sharedRegisterForAPNS().registerFlight(f.get());
        },
        [](const QString& trackingId) {
            DeleteAPNSFlight::sharedDeleteAPNSFlight().deRegisterFlight(trackingId);
        },
    };
    return hooks;
}

}  // namespace jl::trips

namespace jl::trips {
TripItHooks& TripItHooks::shared() {
    // The hooks start out empty; callers must test one before calling it.
    static TripItHooks hooks;
    return hooks;
}
}  // namespace jl::trips

#pragma once
#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace jl {
class FlightObject;
class TripFlight;
class TripObject;
}  // namespace jl

namespace jl::trips {

// Calendar events of trip flights. The device offers no calendar store here, so
// the shared export makes no event and answers no identifier; a calendar-aware
// export replaces it with setShared.
class CalendarExport {
public:
    virtual ~CalendarExport() = default;
    // Makes the event of a filed flight; its identifier, or a null text.
    virtual QString addToCalendar(const TripFlight& flight) {
        (void)flight;
        return {};
    }
    // Removes one event; a missing event is no error.
    virtual void removeEvent(const QString& identifier) { (void)identifier; }
    // Removes the event of a flight (the one it names, or the one the export keeps
    // for it); a missing event is no error.
    virtual void removeEventFor(const TripFlight& flight);
    // The flights a write of the trip store took out of the user's trips and those
    // it put into them (a trip sync's deletes and inserts, a sign-in's removal of
    // what the service holds; TripStore::setFlightsMoved): the events of the first
    // go, then the second get theirs as a filed flight does.
    virtual void flightsMoved(const QList<std::shared_ptr<TripFlight>>& left,
                              const QList<std::shared_ptr<TripFlight>>& arrived);

    static CalendarExport& shared();
    static void setShared(std::unique_ptr<CalendarExport> exporter);
};

// The alert server's side as the trips screens see it: whether a flight is
// registered for alerts, registering a filed flight and de-registering a deleted
// one. By default the alert server's clients (APNSTracking, RegisterForAPNS,
// DeleteAPNSFlight) answer; tests put their own in.
struct AlertHooks {
    std::function<bool(const QString& trackingId)> isTracking;
    std::function<void(const std::shared_ptr<FlightObject>& flight)> registerFlight;
    std::function<void(const QString& trackingId)> deRegisterFlight;

    static AlertHooks& shared();

    bool tracks(const QString& trackingId) const { return isTracking && isTracking(trackingId); }
    void registerFiled(const std::shared_ptr<FlightObject>& f) const {
        if (registerFlight && f) registerFlight(f);
    }
    void deRegister(const QString& trackingId) const {
        if (deRegisterFlight) deRegisterFlight(trackingId);
    }
};

}  // namespace jl::trips

namespace jl::trips {

// The TripIt side of a trip flight (its local TripIt store and the service),
// until the TripIt store is wired in: deleting a flight there, and keeping its
// last status answer.
struct TripItHooks {
    // The flight left `trip` (a TripIt trip); `lastOfTrip` when the trip is now empty.
    std::function<void(const TripObject& trip, const TripFlight& flight, bool lastOfTrip)>
        deleteFlight;
    std::function<void(const TripFlight& flight)> updateAnswer;
    // Whether the user is signed in to TripIt, and one TripIt sync (the shell
    // hands its TripIt client's).
    std::function<bool()> signedIn;
    std::function<void()> sync;

    static TripItHooks& shared();
};

}  // namespace jl::trips

#include "details/detailrefresh.h"

#include "core/appstate.h"
#include "core/flightcard.h"
#include "core/flightobject.h"
#include "core/tripmodel.h"
#include "platform/foundation/clock.h"
#include "services/trips/tripsservice.h"

namespace jl {

DetailRefresh::DetailRefresh(TripsService& trips, StatusService& status, Screen screen)
    : trips_(trips),
      status_(status),
      screen_(std::move(screen)),
      query_(status, [this](const StatusReply& a) { reply_ = a; }) {}

QString DetailRefresh::stampLastUpdated() const {
    AppDelegateState& state = appDelegate();
    // The answer this refresh heard, else the one the screen was opened with.
    const QDateTime fetched =
        heardFetchedAt_.isValid() ? heardFetchedAt_ : status_.answer().fetchedAt;
    const QDateTime now = Clock::now();
    state.LUTime = details::lastUpdatedText(fetched.isValid() && fetched <= now ? fetched : now);
    return state.LUTime;
}

bool DetailRefresh::start() {
    if (timer_) return false;
    const std::shared_ptr<FlightObject> shown = screen_.shown ? screen_.shown() : nullptr;
    currentFlightHistoryId_ = shown ? shown->FlightHistoryId : QString();
    // The last query of the application, whatever screen sent it (an answered
    // query no longer keeps it from running). Another screen's query that still
    // runs is waited for: nothing has failed.
    reply_.reset();
    sendDue_ = true;
    sendWhenFree();
    timer_ = std::make_unique<RepeatingTimer>(0.5, [this] { poll(); });

    if (trips_.isSignedIn()) trips_.markChangedAndSync();
    trips_.syncTripItIfSignedIn();
    return true;
}

void DetailRefresh::relink() {
    AppDelegateState& state = appDelegate();
    // The application's selection and the screen's own trip flight are relinked
    // each by its own tracking id: another screen may have selected another
    // flight since this one opened.
    const std::shared_ptr<TripFlight> own = screen_.tripFlight ? screen_.tripFlight() : nullptr;
    const QString tracking =
        state.selectedTripFlight ? state.selectedTripFlight->trackingId : QString();
    const QString ownTracking = own ? own->trackingId : QString();
    std::shared_ptr<TripFlight> match, ownMatch;
    std::shared_ptr<TripObject> matchTrip;
    for (const auto& trip : trips_.trips()) {
        if (!trip) continue;
        for (const auto& tf : trip->tripFlights) {
            if (!tf) continue;
            tf->updateTrackingId();
            if (!match && tf->hasSameTrackingId(tracking)) {
                match = tf;
                matchTrip = trip;
            }
            if (!ownMatch && tf->hasSameTrackingId(ownTracking)) ownMatch = tf;
        }
    }
    state.selectedTripFlight = match;
    state.selTrip = matchTrip;
    if (screen_.relinked) screen_.relinked(ownMatch);
}

void DetailRefresh::sendWhenFree() {
    if (sendDue_ && query_.send(status_.answer().request)) sendDue_ = false;
}

void DetailRefresh::poll() {
    if (timer_) sendWhenFree();
    if (trips_.isSyncing() || (screen_.deferred && screen_.deferred())) return;
    relink();
    if (!timer_) return;
    if (!reply_) return;  // the answer is not in yet
    timer_.reset();
    if (screen_.stopped) screen_.stopped();
    // The reply this refresh heard: another screen's query may have replaced the
    // service's answer since.
    const StatusReply reply = std::move(*reply_);
    reply_.reset();
    if (reply.outcome == QueryOutcome::NoAnswer) {
        if (screen_.failed) screen_.failed();
        return;
    }
    heardFetchedAt_ = reply.fetchedAt;
    std::shared_ptr<FlightObject> found;
    if (const auto shown = screen_.shown ? screen_.shown() : nullptr)
        found = details::findShownFlight(*reply.JetloreObjects, *shown, currentFlightHistoryId_);
    if (screen_.answered) screen_.answered(found);
}

}  // namespace jl

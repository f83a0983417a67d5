#include "details/detailrefresh.h"

#include "core/appstate.h"
#include "core/flightcard.h"
#include "core/flightobject.h"
#include "core/tripmodel.h"
#include "platform/foundation/clock.h"
#include "services/trips/tripsservice.h"

namespace jl {

DetailRefresh::DetailRefresh(TripsService& trips, Screen screen)
    : trips_(trips), screen_(std::move(screen)) {}

QString DetailRefresh::stampLastUpdated() {
    AppDelegateState& state = appDelegate();
    const QDateTime fetched = state.answerFetchedAt;
    const QDateTime now = Clock::now();
    state.LUTime = details::lastUpdatedText(fetched.isValid() && fetched <= now ? fetched : now);
    return state.LUTime;
}

bool DetailRefresh::start() {
    if (timer_) return false;
    const std::shared_ptr<FlightObject> shown = screen_.shown ? screen_.shown() : nullptr;
    currentFlightHistoryId_ = shown ? shown->FlightHistoryId : QString();
    // The last query of the application, whatever screen sent it; the client arms
    // the query state first (an answered query no longer keeps it from running).
    outcome_.reset();
    AppDelegateState& state = appDelegate();
    if (!query_.send(state.requestedURL, state.isAboveTheeDays)) outcome_ = QueryOutcome::NoAnswer;
    timer_ = std::make_unique<RepeatingTimer>(0.5, [this] { poll(); });

    if (trips_.isSignedIn()) trips_.markChangedAndSync();
    trips_.syncTripItIfSignedIn();
    return true;
}

void DetailRefresh::relink() {
    AppDelegateState& state = appDelegate();
    const QString tracking =
        state.selectedTripFlight ? state.selectedTripFlight->trackingId : QString();
    std::shared_ptr<TripFlight> match;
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
        }
    }
    state.selectedTripFlight = match;
    state.selTrip = matchTrip;
    if (screen_.relinked) screen_.relinked();
}

void DetailRefresh::poll() {
    if (trips_.isSyncing() || (screen_.deferred && screen_.deferred())) return;
    relink();
    if (!timer_) return;
    if (!outcome_) return;  // the answer is not in yet
    timer_.reset();
    if (screen_.stopped) screen_.stopped();
    const QueryOutcome outcome = *outcome_;
    outcome_.reset();
    if (outcome == QueryOutcome::NoAnswer) {
        if (screen_.failed) screen_.failed();
        return;
    }
    std::shared_ptr<FlightObject> found;
    if (const auto shown = screen_.shown ? screen_.shown() : nullptr)
        found = details::findShownFlight(*appDelegate().JetloreObjects, *shown,
                                         currentFlightHistoryId_);
    if (screen_.answered) screen_.answered(found);
}

}  // namespace jl

#pragma once
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "platform/foundation/runloop.h"
#include "services/status/statusservice.h"

namespace jl {

class FlightObject;
class StatusService;
class TripFlight;
class TripsService;

// The refresh of a flight detail screen, the same on the phone and the tablet:
// the last status query of the application is sent again (through the history
// cache; while another screen's query runs, once that one has ended), a
// half-second poll waits for its answer, and the trip syncs run
// meanwhile, since they may replace the shown trip flight's record. Each poll
// step first relinks the application's selected trip flight and the screen's own
// trip flight, each to the object with the same tracking id in the current trip
// list; a trip-sync notice runs the same step. The screen keeps its views and
// says what each stage means to it.
class DetailRefresh {
public:
    struct Screen {
        // The flight the screen shows now.
        std::function<std::shared_ptr<FlightObject>()> shown;
        // The poll waits while this holds (a trip sync or trip load runs).
        std::function<bool()> deferred;
        // The trip flight the screen shows it for (none for a searched flight).
        std::function<std::shared_ptr<TripFlight>()> tripFlight;
        // The screen's trip flight relinked: the object of the current list with its
        // tracking id (none when it left the trips).
        std::function<void(std::shared_ptr<TripFlight> relinked)> relinked;
        // The poll stopped: the refresh button shows again, the spinner stops.
        std::function<void()> stopped;
        // No answer came: "NetworkUnavailable".
        std::function<void()> failed;
        // An answer came; the shown flight in it (none when the answer lacks it).
        std::function<void(std::shared_ptr<FlightObject> found)> answered;
    };

    DetailRefresh(TripsService& trips, StatusService& status, Screen screen);

    // The last-updated text of the answer this refresh last heard (before any, the
    // status service's last answer), kept in the application's LUTime: when the answer left the
    // service (one served again from the history cache keeps the time it was fetched), or now when
    // that is unknown. Only an answer that holds the shown flight is news of it: the screens stamp
    // that.
    QString stampLastUpdated() const;

    bool isRefreshing() const { return bool(timer_); }
    QString currentFlightHistoryId() const { return currentFlightHistoryId_; }

    // Starts a refresh of the shown flight: false (nothing done) while one runs.
    bool start();
    // One poll step (also the handler of the trip-sync notice).
    void poll();

private:
    void relink();
    // Sends the last query of the application once no other runs.
    void sendWhenFree();
    TripsService& trips_;
    StatusService& status_;
    Screen screen_;
    std::unique_ptr<RepeatingTimer> timer_;
    StatusQueryClient query_;
    // The refresh's query waits for another screen's query to end.
    bool sendDue_ = false;
    // The reply of the refresh's query, until the poll shows it.
    std::optional<StatusReply> reply_;
    // When the last answer this refresh heard left the service.
    QDateTime heardFetchedAt_;
    QString currentFlightHistoryId_;
};

}  // namespace jl

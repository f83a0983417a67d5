#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "core/tripmodel.h"
#include "core/tripstore.h"
#include "services/trips/tripfiling.h"

namespace jl {

class AppDelegateState;
class FlightObject;
class PlenkoObject;
class TripItClient;

// The trips as the screens see them: the trip store (which holds the trip list)
// is its own, made with it on the state's databases; every write of a trip or a
// trip flight, filing a found flight, the one "mark changed and sync" step, the
// trip-sync client, the calendar events of filed flights and their alert
// registration. Screens read and write trips only through it; it shows nothing.
//
//   tripsChanged      the trip list was built again (reload, a sync pass's answer)
//   shownListReplaced the start's list was made from the store as it is now, which
//                     changed after the screens were shown the trips, counts and
//                     names of the start's read (told once control returns to the
//                     event loop): a screen showing the list reloads it
//   syncStateChanged  a trip-sync pass started or ended (isSyncing)
//   message           a text the user is to see in an alert box (empty title,
//                     one "OK"): the trip-sync client's sign-in and registration
//                     answers, in the order they come
class TripsService : public QObject {
    Q_OBJECT
public:
    explicit TripsService(AppDelegateState& state, QObject* parent = nullptr);
    ~TripsService() override;

    // The trip store and its trip list: for the shell's start-up steps, the other
    // services and tools. Screens use the calls below.
    TripStore& store() { return store_; }

    // ---- reading
    // The trip list (local trips with flights, then TripIt trips, by start date).
    const QList<std::shared_ptr<TripObject>>& trips() const { return store_.tripList(); }
    // Whether it holds no trip (answered without making a list the start left to
    // be made).
    bool isEmpty() const { return store_.shownTripCount() == 0; }
    // The list as the trips screens show it (TripStore's shown... calls): while
    // the start's list waits to be made, without making it.
    int shownTripCount() const { return store_.shownTripCount(); }
    int shownFlightCount(int section) const { return store_.shownFlightCount(section); }
    QString shownTripName(int section) const { return store_.shownTripName(section); }
    std::shared_ptr<TripObject> shownTrip(int section) { return store_.shownTrip(section); }
    std::shared_ptr<TripFlight> shownFlight(int section, int row);
    // The first flight that did not depart before yesterday, as (section, row).
    std::optional<std::pair<int, int>> firstFlightNotOlder(const QDate& today) {
        return store_.firstFlightNotOlder(today);
    }
    // Whether the list the start left to be made is still to be made (reading
    // trips() makes it at once).
    bool isListWaiting() const { return store_.isListWaiting(); }
    // Makes the list the start left to be made, and stores the departures the
    // list's rows lack (the start's step after its first frame).
    void finishList();
    // finishList in parts: the list's trips made a few milliseconds' worth at each
    // turn of the event loop, so that the window paints between them, then the
    // rest of finishList; `done` runs in the next turn, unless `context` has gone
    // by then.
    void finishListInParts(QObject* context, std::function<void()> done);
    // Builds the list again from the store; tripsChanged.
    void reload();
    // Builds it again unless it is current (TripStore::isListCurrent); tripsChanged
    // when it did.
    void reloadIfStoreChanged();
    // Builds it only when it is empty (a screen's first appearance; a list that
    // waits to be made and holds trips is not empty).
    void loadIfEmpty();
    // Drops one trip from the list in memory (its rows are written separately).
    void removeFromList(const std::shared_ptr<TripObject>& trip);
    // The local trips that still hold a flight, for the pickers (emptied trips
    // are deleted from the store on the way).
    TripObjectList tripNames();
    // The trip (of the list) that holds `flight`; none when no trip does.
    std::shared_ptr<TripObject> tripOf(const std::shared_ptr<TripFlight>& flight) const;
    // The trip of the list that holds `flight` and the list's own object for it:
    // `flight` itself, or, when the list was built again since the caller took it
    // (filing a flight builds it again), the flight listed from the same stored row
    // with the same tracking id. None when no trip holds it.
    std::pair<std::shared_ptr<TripObject>, std::shared_ptr<TripFlight>> listedFlight(
        const std::shared_ptr<TripFlight>& flight) const;

    // ---- writing: the caller sets Status first; markChangedAndSync ends a change
    void saveTrip(const std::shared_ptr<TripObject>& trip);
    void saveFlight(TripFlight& flight, const std::shared_ptr<TripObject>& trip);
    void saveFlight(TripFlight& flight, const TripObject* trip);
    void saveTrip(TripObject* trip);
    // The trip's row and the flight's row in it, as one write: whether both are
    // stored (false: neither is, the disk full, say).
    bool saveTripAndFlight(TripObject& trip, TripFlight& flight);
    // A synchronised flight leaves its booking row (updateSegment).
    void leaveBooking(TripFlight& flight);
    // A never sent flight's row goes at once.
    void deleteFlightRow(qint64 rowId);
    // Every row the trip-sync service knows (sign-out).
    void deleteAllTrips();
    // The step that ends every local change: "isDatabaseQuery" = "yes" and one
    // trip-sync pass.
    void markChangedAndSync();

    // ---- filing a found flight (trips::fileInto..., then markChangedAndSync)
    trips::TripFlightPtr tripFlightFromFlight(const std::shared_ptr<FlightObject>& flight,
                                              bool withAnswer = true) const;
    // Without `sync` a save only sets "isDatabaseQuery" (no trip-sync pass).
    trips::FileResult fileIntoNewTrip(const QString& name, const trips::TripFlightPtr& flight,
                                      trips::TripPtr* made = nullptr, bool sync = true);
    trips::FileResult fileIntoExistingTrip(const trips::TripPtr& trip,
                                           const trips::TripFlightPtr& flight, bool sync = true);
    bool isNameTaken(const QString& name) const;

    // ---- calendar events of filed flights
    QString addToCalendar(const TripFlight& flight);
    void removeCalendarEvent(const QString& identifier);
    // The flight's event, whether or not the flight still names it.
    void removeCalendarEventFor(const TripFlight& flight);

    // ---- alerts of filed flights
    bool isTracking(const QString& trackingId) const;
    void registerForAlerts(const std::shared_ptr<FlightObject>& flight);
    void deRegisterFromAlerts(const QString& trackingId);

    // ---- the TripIt side of a trip flight (the TripIt client; tests may put
    // their own in through trips::TripItHooks)
    void setTripIt(TripItClient* client) { tripIt_ = client; }
    void tripItFlightDeleted(const TripObject& trip, const TripFlight& flight, bool lastOfTrip);
    void tripItAnswerUpdated(const TripFlight& flight);
    // One TripIt sync when the user is signed in to TripIt.
    void syncTripItIfSignedIn();
    // The user's note on a TripIt flight, kept under its TripIt trip and object
    // ids (null when none is stored), and storing it (one row per pair).
    QString tripItNote(qint64 tripItTripId, qint64 objectId);
    void saveTripItNote(qint64 tripItTripId, qint64 objectId, const QString& text);

    // ---- the trip-sync service
    PlenkoObject& syncClient();
    bool isSignedIn();
    // The same as far as known without asking the secret store (screens that
    // draw before the sign-ins are read).
    bool isSignedInNow();
    // A pass runs.
    bool isSyncing() const;
    // One pass (skipped while one runs).
    void sync();
    // The 300-second sync timer, unless one runs.
    void startSyncTimer();

signals:
    void tripsChanged();
    void shownListReplaced();
    void syncStateChanged();
    void message(const QString& text);
    // The trip-sync service refused a pass with 401: the user was signed out.
    void syncSignInExpired();

private:
    void markChanged(bool syncToo);
    AppDelegateState& state_;
    TripStore store_;
    TripItClient* tripIt_ = nullptr;
};

}  // namespace jl

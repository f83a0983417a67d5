/*
 * Gives the trips screens one object for the trip store, filing, the calendar, alerts, TripIt and
 * the trip-sync client. Reads and writes go to the store it owns, which it also lends to the
 * shared sync client for as long as it lives. Filing marks the data as changed once the rows are
 * stored and can then start a sync pass. The client's notices come back as signals, on which
 * screens refresh themselves.
 */
#include "tripsservice.h"

#include "core/appstate.h"
#include "core/customnotes.h"
#include "core/flightobject.h"
#include "core/notificationnames.h"
#include "platform/foundation/notifications.h"
#include "platform/foundation/runloop.h"
#include "platform/foundation/userdefaults.h"
#include "services/tripit/tripitclient.h"
#include "services/trips/plenkoobject.h"
#include "services/trips/triphooks.h"

namespace jl {

namespace {
// The trip-sync timer's period.
constexpr double kSyncInterval = 300.0;
}  // namespace

// The sync client is shared and outlives this object, so what is registered with it and with the
// notification centre here has to be undone in the destructor.
TripsService::TripsService(AppDelegateState& state, QObject* parent)
    : QObject(parent), state_(state), store_(state) {
    PlenkoObject& client = PlenkoObject::sharedPlenkoObject();
    // The sync pass reads and writes this store while the service lives.
    client.setTripStore(&store_);
    connect(&client, &PlenkoObject::message, this, &TripsService::message);
    connect(&client, &PlenkoObject::signInExpired, this, &TripsService::syncSignInExpired);
    // A flight that leaves the trips through a write of the store (a trip sync's
    // deletes, a sign-in's removal of what the service holds, the removal of a
    // local copy) takes its calendar event with it; one the service's answer brings
    // gets one as a filed flight does.
    store_.setFlightsMoved([](const TripFlightList& left, const TripFlightList& arrived) {
        trips::CalendarExport::shared().flightsMoved(left, arrived);
    });
    // Found while a screen reads the list (a cell being filled): told afterwards.
    store_.setShownListReplaced([this] {
        QMetaObject::invokeMethod(
            this, [this] { emit shownListReplaced(); }, Qt::QueuedConnection);
    });
    // The client announces every start and end of a pass; at the end it has
    // built the list again.
    NotificationCenter::defaultCenter().addObserver(
        static_cast<QObject*>(this), QString::fromLatin1(kUpdateTripsSyncingNotification),
        [this](const Notification&) {
            emit syncStateChanged();
            // The same notice marks the start and the end of a pass, and the flag tells them
            // apart: a start emits syncStateChanged alone, an end emits tripsChanged as well.
            if (!isSyncing()) emit tripsChanged();
        });
}

TripsService::~TripsService() {
    PlenkoObject& client = PlenkoObject::sharedPlenkoObject();
    // Taken back only while it is still this store, so a service created later keeps the one it
    // has handed in. It must happen before store_ is destroyed, or the client would hold a
    // dangling pointer.
    if (client.tripStore() == &store_) client.setTripStore(nullptr);
    NotificationCenter::defaultCenter().removeObserver(static_cast<QObject*>(this));
}

// ---- reading

void TripsService::reload() {
    store_.populateTripList();
    emit tripsChanged();
}

void TripsService::reloadIfStoreChanged() {
    if (!store_.isListCurrent()) reload();
}

void TripsService::loadIfEmpty() {
    if (isEmpty()) reload();
}

std::shared_ptr<TripFlight> TripsService::shownFlight(int section, int row) {
    const auto trip = store_.shownTrip(section);
    // Null for a section without a trip and for a row outside its flights, so a view that asks
    // with an outdated index gets nothing instead of a bad read.
    return trip && row >= 0 && row < trip->tripFlights.size() ? trip->tripFlights[row] : nullptr;
}

void TripsService::finishList() {
    // Called for its effect, the result being ignored: the list has to be complete before the
    // departures are stored.
    store_.tripList();
    store_.storeDepartures();
}

void TripsService::finishListInParts(QObject* context, std::function<void()> done) {
    // A part of about half a frame: a frame asked for meanwhile waits no longer.
    constexpr std::chrono::milliseconds kPart{8};
    // False means that trips are still waiting: the rest is put off to the next turn of the loop,
    // and `done` travels along until the last part. The lambda holds a bare `this`, so the service
    // must outlive the whole chain.
    if (!store_.makeWaitingListPart(kPart)) {
        callNextTurn(context, [this, context, done = std::move(done)]() mutable {
            finishListInParts(context, std::move(done));
        });
        return;
    }
    finishList();
    // What waits for the list (the activation) takes a turn of its own.
    if (done) callNextTurn(context, [done = std::move(done)] { done(); });
}

void TripsService::removeFromList(const std::shared_ptr<TripObject>& trip) {
    // Matches by pointer, so another object for the same trip stays. The stored rows are not
    // touched.
    store_.tripList().removeAll(trip);
}

TripObjectList TripsService::tripNames() { return store_.loadTripNames(); }

std::shared_ptr<TripObject> TripsService::tripOf(const std::shared_ptr<TripFlight>& flight) const {
    std::shared_ptr<TripObject> found;
    // Compares pointers, not ids: a flight object from before a reload is not found here, and
    // listedFlight covers that case. If several trips held the flight, the last would win.
    for (const auto& candidate : store_.tripList())
        if (candidate && candidate->tripFlights.contains(flight)) found = candidate;
    return found;
}

// Finds the listed counterpart of a flight that a screen may have kept across a reload. Say the
// screen holds an old object with row 42: the pointer search fails, then the listed flight with
// row 42 and the same tracking id is returned with its trip. An empty pair means it is no longer
// listed.
std::pair<std::shared_ptr<TripObject>, std::shared_ptr<TripFlight>> TripsService::listedFlight(
    const std::shared_ptr<TripFlight>& flight) const {
    if (!flight) return {};
    if (auto trip = tripOf(flight)) return {trip, flight};
    // A flight without a row has nothing to be matched by once its pointer is not in the list.
    if (flight->rowId <= 0) return {};
    if (flight->trackingId.isEmpty()) flight->updateTrackingId();
    for (const auto& trip : store_.tripList()) {
        // TripIt trips are left out of the row search; their flights can be found by pointer only.
        if (!trip || trip->isTripit) continue;
        for (const auto& listed : trip->tripFlights) {
            if (!listed || listed->rowId != flight->rowId) continue;
            if (listed->trackingId.isEmpty()) listed->updateTrackingId();
            // The row id alone is not enough: the tracking id confirms that the row still stands
            // for the same flight.
            if (listed->trackingId == flight->trackingId) return {trip, listed};
        }
    }
    return {};
}

// ---- writing

void TripsService::saveTrip(const std::shared_ptr<TripObject>& trip) { store_.SaveTrip(trip); }

void TripsService::saveTrip(TripObject* trip) { store_.SaveTrip(trip); }

void TripsService::saveFlight(TripFlight& flight, const std::shared_ptr<TripObject>& trip) {
    store_.saveMyFlight(flight, trip);
}

void TripsService::saveFlight(TripFlight& flight, const TripObject* trip) {
    store_.saveMyFlight(flight, trip);
}

bool TripsService::saveTripAndFlight(TripObject& trip, TripFlight& flight) {
    return trips::storeTripAndFlight(store_, trip, flight);
}

void TripsService::leaveBooking(TripFlight& flight) { store_.updateSegment(flight); }

void TripsService::deleteFlightRow(qint64 rowId) { store_.deleteSegmentFlights(rowId); }

void TripsService::deleteAllTrips() { store_.deleteAllTrips(); }

void TripsService::markChangedAndSync() { markChanged(true); }

void TripsService::markChanged(bool syncToo) {
    // Set even when no pass is wanted, so a caller can record the change now and start the sync
    // later.
    UserDefaults::standard().setString(QStringLiteral("isDatabaseQuery"), QStringLiteral("yes"));
    if (syncToo) sync();
}

// ---- filing

trips::TripFlightPtr TripsService::tripFlightFromFlight(const std::shared_ptr<FlightObject>& flight,
                                                        bool withAnswer) const {
    return trips::tripFlightFromFlight(flight, state_.staticdatabase(), withAnswer);
}

trips::FileResult TripsService::fileIntoNewTrip(const QString& name,
                                                const trips::TripFlightPtr& flight,
                                                trips::TripPtr* made, bool sync) {
    const auto result = trips::fileIntoNewTrip(store_, name, flight, made);
    // A refused or unstored filing changes nothing in the store, so it neither sets the mark nor
    // starts a pass.
    if (result == trips::FileResult::Saved) markChanged(sync);
    return result;
}

trips::FileResult TripsService::fileIntoExistingTrip(const trips::TripPtr& trip,
                                                     const trips::TripFlightPtr& flight,
                                                     bool sync) {
    const auto result = trips::fileIntoExistingTrip(store_, trip, flight);
    // As for a new trip, the mark and the pass wait for the rows to be stored, so the pass can
    // read them.
    if (result == trips::FileResult::Saved) markChanged(sync);
    return result;
}

bool TripsService::isNameTaken(const QString& name) const {
    return trips::isNameTaken(name, store_.tripList());
}

// ---- calendar, alerts, TripIt

QString TripsService::addToCalendar(const TripFlight& flight) {
    return trips::CalendarExport::shared().addToCalendar(flight);
}

void TripsService::removeCalendarEvent(const QString& identifier) {
    trips::CalendarExport::shared().removeEvent(identifier);
}

void TripsService::removeCalendarEventFor(const TripFlight& flight) {
    trips::CalendarExport::shared().removeEventFor(flight);
}

bool TripsService::isTracking(const QString& trackingId) const {
    return trips::AlertHooks::shared().tracks(trackingId);
}

void TripsService::registerForAlerts(const std::shared_ptr<FlightObject>& flight) {
    trips::AlertHooks::shared().registerFiled(flight);
}

void TripsService::deRegisterFromAlerts(const QString& trackingId) {
    trips::AlertHooks::shared().deRegister(trackingId);
}

void TripsService::tripItFlightDeleted(const TripObject& trip, const TripFlight& flight,
                                       bool lastOfTrip) {
    // A hook that is set takes the place of the TripIt client, so the deletion is not done twice.
    // With neither, nothing happens.
    if (const auto& hook = trips::TripItHooks::shared().deleteFlight)
        hook(trip, flight, lastOfTrip);
    else if (tripIt_)
        tripIt_->deleteTripFlight(trip, flight, lastOfTrip);
}

void TripsService::tripItAnswerUpdated(const TripFlight& flight) {
    if (const auto& hook = trips::TripItHooks::shared().updateAnswer)
        hook(flight);
    else if (tripIt_)
        tripIt_->store().updateQZOBJforTripit(flight);
}

void TripsService::syncTripItIfSignedIn() {
    const auto& hooks = trips::TripItHooks::shared();
    // The hooks count only as a pair: with just signedIn set, the client is asked instead. When
    // both are set and the user is signed out, the client is not tried.
    if (hooks.signedIn && hooks.sync) {
        if (hooks.signedIn()) hooks.sync();
    } else if (tripIt_ && tripIt_->checkLoginStatus()) {
        tripIt_->syncWithTripIt();
    }
}

QString TripsService::tripItNote(qint64 tripItTripId, qint64 objectId) {
    return CustomNotes(state_, tripItTripId, objectId).notes;
}

void TripsService::saveTripItNote(qint64 tripItTripId, qint64 objectId, const QString& text) {
    // The note is opened for the same pair of ids it is saved under, and its text is replaced as a
    // whole, not appended to.
    CustomNotes note(state_, tripItTripId, objectId);
    note.notes = text;
    note.saveNotesWithTripitId(tripItTripId, objectId);
}

// ---- the trip-sync service

PlenkoObject& TripsService::syncClient() { return PlenkoObject::sharedPlenkoObject(); }

// May have to wait for the secret store. Code that must not block uses isSignedInNow, which
// answers false until the tokens have been read.
bool TripsService::isSignedIn() { return syncClient().checkLoginStatus_plenko(); }
bool TripsService::isSignedInNow() { return syncClient().isSignedInNow(); }

// The state belongs to the shared client, so a pass started by the timer counts as well.
bool TripsService::isSyncing() const { return PlenkoObject::sharedPlenkoObject().isPlenkoLoading; }

void TripsService::sync() { syncClient().syncPlenkoData(); }

void TripsService::startSyncTimer() {
    PlenkoObject& client = syncClient();
    // Made once: a further call keeps the running timer and its rhythm. The client owns it and its
    // action captures nothing of this service, so it may go on firing after the service is gone; a
    // pass then finds no store and reads and writes nothing.
    if (!client.plenkoTimer)
        client.plenkoTimer = std::make_unique<RepeatingTimer>(
            kSyncInterval, [] { PlenkoObject::sharedPlenkoObject().syncPlenkoData(); });
}

}  // namespace jl

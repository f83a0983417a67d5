#pragma once
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

#include "platform/foundation/runloop.h"

namespace jl {

class FlightObject;
class TripStore;

// What the application delegate asks of the flight details, push-alert and
// Wi-Fi exchange side of the application. The base class does nothing (the
// delegate works without that side); the details subsystem supplies the real one.
class DetailsNeighbour {
public:
    virtual ~DetailsNeighbour() = default;

    // Whether every alert kind is off: none of the user defaults StausChange,
    // TimeChange, TermChange is "true" (an absent key counts as "true").
    virtual bool isAllOFF();
    // Registers for push notifications of the given types (4 alert | 2 sound).
    virtual void registerForRemoteNotificationTypes(int mask) { (void)mask; }
    // Opens the trip flight named by viewTrackingId / flightobjectid.
    virtual void pushToStatusView() {}
    virtual void showStatusScreen() {}
    // Presents the screen that files a flight received over Wi-Fi (the one the
    // accepted prompt asked about; none: the last one received).
    virtual void getWifiController(std::shared_ptr<FlightObject> flight) { (void)flight; }
    // The Wi-Fi listener published on the local network.
    virtual bool hasWifiServer() const { return false; }
    virtual void setupWifi() {}
    virtual void stopWifiServer() {}   // stops and drops the listener
    virtual void dropPeerBrowser() {}  // bvc := none
    // Start-up: the Wi-Fi own name, peer browser, listener and streams are cleared.
    virtual void resetWifiState() {}
};

// What the application delegate asks of the trips side: the TripIt and trip-sync
// clients, the trip tables and the trip list. The base class does nothing, except
// for the trip tables, which it hands to the shared state's trip store.
class TripsNeighbour {
public:
    virtual ~TripsNeighbour() = default;

    // TripIt.
    virtual void createOAuthAPI() {}
    virtual void authenticate() {}  // starts or resumes the authorisation
    // Whether a callback URL that opened the application may resume it (its
    // sign-in is pending and the URL names its request token).
    virtual bool acceptsCallbackURL(const QUrl& url) {
        (void)url;
        return true;
    }
    virtual bool checkLoginStatus() { return false; }
    virtual void loginToTripIt() {}
    virtual void logoutFromTripit() {}
    virtual void syncWithTripIt() {}
    // A TripIt import runs.
    virtual bool isTripItImporting() { return false; }
    // Reads the stored sign-ins of TripIt and the trip-sync service without
    // waiting for the secret store; `done` runs once both are in (at once here).
    virtual void readSignIns(std::function<void()> done) { done(); }
    // The TripIt client that posts the token notifications the delegate takes
    // (their sender); null while there is none. Another client's tokens (the
    // trip-sync service's) are not TripIt's.
    virtual const void* oauthClient() const { return nullptr; }
    // Delete requests at TripIt: one air object by its id, one segment by its id.
    virtual void deleteFromTripit(qint64 objectId) { (void)objectId; }
    virtual void deleteFromTripitSegment(const QString& segmentId) { (void)segmentId; }
    virtual void requestTokenReceived() {}
    virtual void accessTokenReceived() {}

    // Trip tables (the phone's reshapes run after the earlier-version import).
    // By default the trip store handed in does these (core/tripstore.h; the
    // shell hands the trips service's); without one they do nothing.
    void setTripStore(TripStore* store) { tripStore_ = store; }
    TripStore* tripStore() const { return tripStore_; }
    virtual void migrationv55();
    virtual bool updateTripMigration();
    virtual void tripsTableMigration();
    // Rebuilds the store's trip list from the trip tables, unless it is current
    // (the store unchanged since it was built).
    virtual void populateTripList();
    // The start's build (TripStore::prepareTripList), unless the list is current:
    // the start-up's steps read the rows once and leave the list to its first reader.
    virtual void prepareTripList();
    // Deletes one synchronised trip flight's row (the list is not rebuilt).
    virtual void deleteSegmentFlights(qint64 rowId);

    // The trip-sync service.
    virtual bool checkLoginStatus_plenko() { return false; }
    virtual void showPlenkoRegDialog() {}
    virtual void syncPlenkoData() {}
    // A sync pass with the trip-sync service is running.
    virtual bool isPlenkoLoading() { return false; }
    virtual bool hasPlenkoTimer() const { return bool(plenkoTimer_); }
    virtual void setPlenkoTimer(std::unique_ptr<RepeatingTimer> t) { plenkoTimer_ = std::move(t); }

private:
    std::unique_ptr<RepeatingTimer> plenkoTimer_;
    TripStore* tripStore_ = nullptr;
};

}  // namespace jl

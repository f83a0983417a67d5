#pragma once
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/tripmodel.h"
#include "core/tripstore.h"
#include "platform/foundation/runloop.h"
#include "services/oauth/tqoauthapi.h"

namespace jl {

// The one client of the trip-sync service: signs the user in and out, registers
// accounts, reads the device's notification status and runs the two-way sync of
// the local trips (rows whose Status is not 0 go up as one JSON document; the
// answer comes down through the trip store's writers). Everything runs on the
// main thread; answers arrive on its loop. It shows nothing: what the user is to
// be told (the registration's and the sign-in's answers) comes out as `message`.
class PlenkoObject : public QObject, public TQOAuthAPIDelegate {
    Q_OBJECT
public:
    static PlenkoObject& sharedPlenkoObject();

    void createOAuthAPI_plenko();
    bool checkLoginStatus_plenko();
    // Signed in, as far as known without asking the secret store (NO until the
    // stored tokens are read; readStoredTokens reads them without waiting).
    bool isSignedInNow() { return oauthAPI_ && oauthAPI_->isAuthenticatedNow(); }
    void readStoredTokens(std::function<void()> done);
    // Whether the sign-in is known without waiting for the secret store, and
    // whether the store failed to answer when it was read.
    bool storedTokensKnownNow() {
        createOAuthAPI_plenko();
        return oauthAPI_->storedTokensKnownNow();
    }
    bool storedTokensUnreadable() const { return oauthAPI_ && oauthAPI_->storedTokensUnreadable(); }
    void loginToTripIt_plenko();
    void logoutFromTripit_plenko();
    void notificationLogout();
    void getNotificationStatus();
    // { email, password, username, deviceid, devicename }
    void registerUser(const TQURLRequestParameter::Dictionary& info);

    // The trip store a pass reads and writes (the trips service's; it hands its
    // own in while it lives). Without one a pass reads and writes nothing.
    void setTripStore(TripStore* store) { tripStore_ = store; }
    TripStore* tripStore() const { return tripStore_; }

    // One sync pass (also the timer's action).
    void syncPlenkoData();
    // Re-reads the unsynchronised trips and flights from the store.
    void getTripsForSync();
    // One flight of the sync document; nothing when a required value is missing.
    std::optional<QJsonObject> getFlightData(const TripFlight& flight) const;
    // The sync document of the rows read last (steps of a pass without sending).
    QJsonObject syncDocument() const;
    void syncAnswered(const std::optional<QString>& answer, int status = 200);

    bool isSync = false;
    bool isPlenkoLoading = false;
    TripObjectList trips;
    TripFlightList segments;
    std::unique_ptr<RepeatingTimer> plenkoTimer;

    TQOAuthAPI* oauthAPI() { return oauthAPI_.get(); }

    // The service's API root (deployment "tripsync/apiroot"; by default the
    // stand-in's address 127.0.0.3 on the stand-in's port).
    static QUrl apiRoot();
    // The device values the service is told.
    static QString deviceId();
    static QString deviceName();
    static QString deviceModel();
    static QString timeZoneDescription();
    // The service's consumer pair (deployment settings; the defaults are the stand-in's).
    static QString consumerKey();
    static QString consumerSecret();

    // Drops the client and the pass state (tests, and a change of data folder).
    void reset();

    // OAuth client delegate: no callback, no browser question.
    std::optional<QString> callbackURLForCompletedUserAuthorization() override { return {}; }
    std::optional<bool> automaticallyRequestAuthenticationFromURL(const QUrl&,
                                                                  const QUrl&) override {
        return true;
    }

    // The sign-in's refusals come out as `message`.
    void userMessage(const QString& text) override { emit message(text); }

    // The dictionary in the OpenStep property-list text form (form requests' body).
    static QByteArray openStepDescription(const TQURLRequestParameter::Dictionary& dict);

signals:
    // A text for an alert box with an empty title and one "OK" button.
    void message(const QString& text);
    // A sync pass was refused with 401: the service no longer knows the sign-in,
    // and the client has signed out (local trips stay). Told whatever screen shows.
    void signInExpired();

private:
    PlenkoObject() = default;
    void formRequest(const QString& path, const TQURLRequestParameter::Dictionary& dict,
                     TQOAuthAPI::Handler handler);
    void registerUserResponse(const std::optional<QString>& answer);
    void applyAnswer(const QJsonObject& answer);

    std::unique_ptr<TQOAuthAPI> oauthAPI_;
    TripStore* tripStore_ = nullptr;
};

}  // namespace jl

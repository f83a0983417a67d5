#pragma once
#include <QList>
#include <QMetaObject>
#include <functional>

#include "core/neighbours.h"
#include "platform/ui/alertview.h"
#include "services/oauth/tqoauthapi.h"

namespace jl {

class Services;
class TripItClient;

// What the application delegate asks of the trips side: TripIt through the
// services' TripIt client (whose alerts, running flags and busy notification are
// shown here), the trip-sync service through the trips service; the trip tables
// stay with the base class.
class AppTripsNeighbour : public TripsNeighbour {
public:
    explicit AppTripsNeighbour(Services& services);
    ~AppTripsNeighbour() override;

    // Who answers the sign-up offer's buttons: the trips screen of the moment
    // (the phone's trips screen, the tablet's trips pane), asked when a button is
    // pressed. None: the offer's buttons do nothing.
    void setOfferAnswerer(std::function<ui::AlertViewDelegate*()> answerer) {
        offerAnswerer_ = std::move(answerer);
    }

    // TripIt (the browser sign-in, back through the application's own callback
    // URL, the import and the deletes).
    void createOAuthAPI() override;
    void authenticate() override;
    bool checkLoginStatus() override;
    bool acceptsCallbackURL(const QUrl& url) override;
    void loginToTripIt() override;
    void logoutFromTripit() override;
    void syncWithTripIt() override;
    bool isTripItImporting() override;
    void readSignIns(std::function<void()> done) override;
    void deleteFromTripit(qint64 objectId) override;
    void deleteFromTripitSegment(const QString& segmentId) override;
    // The import starts by itself (0.1 s later on the phone, at once on the
    // tablet) and kTripitLoginSuccessNotification is posted before it runs.
    void accessTokenReceived() override;
    TQOAuthAPI* oauthAPI();
    TripItClient& tripIt();
    // The TripIt client's OAuth client: the sender of the token notifications.
    const void* oauthClient() const override;

    bool checkLoginStatus_plenko() override;
    // The sign-up offer, "Yes" and "Later" ("Later" on Escape), answered by the
    // trips screen ("Yes" opens the account screen).
    void showPlenkoRegDialog() override;
    void syncPlenkoData() override;
    bool isPlenkoLoading() override;
    bool hasPlenkoTimer() const override;
    void setPlenkoTimer(std::unique_ptr<RepeatingTimer> t) override;

private:
    void importStateChanged();

    Services& services_;
    std::function<ui::AlertViewDelegate*()> offerAnswerer_;
    QList<QMetaObject::Connection> connections_;
};

}  // namespace jl

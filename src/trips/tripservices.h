#pragma once
#include <functional>

#include "core/neighbourservices.h"
#include "platform/ui/viewcontroller.h"
#include "services/oauth/tqoauthapi.h"
#include "services/tripit/tripitclient.h"

namespace jl {

class Services;

// What the application delegate asks of the trips side, served by the trip-sync
// client (PlenkoObject); the trip tables stay with the base class.
class AppTripServices : public TripServices {
public:
    explicit AppTripServices(Services& services) : services_(services) {}

    // The screen the sign-up offer's account screen is presented from.
    void setPresenter(std::function<ui::ViewController*()> presenter) {
        presenter_ = std::move(presenter);
    }

    AppTripServices();
    ~AppTripServices() override;

    // TripIt: its client (the browser sign-in, back through the application's own
    // callback URL, the import and the deletes). Its alerts are shown here; the
    // trips screens' TripIt hooks call it while this object lives.
    void createOAuthAPI() override;
    void authenticate() override;
    bool checkLoginStatus() override;
    bool acceptsCallbackURL(const QUrl& url) override;
    void loginToTripIt() override;
    void logoutFromTripit() override;
    void syncWithTripIt() override;
    void deleteFromTripit(qint64 objectId) override;
    void deleteFromTripitSegment(const QString& segmentId) override;
    void accessTokenReceived() override;
    TQOAuthAPI* oauthAPI() { return tripIt().oauthAPI(); }
    TripItClient& tripIt();
    const void* oauthClient() const override { return services_.tripIt().oauthAPI(); }

    bool checkLoginStatus_plenko() override;
    // The sign-up offer: "Yes" opens the account screen with a Close button.
    void showPlenkoRegDialog() override;
    void syncPlenkoData() override;
    bool isPlenkoLoading() override;
    bool hasPlenkoTimer() const override;
    void setPlenkoTimer(std::unique_ptr<RepeatingTimer> t) override;

private:
    Services& services_;
    std::function<ui::ViewController*()> presenter_;
    void importStateChanged();
    std::unique_ptr<TripItClient> tripIt_;
};

}  // namespace jl

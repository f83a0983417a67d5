#pragma once
#include <functional>

#include "core/neighbourservices.h"
#include "platform/ui/viewcontroller.h"
#include "services/oauth/tqoauthapi.h"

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

    // TripIt: its OAuth client (the browser sign-in, back through the
    // application's own callback URL).
    void createOAuthAPI() override;
    void authenticate() override;
    bool checkLoginStatus() override;
    bool acceptsCallbackURL(const QUrl& url) override;
    TQOAuthAPI* oauthAPI() { return _oauthAPI.get(); }
    const void* oauthClient() const override { return _oauthAPI.get(); }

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
    std::unique_ptr<TQOAuthAPI> _oauthAPI;
    struct CallbackDelegate : TQOAuthAPIDelegate {
        std::optional<QString> callbackURLForCompletedUserAuthorization() override {
            return QStringLiteral("jetlore://TripItSync");
        }
    } callback_;
};

}  // namespace jl

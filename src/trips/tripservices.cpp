#include "tripservices.h"

#include <QPointer>

#include "core/tripitsettings.h"
#include "platform/foundation/strings.h"
#include "platform/ui/alertview.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/view.h"
#include "services/services.h"
#include "services/trips/plenkoobject.h"
#include "services/trips/tripsservice.h"
#include "trips/plenkosetview.h"

namespace jl {

void AppTripServices::createOAuthAPI() {
    if (_oauthAPI) return;
    _oauthAPI = std::make_unique<TQOAuthAPI>(
        QVariantMap{{kTQOAuthCredentialConsumerKey, tripit::consumerKey()},
                    {kTQOAuthCredentialConsumerSecret, tripit::consumerSecret()}},
        tripit::webRoot());
    _oauthAPI->setDelegate(&callback_);
}

void AppTripServices::authenticate() {
    createOAuthAPI();
    _oauthAPI->authenticate();
}

bool AppTripServices::checkLoginStatus() {
    createOAuthAPI();
    return _oauthAPI->isAuthenticated();
}

bool AppTripServices::acceptsCallbackURL(const QUrl& url) {
    createOAuthAPI();
    return _oauthAPI->acceptsAuthorizationCallback(url);
}

bool AppTripServices::checkLoginStatus_plenko() { return services_.trips().isSignedIn(); }

bool AppTripServices::isPlenkoLoading() { return services_.trips().isSyncing(); }

void AppTripServices::syncPlenkoData() { services_.trips().sync(); }

bool AppTripServices::hasPlenkoTimer() const {
    return bool(services_.trips().syncClient().plenkoTimer);
}

void AppTripServices::setPlenkoTimer(std::unique_ptr<RepeatingTimer> t) {
    services_.trips().syncClient().plenkoTimer = std::move(t);
}

void AppTripServices::showPlenkoRegDialog() {
    auto* alert = new ui::AlertView(QString(), tr_(QStringLiteral("PlenkoRegOffer")),
                                    tr_(QStringLiteral("Yes")), {tr_(QStringLiteral("Later"))});
    alert->setEscapeButtonIndex(1);  // Escape declines: "Later"
    auto presenter = presenter_;
    Services* services = &services_;
    alert->setCallback([presenter, services](ui::AlertView*, int index, const QString&) {
        if (index != 0 || !presenter) return;
        ui::ViewController* from = presenter();
        if (!from) return;
        auto* account = new PlenkoSetView(*services);
        account->setIsBackButton(true);
        auto* nav = new ui::NavigationController(account);
        nav->setBarTint(ui::barTint());
        from->presentModalViewController(nav, true);
    });
    alert->show();
}

}  // namespace jl

// The TripIt settings and information screens.
#include "platform/foundation/userdefaults.h"
#include "platform/services/secretstore.h"
#include "platform/ui/navigationcontroller.h"
#include "services/services.h"
#include "services/tripit/tripitclient.h"
#include "shots.h"
#include "trips/tripitsettingview.h"

namespace {

// Secrets in the shot's own folder; signed in is having the four token items.
void signIn(jl::shots::Env& env, bool in) {
    jl::SecretStore::shared().setBackend(jl::SecretStore::Backend::File);
    jl::TripItClient& c = env.services().tripIt();
    c.createOAuthAPI();
    c.oauthAPI()->discardServerCredentials();
    if (!in) return;
    for (const char* n : {"oauth_token_request", "oauth_token_request_secret", "oauth_token_access",
                          "oauth_token_access_secret"})
        c.oauthAPI()->addToKeychainUsingName(QLatin1String(n), QStringLiteral("x"));
}

}  // namespace

JL_SHOT("phone-TripitSettingView", 4.2) {
    signIn(env, true);
    jl::UserDefaults::standard().setString(QStringLiteral("DownloadOlderTrips"),
                                           QStringLiteral("YES"));
    env.showInNavigation(new jl::TripitSettingView(env.services()));
    env.settle(100);
    return env.window();
}

JL_SHOT("phone-TripitSettingView-signedout", 4.2) {
    signIn(env, false);
    env.showInNavigation(new jl::TripitSettingView(env.services()));
    env.settle(100);
    return env.window();
}

JL_SHOT("phone-TripitInfoViewController", 4.2) {
    signIn(env, false);
    env.showInNavigation(new jl::TripitInfoViewController(env.services()));
    env.settle(100);
    return env.window();
}

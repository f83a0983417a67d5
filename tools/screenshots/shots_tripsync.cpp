// The trip-sync account screen, signed out and in.
#include "platform/foundation/runloop.h"
#include "platform/foundation/userdefaults.h"
#include "platform/system/secretstore.h"
#include "platform/ui/navigationcontroller.h"
#include "services/services.h"
#include "services/trips/plenkoobject.h"
#include "settings/plenkosetview.h"
#include "shots.h"

namespace {

// Secrets and defaults in the shot's own folder; a fresh trip-sync client.
void prepare(jl::shots::Env& env) {
    env.standin();
    jl::SecretStore::shared().setBackend(jl::SecretStore::Backend::File);
    jl::PlenkoObject::sharedPlenkoObject().reset();
}

}  // namespace

JL_SHOT("phone-PlenkoSetView", 4.2) {
    prepare(env);
    env.showInNavigation(new jl::PlenkoSetView(env.services()));
    env.settle(300);
    return env.window();
}

JL_SHOT("phone-PlenkoSetView-signedin", 4.2) {
    prepare(env);
    // Signed in is having the four token items.
    auto& p = jl::PlenkoObject::sharedPlenkoObject();
    p.createOAuthAPI_plenko();
    for (const char* n : {"oauth_token_request", "oauth_token_request_secret", "oauth_token_access",
                          "oauth_token_access_secret"})
        p.oauthAPI()->addToKeychainUsingName(QLatin1String(n), QStringLiteral("x"));
    env.showInNavigation(new jl::PlenkoSetView(env.services()));
    env.settle(100);
    return env.window();
}

JL_SHOT("tablet-PlenkoSetView", 4.2) {
    prepare(env);
    auto* account = new jl::PlenkoSetView(env.services());
    account->setIsBackButton(true);
    env.showInNavigation(account);
    env.settle(300);
    return env.window();
}

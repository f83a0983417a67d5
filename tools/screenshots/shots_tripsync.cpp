// The trip-sync account screen, signed out and in, and while the secret store
// has not answered.
#include "platform/foundation/runloop.h"
#include "platform/foundation/userdefaults.h"
#include "platform/system/secretstore.h"
#include "platform/ui/navigationcontroller.h"
#include "services/services.h"
#include "services/trips/plenkoobject.h"
#include "settings/plenkosetview.h"
#include "shots.h"
#include "unansweringstore.h"

namespace {

// Secrets and defaults in the shot's own folder; a fresh trip-sync client.
void prepare(jl::shots::Env& env) {
    // Called for its effect alone: the local server is up before any client is made.
    env.standin();
    jl::SecretStore::shared().setBackend(jl::SecretStore::Backend::File);
    // The client is a process-wide object, so it is reset to keep an earlier sign-in out of this
    // shot.
    jl::PlenkoObject::sharedPlenkoObject().reset();
}

// The replacement store is installed between building and showing the screen, so that the screen's
// questions meet it. Without an answer value it stays silent; with one it reports that error.
jl::PlenkoSetView* withUnansweringStore(jl::shots::Env& env,
                                        std::optional<jl::KeychainModule::Error> answer) {
    prepare(env);
    auto* account = new jl::PlenkoSetView(env.services());
    new jl::shots::UnansweringStore(account, jl::PlenkoObject::apiRoot().host(), answer);
    env.showInNavigation(account);
    env.settle(300);
    return account;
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
    // Must follow the reset in prepare and precede oauthAPI(). The tokens are added before the
    // screen is built, so it opens signed in.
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
    // Set before the screen is shown, so that its bar is laid out with the back button from the
    // start.
    account->setIsBackButton(true);
    env.showInNavigation(account);
    env.settle(300);
    return env.window();
}

JL_SHOT("phone-PlenkoSetView-waitingforthestore", 4.2) {
    withUnansweringStore(env, std::nullopt);
    return env.window();
}

JL_SHOT("phone-PlenkoSetView-storedidnotanswer", 4.2) {
    // An error answer, as opposed to the silence of the shot above.
    withUnansweringStore(env, jl::KeychainModule::Error::Other);
    return env.window();
}

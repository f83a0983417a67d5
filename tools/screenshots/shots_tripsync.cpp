// The trip-sync account screen, signed out and in, and while the secret store
// has not answered.
#include <QObject>

#include "platform/foundation/runloop.h"
#include "platform/foundation/userdefaults.h"
#include "platform/system/keychainmodule.h"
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

// A desktop store that keeps its callers waiting (a wallet waiting for its
// password), or that answers that it could not: in place of the desktop's for as
// long as the screen lives.
class UnansweringStore : public jl::KeychainModule, public QObject {
public:
    UnansweringStore(QObject* screen, std::optional<Error> answer)
        : QObject(screen), answer_(answer), bus_(qgetenv("DBUS_SESSION_BUS_ADDRESS")) {
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/shots");
        jl::setKeychainModuleForTests(this);
        jl::SecretStore::shared().setBackend(jl::SecretStore::Backend::Automatic);
        // A sign-in kept in the store at an earlier run.
        jl::UserDefaults::standard().setString(QLatin1String(jl::SecretStore::kMarkerKey),
                                               QStringLiteral("jetlore:%1|%1|%2")
                                                   .arg(jl::PlenkoObject::apiRoot().host())
                                                   .arg(0x6f617574));
    }
    ~UnansweringStore() override {
        jl::setKeychainModuleForTests(nullptr);
        jl::SecretStore::shared().setBackend(jl::SecretStore::Backend::File);
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus_);
    }
    void read(const QString&, const QString&, Done done) override {
        if (answer_) done(Answer{*answer_, {}});
    }
    void write(const QString&, const QString&, const QByteArray&, Done) override {}
    void remove(const QString&, const QString&, Done) override {}

private:
    std::optional<Error> answer_;
    QByteArray bus_;
};

jl::PlenkoSetView* withUnansweringStore(jl::shots::Env& env,
                                        std::optional<jl::KeychainModule::Error> answer) {
    prepare(env);
    auto* account = new jl::PlenkoSetView(env.services());
    new UnansweringStore(account, answer);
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

JL_SHOT("phone-PlenkoSetView-waitingforthestore", 4.2) {
    withUnansweringStore(env, std::nullopt);
    return env.window();
}

JL_SHOT("phone-PlenkoSetView-storedidnotanswer", 4.2) {
    withUnansweringStore(env, jl::KeychainModule::Error::Other);
    return env.window();
}

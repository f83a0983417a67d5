// The trip-sync service's answer to the sign-in (email and password), any body
// with any status: either the sign-in goes on (one access-token request, signed
// and sent with the answer's first entry) or it is refused (the refusal posted
// once, at most one word for the user), never both, never neither.
//
// The first two bytes of the input are the HTTP status; the rest is the body.
#include "fuzzsupport.h"
#include "platform/foundation/fetch.h"
#include "platform/foundation/notifications.h"
#include "platform/system/secretstore.h"
#include "services/oauth/tqoauthapi.h"
#include "services/oauth/tqoauthrequest.h"

namespace {

struct Listener : jl::TQOAuthAPIDelegate {
    int messages = 0;
    void userMessage(const QString& text) override {
        ++messages;
        if (text.isEmpty()) jlfuzz::broken("an empty word for the user");
    }
};

std::unique_ptr<jl::TQOAuthAPI> g_api;
Listener g_listener;
int g_refusals = 0;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    jlfuzz::initialize(argc, argv);
    jl::SecretStore::shared().setBackend(jl::SecretStore::Backend::File);
    g_api = std::make_unique<jl::TQOAuthAPI>(
        QVariantMap{{jl::kTQOAuthCredentialConsumerKey, QStringLiteral("sync-key")},
                    {jl::kTQOAuthCredentialConsumerSecret, QStringLiteral("sync-secret")}},
        QUrl(QStringLiteral("http://127.0.0.3:9/api/")));
    g_api->setDelegate(&g_listener);
    static QObject observer;
    jl::NotificationCenter::defaultCenter().addObserver(
        &observer, jl::kPlenkoLoginErrorOccured, [](const jl::Notification&) { ++g_refusals; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    jl::HttpResponse r;
    r.status = data[0] << 8 | data[1];
    r.ok = r.status >= 200 && r.status < 300;
    r.body = jlfuzz::bytes(data + 2, size - 2);
    g_refusals = 0;
    g_listener.messages = 0;
    const int before = g_api->pendingRequests();
    g_api->plenkoLoginAnswered(r);
    const bool requested = g_api->pendingRequests() == before + 1;
    if (g_api->pendingRequests() > before + 1) jlfuzz::broken("more than one request for a token");
    if (requested == (g_refusals == 1) || g_refusals > 1)
        jlfuzz::broken("a sign-in answer neither refused nor taken, or both");
    if (g_listener.messages > 1 || (g_listener.messages && !g_refusals))
        jlfuzz::broken("a word for the user without a refusal");
    // The request fails at once (no network in a fuzzing run) and goes.
    jlfuzz::settle();
    return 0;
}

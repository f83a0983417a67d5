// The OAuth endpoint configuration (oauthAutoConfig.plist, XML or binary): the
// endpoints for a host, or nothing.
#include "fuzzsupport.h"
#include "services/oauth/tqoauthapi.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    jlfuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input = jlfuzz::bytes(data, size);
    for (const char* host : {"127.0.0.2", "api.tripit.example", ""}) {
        const auto e = jl::TQOAuthAPI::endpointsFromConfiguration(
            input, QString::fromLatin1(host), QUrl(QStringLiteral("http://127.0.0.2/")));
        if (e) (void)(e->requestToken.toString().size() + e->authorize.toString().size());
    }
    return 0;
}

// The sharers' sign-in answers: the microblog's form-encoded token pair and the
// social network's JSON token, on any body. A sign-in keeps tokens only when
// none is empty.
#include "fuzzsupport.h"
#include "services/sharing/accounts.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    jlfuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray answer = jlfuzz::bytes(data, size);
    if (const auto pair = jl::sharing::readMicroblogSignIn(answer))
        if (pair->token.isEmpty() || pair->secret.isEmpty())
            jlfuzz::broken("an empty microblog token kept");
    if (const auto token = jl::sharing::readSocialSignIn(answer))
        if (token->isEmpty()) jlfuzz::broken("an empty social token kept");
    return 0;
}

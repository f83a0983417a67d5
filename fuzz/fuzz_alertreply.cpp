// The alert server's reply: a status read only when an int holds it.
#include "fuzzsupport.h"
#include "services/alerts/apnsclients.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    jlfuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const jl::AlertReply r = jl::readAlertReply(jlfuzz::bytes(data, size));
    if (r.status && !r.object) jlfuzz::broken("a status without an object");
    (void)r.trackingid.size();
    return 0;
}

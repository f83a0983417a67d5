// The hand-off messages a later start sends the running instance (a line of
// the socket, an argument of the bus's Open): one valid URL or nothing.
#include "fuzzsupport.h"
#include "platform/system/urlreceiver.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    jlfuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto url = jl::URLReceiver::handOffURL(jlfuzz::bytes(data, size));
    if (url && (!url->isValid() || url->scheme().isEmpty()))
        jlfuzz::broken("an invalid URL handed on");
    if (url && url->toEncoded().size() > 4 * jl::URLReceiver::kMaxURLBytes)
        jlfuzz::broken("a URL past the cap");
    return 0;
}

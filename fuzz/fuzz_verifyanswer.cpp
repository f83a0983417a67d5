// The schedule-verify answer reader (EMSFlightMonitorVerifyResponse) on any bytes,
// through the application's answer assembly, airports completed from the bundle's
// reference database.
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    jlfuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    jlfuzz::runAnswer(jlfuzz::bytes(data, size), /*verify=*/true);
    return 0;
}

// The flight-history answer reader (FlightHistoryGetRecordsResponse) on any bytes,
// through the application's answer assembly (sorting, airport completion), and
// read in parts against the whole reading.
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    jlfuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray answer = jlfuzz::bytes(data, size);
    jlfuzz::runAnswerInParts(answer);
    jlfuzz::runAnswer(answer, /*verify=*/false);
    return 0;
}

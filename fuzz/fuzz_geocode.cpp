// The reverse geocoding answer's reader on any body: nothing from a body above
// the cap, and what it reads is plain text the place screens join into the
// directions query.
#include "fuzzsupport.h"
#include "services/location/reversegeocoder.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    jlfuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray answer = jlfuzz::bytes(data, size);
    const auto placemark = jl::geocode::readReverseAnswer(answer);
    if (!placemark) return 0;
    if (answer.size() > jl::geocode::kMaxReverseAnswerBytes)
        jlfuzz::broken("an answer above the cap was read");
    for (const QString* text :
         {&placemark->thoroughfare, &placemark->locality, &placemark->administrativeArea})
        (void)text->toUtf8();
    return 0;
}

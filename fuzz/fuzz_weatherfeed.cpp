// The weather feed's reader on any document: a record only from a well-formed
// document, and every record as the inspect tool prints it.
#include "fuzzsupport.h"
#include "services/weather/weatherfeed.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    jlfuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const jl::WeatherFeedResult result = jl::readWeatherFeed(jlfuzz::bytes(data, size));
    if (result.record && !result.wellFormed) jlfuzz::broken("a record from a broken document");
    if (result.record && result.record->weatherdayForecast)
        for (const auto& day : *result.record->weatherdayForecast)
            if (!day) jlfuzz::broken("a forecast day that is none");
    (void)jl::weatherFeedJson(result);
    return 0;
}

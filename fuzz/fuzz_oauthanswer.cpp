// The OAuth services' answers: the form-encoded token answers (any text, read
// into a parameter dictionary and back), and the trip-sync sign-in's JSON answer
// with its numbers through the one checked conversion.
#include <QJsonDocument>
#include <QJsonObject>

#include "fuzzsupport.h"
#include "platform/foundation/json.h"
#include "services/oauth/tqurlrequestparameter.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    jlfuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input = jlfuzz::bytes(data, size);
    const QString text = QString::fromUtf8(input);
    const auto dict = jl::TQURLRequestParameter::parameterDictionaryFromString(text);
    for (auto it = dict.begin(); it != dict.end(); ++it) (void)it->first.size();
    const jl::JsonResult json = jl::parseJson(input, 64 * 1024);
    if (json.ok() && json.document.isObject()) {
        const QJsonObject o = json.document.object();
        for (auto it = o.begin(); it != o.end(); ++it) {
            (void)jl::jsonText(it.value());
            (void)jl::jsonInteger<int>(it.value());
            (void)jl::jsonInteger<qint64>(it.value());
        }
    }
    return 0;
}

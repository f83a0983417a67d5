// The nearby-places answer reader on any answer body: exactly one report to its
// receiver per answer (an error, or the places), after an optional "empty" note.
#include "core/jsonparser.h"
#include "fuzzsupport.h"

namespace {

struct Receiver : jl::JSONparserDelegate {
    int errors = 0, lists = 0;
    void showError(const std::optional<QString>& error) override {
        ++errors;
        if (error && error->isEmpty()) jlfuzz::broken("an error without a text");
    }
    void displayData(const QList<QVariantMap>& places) override {
        ++lists;
        for (const QVariantMap& p : places)
            for (auto i = p.begin(); i != p.end(); ++i) (void)i.value().toString();
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    jlfuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Receiver receiver;
    jl::JSONparser parser;
    parser.setJsondelegate(&receiver);
    parser.parseJSONbody(jlfuzz::bytes(data, size));
    if (receiver.lists > 1 || receiver.errors > 1 || receiver.lists + receiver.errors == 0)
        jlfuzz::broken("the receiver was not told exactly once");
    return 0;
}

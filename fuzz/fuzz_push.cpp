// The push channel's bytes, split into lines however they arrive (the first
// byte picks the chunk size), each line read as a payload; and the same bytes as
// the --push-payload launch option.
#include "fuzzsupport.h"
#include "platform/system/launchoptions.h"
#include "platform/system/push.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    jlfuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t chunk = 1 + data[0] % 64;
    const QByteArray input = jlfuzz::bytes(data + 1, size - 1);
    jl::LineReader reader(256);
    for (qsizetype at = 0; at < input.size(); at += qsizetype(chunk)) {
        reader.feed(QByteArrayView(input).sliced(at, std::min<qsizetype>(chunk, input.size() - at)),
                    [](const QByteArray& line) {
                        if (line.size() > 256) jlfuzz::broken("a line over the cap");
                        if (line.contains('\n')) jlfuzz::broken("a newline inside a line");
                        if (auto payload = jl::pushPayloadFromLine(line))
                            if (!payload->value(QStringLiteral("aps")).isValid())
                                jlfuzz::broken("a payload without aps");
                    });
        if (reader.buffered() > 256) jlfuzz::broken("more than the cap held");
    }
    jl::LaunchOptions options;
    QString error;
    (void)jl::LaunchOptions::fromArguments({}, QString::fromUtf8(input), &options, &error);
    return 0;
}

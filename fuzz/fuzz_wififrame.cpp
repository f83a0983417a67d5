// Bytes from another device on the network: the frame reader, fed in pieces
// whose sizes the input chooses, and the flight decoder behind it. The reader
// never takes more than it was given, a complete payload
// has the announced length (at most the cap), and a decoded flight holds only
// texts within their bound.
#include <QJsonObject>
#include <algorithm>

#include "core/flightobject.h"
#include "fuzzsupport.h"
#include "services/wifi/wififrame.h"

using jl::wifi::FrameReader;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    jlfuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte picks the piece sizes; the rest is what the peer sent.
    const int step = 1 + data[0] % 64;
    const QByteArray bytes = jlfuzz::bytes(data + 1, size - 1);
    FrameReader reader;
    qsizetype at = 0;
    int frames = 0;
    while (at < bytes.size() && frames < 4) {
        const qsizetype piece = std::min<qsizetype>(step * (1 + frames), bytes.size() - at);
        const qsizetype taken = reader.feed(bytes.constData() + at, piece);
        if (taken < 0 || taken > piece) jlfuzz::broken("the reader took more than it was given");
        at += taken;
        if (reader.state() == FrameReader::State::Refused) {
            if (reader.refusal().isEmpty()) jlfuzz::broken("a refusal without a reason");
            break;
        }
        if (reader.state() == FrameReader::State::Complete) {
            const qint64 announced = reader.announced();
            const QByteArray payload = reader.takePayload();
            if (payload.size() != announced || announced > jl::wifi::kMaxPayloadBytes)
                jlfuzz::broken("a payload of another length than announced");
            QString error;
            auto flight = jl::wifi::decodeFlight(payload, &error);
            if (!flight && error.isEmpty()) jlfuzz::broken("a refused payload without a reason");
            if (flight) {
                const QJsonObject described = jl::wifi::describeFlight(*flight);
                for (auto it = described.begin(); it != described.end(); ++it)
                    if (it.value().isString() && it.value().toString().size() > 16 * 1024)
                        jlfuzz::broken("a decoded text above its bound");
                if (jl::wifi::displayableName(flight->wifiSenderName).size() > 64)
                    jlfuzz::broken("a shown sender name above its bound");
                jlfuzz::deriveAll(*flight);
            }
            ++frames;
        } else if (taken == 0) {
            jlfuzz::broken("the reader took nothing while it wanted bytes");
        }
    }
    return 0;
}

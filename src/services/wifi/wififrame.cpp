/*
 * Frames one flight for a TCP stream and recovers it on the other side. A sender archives the
 * flight and puts a zero-padded decimal length in front of the bytes. The receiver feeds chunks of
 * whatever size arrives to a FrameReader, which moves from header to payload to complete, or to
 * refused on a bad header. takePayload then hands over the bytes for decodeFlight and readies the
 * reader for another header.
 */
#include "wififrame.h"

#include <algorithm>
#include <cstdio>

#include "core/flightobject.h"
#include "platform/foundation/keyedarchive.h"

namespace jl::wifi {

// A payload of 42 bytes gives "0000000042".
QByteArray frameHeader(qint64 payloadLength) {
    char text[32];
    std::snprintf(text, sizeof text, "%010ld", long(payloadLength));
    return QByteArray(text);
}

QByteArray frame(const QByteArray& payload) { return frameHeader(payload.size()) + payload; }

qsizetype FrameReader::wanted() const {
    switch (state_) {
        case State::Header:
            return kHeaderBytes - headerCount_;
        case State::Payload:
            return qsizetype(length_) - payload_.size();
        case State::Complete:
        case State::Refused:
            break;
    }
    return 0;
}

// Stops at the end of a frame and returns how many bytes it used, so the caller keeps the rest.
// With "0000000003abcXY" it takes 13 bytes and leaves "XY" until takePayload has been called.
qsizetype FrameReader::feed(const char* data, qsizetype size) {
    qsizetype taken = 0;
    while (taken < size && (state_ == State::Header || state_ == State::Payload)) {
        const qsizetype n = std::min(wanted(), size - taken);
        if (state_ == State::Header) {
            std::copy(data + taken, data + taken + n, header_ + headerCount_);
            headerCount_ += int(n);
            taken += n;
            if (headerCount_ < kHeaderBytes) continue;
            headerCount_ = 0;
            qint64 length = 0;
            bool digits = true;
            for (char c : header_) {
                if (c < '0' || c > '9') {
                    digits = false;
                    break;
                }
                // Ten digits reach at most 9999999999, which fits in 64 bits.
                length = length * 10 + (c - '0');
            }
            // The limit is checked before the reserve below, so a claimed length cannot make the
            // reader allocate beyond it.
            if (!digits || length == 0 || length > kMaxPayloadBytes) {
                // Refusal lasts until reset(); further feeds take nothing.
                state_ = State::Refused;
                refusal_ =
                    !digits ? QStringLiteral("a header that is not ten digits")
                    : length == 0
                        ? QStringLiteral("an empty frame")
                        : QStringLiteral("length %1 above %2").arg(length).arg(kMaxPayloadBytes);
                return taken;
            }
            length_ = length;
            payload_.clear();
            payload_.reserve(qsizetype(length));
            state_ = State::Payload;
        } else {
            payload_.append(data + taken, n);
            taken += n;
            if (payload_.size() == length_) state_ = State::Complete;
        }
    }
    return taken;
}

// An empty result means no complete frame, since zero lengths are refused.
QByteArray FrameReader::takePayload() {
    if (state_ != State::Complete) return {};
    QByteArray out = std::move(payload_);
    payload_ = QByteArray();
    length_ = 0;
    state_ = State::Header;
    return out;
}

void FrameReader::reset() {
    state_ = State::Header;
    headerCount_ = 0;
    length_ = 0;
    payload_ = QByteArray();
    refusal_.clear();
}

QByteArray archiveFlight(const FlightObject& flight) { return KeyedArchiver::archivedData(flight); }

// Returns null on failure; error may be null and is written only then.
std::shared_ptr<FlightObject> decodeFlight(const QByteArray& payload, QString* error) {
    static const ArchiveClassSet classes = FlightObject::archiveClasses();
    ArchiveLimits limits;
    limits.maxBytes = kMaxPayloadBytes;
    limits.maxObjects = 4096;
    limits.maxDepth = 8;
    limits.maxCount = 1024;
    limits.maxValueBytes = 16 * 1024;
    QString why;
    auto flight = KeyedUnarchiver::unarchiveObject<FlightObject>(payload, classes, &why, limits);
    if (!flight && error) *error = why.isEmpty() ? QStringLiteral("not a flight") : why;
    return flight;
}

// The holder's deleter does nothing, so the caller keeps ownership of the flight.
QJsonObject describeFlight(const FlightObject& flight) {
    // The flight as its archive describes it: the same keys, absent ones dropped.
    auto holder = std::shared_ptr<const FlightObject>(&flight, [](const FlightObject*) {});
    const QJsonObject all = KeyedArchiver::jsonDescription(
                                ArchiveValue::object(std::const_pointer_cast<FlightObject>(holder)))
                                .toObject();
    QJsonObject out;
    for (auto it = all.begin(); it != all.end(); ++it)
        if (!it.value().isNull() && it.key() != QLatin1String("$class"))
            out.insert(it.key(), it.value());
    return out;
}

// Unprintable characters become spaces before simplified() collapses the runs, so "A\n\nB" becomes
// "A B"; the cut to 64 comes last.
QString displayableName(const QString& claimed) {
    QString out;
    for (const QChar c : claimed) out.append(c.isPrint() ? c : QLatin1Char(' '));
    out = out.simplified();
    if (out.size() > 64) out = out.left(64);
    return out;
}

}  // namespace jl::wifi

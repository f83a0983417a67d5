#pragma once
#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <memory>

namespace jl {
class FlightObject;
}

// The frame a flight travels in between two devices, one per connection: the
// payload's length as ten ASCII digits ("%010ld"), then the payload, the keyed
// archive of one FlightObject (with the sender's name under "wifisendername").
namespace jl::wifi {

inline constexpr int kHeaderBytes = 10;
// A received frame announcing more is refused: a flight's archive is a few KiB.
inline constexpr qint64 kMaxPayloadBytes = 1024 * 1024;

QByteArray frameHeader(qint64 payloadLength);
QByteArray frame(const QByteArray& payload);

// The frames of one connection, read as bytes arrive in any pieces. It never
// takes bytes beyond the frame it reads (feed answers how many it took).
class FrameReader {
public:
    enum class State { Header, Payload, Complete, Refused };

    // Takes up to `size` bytes; answers how many were taken (0 once a frame is
    // complete or refused). A header that is not ten digits, announces nothing or
    // more than the cap refuses the frame: the connection is to end.
    qsizetype feed(const char* data, qsizetype size);
    qsizetype feed(const QByteArray& bytes) { return feed(bytes.constData(), bytes.size()); }
    // How many bytes the current frame still needs.
    qsizetype wanted() const;
    State state() const { return state_; }
    qint64 announced() const { return length_; }
    // Why a frame was refused (a header that is no length, an empty frame, a
    // length above the cap).
    QString refusal() const { return refusal_; }
    // The complete payload; the reader starts on the next header.
    QByteArray takePayload();
    // Drops a partial frame (a connection that ended or stalled).
    void reset();

private:
    State state_ = State::Header;
    char header_[kHeaderBytes] = {};
    int headerCount_ = 0;
    qint64 length_ = 0;
    QByteArray payload_;
    QString refusal_;
};

// The payload of a flight to send: its keyed archive.
QByteArray archiveFlight(const FlightObject& flight);

// Reads a received payload: only a FlightObject (with its codeshares) as the
// root, every text bounded in size. Null and `error` set otherwise.
std::shared_ptr<FlightObject> decodeFlight(const QByteArray& payload, QString* error = nullptr);
// Every field a decoded flight carries, by its archive key (absent ones left out).
QJsonObject describeFlight(const FlightObject& flight);

// The sender's name as it may be shown: control characters removed, at most
// 64 characters.
QString displayableName(const QString& claimed);

}  // namespace jl::wifi

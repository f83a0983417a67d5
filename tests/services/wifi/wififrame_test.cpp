/*
 * Takes one flight through framing and decoding without a socket: frame() puts a ten-digit length
 * before the payload, FrameReader collects bytes until a frame is whole, and decodeFlight() turns
 * a payload back into a flight or gives a reason. The reader goes from Header through Payload to
 * Complete, and back to Header once the payload is taken; a bad header leaves it in Refused.
 * feed() returns how many bytes it took, which shows where it stopped.
 */
#include <gtest/gtest.h>

#include "core/flightobject.h"
#include "core/historyobj.h"
#include "platform/foundation/keyedarchive.h"
#include "services/wifi/wififrame.h"
#include "support/testsupport.h"

using jl::wifi::FrameReader;

namespace {

// TailNumber and notes are left unset; the decoding test counts on the first being absent from the
// description.
std::shared_ptr<jl::FlightObject> sampleFlight() {
    auto f = std::make_shared<jl::FlightObject>();
    f->FlightHistoryId = "245233611";
    f->AirlineCode = "AA";
    f->AirlineName = "American Airlines";
    f->FlightNumber = "100";
    f->AirportCode = "JFK";
    f->DAirportCode = "LAX";
    f->DepartureDate = "2011-06-15 10:30:00";
    f->wifiSenderName = "Kim's phone";
    return f;
}

TEST(WifiFrame, TheHeaderIsTenZeroPaddedDigits) {
    const struct {
        // 64 bits wide because the largest ten-digit length, 9999999999, does not fit in 32.
        qint64 length;
        const char* header;
    } cases[] = {{1234, "0000001234"}, {1, "0000000001"}, {9999999999, "9999999999"}};
    for (const auto& c : cases) EXPECT_EQ(jl::wifi::frameHeader(c.length), c.header) << c.length;
    const QByteArray payload(1234, 'x');
    const QByteArray f = jl::wifi::frame(payload);
    EXPECT_EQ(f.left(10), "0000001234");
    EXPECT_EQ(f.mid(10), payload);
}

TEST(WifiFrame, PiecesInAnySplitAssembleAndNothingBeyondTheFrameIsTaken) {
    const QByteArray payload = QByteArray("hello, flight ").repeated(20);
    // The payload is 14 * 20 = 280 bytes, so the first frame ends at byte 290 of 305; the other 15
    // are a second frame that must be left alone.
    const QByteArray bytes = jl::wifi::frame(payload) + "0000000005extra";
    const std::vector<std::vector<int>> splits = {
        {3, 7, 100, 10000}, {10, int(payload.size()) / 2, 10000}, {10000}, {}};
    for (const auto& split : splits) {
        FrameReader r;
        qsizetype at = 0;
        std::vector<int> pieces = split;
        if (pieces.empty()) pieces.assign(bytes.size(), 1);  // a byte at a time
        for (int n : pieces) {
            const qsizetype size = std::min<qsizetype>(n, bytes.size() - at);
            // feed() may take less than it is offered, so the position advances by its result, not
            // by the piece's size.
            at += r.feed(bytes.constData() + at, size);
            if (r.state() == FrameReader::State::Complete) break;
        }
        ASSERT_EQ(r.state(), FrameReader::State::Complete) << split.size();
        EXPECT_EQ(at, 10 + payload.size()) << "took bytes of the next frame";
        // A complete reader takes nothing more until takePayload() empties it and sets it back to
        // Header.
        EXPECT_EQ(r.feed("more", 4), 0);
        EXPECT_EQ(r.takePayload(), payload);
        EXPECT_EQ(r.state(), FrameReader::State::Header);
    }
}

TEST(WifiFrame, HeadersThatAreNoLengthOrAboveTheCapRefuseTheFrame) {
    FrameReader atCap;
    atCap.feed(jl::wifi::frameHeader(jl::wifi::kMaxPayloadBytes));
    EXPECT_EQ(atCap.state(), FrameReader::State::Payload);
    EXPECT_EQ(atCap.wanted(), jl::wifi::kMaxPayloadBytes);

    // The reader takes the ten header bytes and nothing after them: the
    // connection is to end there.
    const struct {
        // The signed values would pass an ordinary integer conversion, so these rows hold the
        // reader to ten plain digits.
        QByteArray header;
        const char* why;
    } cases[] = {
        {jl::wifi::frameHeader(jl::wifi::kMaxPayloadBytes + 1), "above"},
        {"12345abcde", "not ten digits"},
        {"XXXXXXXXXX", "not ten digits"},
        {"-000000001", "not ten digits"},
        {"+000000002", "not ten digits"},
        {"00000 0002", "not ten digits"},
        {"0000000000", "empty"},
    };
    for (const auto& c : cases) {
        FrameReader r;
        // A well-formed frame follows the bad header, so the second feed() returning 0 shows that
        // a refused reader does not resume at the next good header.
        const QByteArray bytes = c.header + "0000000002ok";
        EXPECT_EQ(r.feed(bytes), 10) << c.header.constData();
        EXPECT_EQ(r.state(), FrameReader::State::Refused) << c.header.constData();
        EXPECT_TRUE(r.refusal().contains(c.why)) << r.refusal().toStdString();
        EXPECT_EQ(r.feed(bytes.mid(10)), 0) << c.header.constData();
    }
}

TEST(WifiFrame, OnlyAFlightWithBoundedTextsDecodes) {
    auto f = sampleFlight();
    QString error;
    auto back = jl::wifi::decodeFlight(jl::wifi::archiveFlight(*f), &error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(back->wifiSenderName, "Kim's phone");
    EXPECT_EQ(back->FlightNumber, "100");
    EXPECT_EQ(back->trackingId(), f->trackingId());
    const QJsonObject described = jl::wifi::describeFlight(*back);
    EXPECT_EQ(described.value("wifisendername").toString(), "Kim's phone");
    EXPECT_EQ(described.value("AirlineCode").toString(), "AA");
    EXPECT_FALSE(described.contains("TailNumber"));  // absent

    auto longNotes = sampleFlight();
    longNotes->notes = QString(20000, 'n');
    jl::HistoryObj history;
    // The payloads fail for different reasons: a readable archive of the wrong type, a flight
    // whose notes are too long, bytes that are no archive, and no bytes.
    const struct {
        const char* name;
        QByteArray payload;
    } refused[] = {
        {"another record", jl::KeyedArchiver::archivedData(history)},
        {"a text", jl::KeyedArchiver::archivedData(jl::ArchiveValue::string("flight"))},
        {"a text above the bound", jl::wifi::archiveFlight(*longNotes)},
        {"no archive", QByteArray("bplist00 not really")},
        {"nothing", QByteArray()},
    };
    for (const auto& c : refused) {
        QString why;
        EXPECT_FALSE(jl::wifi::decodeFlight(c.payload, &why)) << c.name;
        EXPECT_FALSE(why.isEmpty()) << c.name;
    }
}

TEST(WifiFrame, TheClaimedNameIsShownWithoutControlsAndBounded) {
    // The newline and the escape byte together leave one space, while the printable rest of the
    // sequence, [31m, stays.
    EXPECT_EQ(jl::wifi::displayableName("Kim\n\x1b[31m phone"), "Kim [31m phone");
    EXPECT_EQ(jl::wifi::displayableName(QString(100, 'a')).size(), 64);
    EXPECT_EQ(jl::wifi::displayableName(QString()), "");
}

}  // namespace

#pragma once
#include <QByteArray>
#include <QString>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/tripitrecords.h"
#include "platform/foundation/textpool.h"
#include "platform/foundation/xmlreader.h"

namespace jl {

struct TripElementEntry;

// The error element of a TripIt answer.
struct ErrorObj {
    QString errorCode, errorDescription;
};

// Where a TripIt list answer's records go as the reader finishes them, and what
// it tells on the way. Trips and air objects are handed over one by one, each
// when its end tag arrives.
class ParseTripDelegate {
public:
    virtual ~ParseTripDelegate() = default;
    virtual void updateTripDatabase(const std::shared_ptr<Trip>& trip) = 0;
    virtual void updateTripitObjectDatabase(const std::shared_ptr<AirObject>& object) = 0;
    // The closing response element arrived.
    virtual void responseEnded() {}
    // An error element with the code 401 ended: the sign-in is no longer valid.
    virtual void loginExpired() {}
};

// The reader of one TripIt list answer (one reader per answer). Element names are
// matched ignoring case, except a few that must match exactly; a trip is read
// between <Trip> tags, an air object (its segments, travellers, header with
// images, and reservation) between <AirObject> tags. The answer's timestamp goes
// to the user default "timestamp" when its element ends, the number of air
// objects to "totalAirobjects" when the whole answer was read without an error.
class ParseTrip : private XmlHandler {
public:
    explicit ParseTrip(ParseTripDelegate& delegate);
    ~ParseTrip() override;
    ParseTrip(const ParseTrip&) = delete;
    ParseTrip& operator=(const ParseTrip&) = delete;

    // Reads the answer's bytes; true when the document was read to its end without
    // an XML error.
    bool parseXMLFileAtURL(const QByteArray& data);

    // The same in pieces: begin(), feed() each piece, then finish(), which answers
    // as parseXMLFileAtURL does. abort() stops the reading (also from inside a
    // delegate call); finish() then answers false.
    void begin();
    bool feed(const char* data, qsizetype size);
    bool finish();
    void abort();

    // The name of the document's first element (TripIt's answers: "Response").
    const std::string& rootElement() const { return root_; }

    // The last error element read, or null.
    const std::shared_ptr<ErrorObj>& error() const { return error_; }
    QString timestamp() const { return timestamp_; }
    int airObjectCount() const { return airCount_; }
    // The user defaults are left alone (tools that only read an answer).
    void setWritesDefaults(bool on) { writesDefaults_ = on; }

private:
    void startElement(std::string_view name, const XmlAttributes& attributes) override;
    void characters(std::string_view text) override;
    void endElement(std::string_view name) override;
    void endDocument() override;
    QString text();

    ParseTripDelegate& delegate_;
    std::string buffer_;
    TextPool texts_;
    QString timestamp_;
    std::shared_ptr<ErrorObj> error_;
    int kind_ = 0;  // 12 while a trip is read, 0 while an air object is read
    std::shared_ptr<Trip> trip_;
    std::shared_ptr<AirObject> air_;
    std::shared_ptr<AirSegment> segment_;
    std::shared_ptr<Traveler> traveler_;
    std::shared_ptr<DateAndTime> date_;
    std::shared_ptr<ObjectData> header_;
    std::shared_ptr<Image> image_;
    std::shared_ptr<ReservationObject> reservation_;
    std::shared_ptr<Address> address_;
    int airCount_ = 0;
    bool writesDefaults_ = true;
    std::string root_;
    std::unique_ptr<XmlReader> reader_;
    // What each open element's name means, innermost last.
    std::vector<const TripElementEntry*> open_;
};

}  // namespace jl

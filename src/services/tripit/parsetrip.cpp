#include "services/tripit/parsetrip.h"

#include <array>
#include <cstring>
#include <unordered_map>

#include "platform/foundation/userdefaults.h"

namespace jl {
namespace {

enum class Tag : std::uint8_t {
    Other,
    Trip,
    AirObject,
    Date,
    Time,
    Timezone,
    UtcOffset,
    Traveler,
    TravelerLike,  // driver, guest, participant, reservation holder
    Object,
    Image,
    Segment,
    ReservationObject,
    Address,
    LocationAddress,
    SideLocationAddress,
    StartDateTime,
    EndDateTime,
    CancellationDateTime,
    DateTime,
    Error,
    Code,
    Description,
    Response,
    Timestamp,
    Id,
    TripId,
    IsPrivate,
    IsTraveler,
    IsPurchased,
};

}  // namespace

// What one element name (lower case) means in each group; -1 where it means
// nothing there.
struct TripElementEntry {
    Tag tag = Tag::Other;
    std::int8_t tripField = -1;
    std::int8_t segField = -1;
    std::int8_t travField = -1;
    std::int8_t resField = -1;
    std::int8_t headerField = -1;
    std::int8_t imageField = -1;
};

namespace {

using Entry = TripElementEntry;

using TripText = QString Trip::*;
constexpr std::array<std::pair<const char*, TripText>, 6> kTripTexts{{
    {"relative_url", &Trip::relative_url},
    {"start_date", &Trip::start_date},
    {"end_date", &Trip::end_date},
    {"display_name", &Trip::display_name},
    {"image_url", &Trip::image_url},
    {"primary_location", &Trip::primary_location},
}};

using SegText = QString AirSegment::*;
constexpr std::array<std::pair<const char*, SegText>, 19> kSegTexts{{
    {"start_airport_code", &AirSegment::start_airport_code},
    {"start_city_name", &AirSegment::start_city_name},
    {"end_airport_code", &AirSegment::end_airport_code},
    {"end_city_name", &AirSegment::end_city_name},
    {"end_gate", &AirSegment::end_gate},
    {"end_terminal", &AirSegment::end_terminal},
    {"marketing_airline", &AirSegment::marketing_airline},
    {"marketing_airline_code", &AirSegment::marketing_airline_code},
    {"marketing_flight_number", &AirSegment::marketing_flight_number},
    {"aircraft", &AirSegment::aircraft},
    {"distance", &AirSegment::distance},
    {"duration", &AirSegment::duration},
    {"entertainment", &AirSegment::entertainment},
    {"meal", &AirSegment::meal},
    {"notes", &AirSegment::notes},
    {"ontime_perc", &AirSegment::ontime_perc},
    {"seats", &AirSegment::seats},
    {"service_class", &AirSegment::service_class},
    {"stops", &AirSegment::stops},
}};

using TravText = QString Traveler::*;
constexpr std::array<std::pair<const char*, TravText>, 8> kTravTexts{{
    {"first_name", &Traveler::first_name},
    {"middle_name", &Traveler::middle_name},
    {"last_name", &Traveler::last_name},
    {"frequent_traveler_num", &Traveler::frequent_traveler_num},
    {"frequent_traveler_supplier", &Traveler::frequent_traveler_supplier},
    {"meal_preference", &Traveler::meal_preference},
    {"seat_preference", &Traveler::seat_preference},
    {"ticket_num", &Traveler::ticket_num},
}};

using ResText = QString ReservationObject::*;
constexpr std::array<std::pair<const char*, ResText>, 15> kResTexts{{
    {"booking_date", &ReservationObject::booking_date},
    {"booking_rate", &ReservationObject::booking_rate},
    {"booking_site_conf_num", &ReservationObject::booking_site_conf_num},
    {"booking_site_name", &ReservationObject::booking_site_name},
    {"booking_site_phone", &ReservationObject::booking_site_phone},
    {"booking_site_url", &ReservationObject::booking_site_url},
    {"supplier_conf_num", &ReservationObject::supplier_conf_num},
    {"supplier_contact", &ReservationObject::supplier_contact},
    {"supplier_email_address", &ReservationObject::supplier_email_address},
    {"supplier_name", &ReservationObject::supplier_name},
    {"supplier_phone", &ReservationObject::supplier_phone},
    {"supplier_url", &ReservationObject::supplier_url},
    {"notes", &ReservationObject::notes},
    {"restrictions", &ReservationObject::restrictions},
    {"total_cost", &ReservationObject::total_cost},
}};

using HeaderText = QString ObjectData::*;
constexpr std::array<std::pair<const char*, HeaderText>, 2> kHeaderTexts{{
    {"relative_url", &ObjectData::relative_url},
    {"display_name", &ObjectData::display_name},
}};

using ImageText = QString Image::*;
constexpr std::array<std::pair<const char*, ImageText>, 2> kImageTexts{{
    {"caption", &Image::caption},
    {"url", &Image::url},
}};

using Table = std::unordered_map<std::string_view, Entry>;

const Table& table() {
    static const Table t = [] {
        Table m;
        const std::pair<const char*, Tag> tags[] = {
            {"trip", Tag::Trip},
            {"airobject", Tag::AirObject},
            {"date", Tag::Date},
            {"time", Tag::Time},
            {"timezone", Tag::Timezone},
            {"utc_offset", Tag::UtcOffset},
            {"traveler", Tag::Traveler},
            {"driver", Tag::TravelerLike},
            {"guest", Tag::TravelerLike},
            {"participant", Tag::TravelerLike},
            {"reservationholder", Tag::TravelerLike},
            {"object", Tag::Object},
            {"image", Tag::Image},
            {"segment", Tag::Segment},
            {"reservationobject", Tag::ReservationObject},
            {"address", Tag::Address},
            {"locationaddress", Tag::LocationAddress},
            {"startlocationaddress", Tag::SideLocationAddress},
            {"endlocationaddress", Tag::SideLocationAddress},
            {"startdatetime", Tag::StartDateTime},
            {"enddatetime", Tag::EndDateTime},
            {"cancellationdatetime", Tag::CancellationDateTime},
            {"datetime", Tag::DateTime},
            {"error", Tag::Error},
            {"code", Tag::Code},
            {"description", Tag::Description},
            {"response", Tag::Response},
            {"timestamp", Tag::Timestamp},
            {"id", Tag::Id},
            {"trip_id", Tag::TripId},
            {"is_private", Tag::IsPrivate},
            {"is_traveler", Tag::IsTraveler},
            {"is_purchased", Tag::IsPurchased},
        };
        for (const auto& [name, tag] : tags) m[name].tag = tag;
        for (size_t i = 0; i < kTripTexts.size(); ++i) m[kTripTexts[i].first].tripField = i;
        for (size_t i = 0; i < kSegTexts.size(); ++i) m[kSegTexts[i].first].segField = i;
        for (size_t i = 0; i < kTravTexts.size(); ++i) m[kTravTexts[i].first].travField = i;
        for (size_t i = 0; i < kResTexts.size(); ++i) m[kResTexts[i].first].resField = i;
        for (size_t i = 0; i < kHeaderTexts.size(); ++i) m[kHeaderTexts[i].first].headerField = i;
        for (size_t i = 0; i < kImageTexts.size(); ++i) m[kImageTexts[i].first].imageField = i;
        return m;
    }();
    return t;
}

const Entry kNone{};

// A name as it was last written and its entry. An answer uses a few dozen
// names over and over; a hit spares the case folding and the table's hash.
struct CachedName {
    char name[32];
    std::uint8_t size = 0;
    const Entry* entry = nullptr;
};

// The entry of an element name, matched ignoring (ASCII) case.
const Entry& lookup(std::string_view name) {
    char lower[32];
    if (name.empty() || name.size() > sizeof lower) return kNone;
    static thread_local std::array<CachedName, 128> cache{};
    const size_t slot = (name.size() * 31u + std::uint8_t(name.front()) * 7u +
                         std::uint8_t(name[name.size() / 2]) * 3u + std::uint8_t(name.back())) &
                        (cache.size() - 1);
    CachedName& c = cache[slot];
    if (c.entry && c.size == name.size() && std::memcmp(c.name, name.data(), name.size()) == 0)
        return *c.entry;
    for (size_t i = 0; i < name.size(); ++i) {
        const char ch = name[i];
        lower[i] = (ch >= 'A' && ch <= 'Z') ? char(ch + 32) : ch;
    }
    const Table& t = table();
    auto it = t.find(std::string_view(lower, name.size()));
    const Entry& e = it == t.end() ? kNone : it->second;
    std::memcpy(c.name, name.data(), name.size());
    c.size = std::uint8_t(name.size());
    c.entry = &e;
    return e;
}

bool isTrue(const QString& text) {
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

qint64 integerOf(const QString& text) {
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? v : 0;
}

template <class T>
void append(std::optional<QList<std::shared_ptr<T>>>& list, std::shared_ptr<T>& item) {
    if (!item) return;
    if (!list) list.emplace();
    list->append(std::move(item));
    item.reset();
}

}  // namespace

ParseTrip::ParseTrip(ParseTripDelegate& delegate) : delegate_(delegate) {}
ParseTrip::~ParseTrip() = default;

bool ParseTrip::parseXMLFileAtURL(const QByteArray& data) {
    airCount_ = 0;
    open_.clear();
    root_.clear();
    reader_ = std::make_unique<XmlReader>(static_cast<XmlHandler&>(*this));
    const bool ok = reader_->parse(data);
    reader_.reset();
    return ok;
}

void ParseTrip::begin() {
    airCount_ = 0;
    open_.clear();
    root_.clear();
    reader_ = std::make_unique<XmlReader>(static_cast<XmlHandler&>(*this));
}

bool ParseTrip::feed(const char* data, qsizetype size) {
    return reader_ && reader_->feed(data, size);
}

bool ParseTrip::finish() {
    if (!reader_) return false;
    const bool ok = reader_->finish();
    reader_.reset();
    return ok;
}

void ParseTrip::abort() {
    if (reader_) reader_->abort();
}

QString ParseTrip::text() { return texts_.text(buffer_); }

void ParseTrip::characters(std::string_view text) { buffer_.append(text); }

void ParseTrip::startElement(std::string_view name, const XmlAttributes&) {
    buffer_.clear();
    if (open_.empty() && root_.empty()) root_ = std::string(name);
    const Entry& e = lookup(name);
    // The end tag names the same element (the reader takes no other): its entry
    // is taken from here.
    open_.push_back(&e);
    switch (e.tag) {
        case Tag::Trip:
            kind_ = 12;
            trip_ = std::make_shared<Trip>();
            air_.reset();
            break;
        case Tag::AirObject:
            ++airCount_;
            kind_ = 0;
            air_ = std::make_shared<AirObject>();
            trip_.reset();
            reservation_ = std::make_shared<ReservationObject>();
            header_ = std::make_shared<ObjectData>();
            break;
        case Tag::Date:
            if (name == "Date") date_ = std::make_shared<DateAndTime>();
            break;
        case Tag::Traveler:
        case Tag::TravelerLike:
            traveler_ = std::make_shared<Traveler>();
            break;
        case Tag::Object:
            header_ = std::make_shared<ObjectData>();
            break;
        case Tag::Image:
            image_ = std::make_shared<Image>();
            break;
        case Tag::Segment:
            if (kind_ == 0) segment_ = std::make_shared<AirSegment>();
            break;
        case Tag::ReservationObject:
            reservation_ = std::make_shared<ReservationObject>();
            break;
        case Tag::Address:
            if (name == "Address") address_ = std::make_shared<Address>();
            break;
        case Tag::LocationAddress:
            if (name == "LocationAddress") address_ = std::make_shared<Address>();
            break;
        case Tag::SideLocationAddress:
            address_ = std::make_shared<Address>();
            break;
        case Tag::StartDateTime:
            if (name == "StartDateTime") date_ = std::make_shared<DateAndTime>();
            break;
        case Tag::EndDateTime:
            if (name == "EndDateTime") date_ = std::make_shared<DateAndTime>();
            break;
        case Tag::CancellationDateTime:
            if (name == "CancellationDateTime") date_ = std::make_shared<DateAndTime>();
            break;
        case Tag::DateTime:
            if (name == "DateTime") date_ = std::make_shared<DateAndTime>();
            break;
        case Tag::Error:
            error_ = std::make_shared<ErrorObj>();
            break;
        default:
            break;
    }
}

void ParseTrip::endElement(std::string_view name) {
    if (open_.empty()) return;
    const Entry& e = *open_.back();
    open_.pop_back();
    if (e.tag == Tag::Other && e.tripField < 0 && e.segField < 0 && e.travField < 0 &&
        e.resField < 0 && e.headerField < 0 && e.imageField < 0)
        return;

    // 1. The answer itself.
    if (e.tag == Tag::Response) {
        delegate_.responseEnded();
    } else if (e.tag == Tag::Timestamp) {
        timestamp_ = text();
        if (writesDefaults_)
            UserDefaults::standard().setString(QStringLiteral("timestamp"), timestamp_);
    }

    // 2. The error element.
    if (e.tag == Tag::Code) {
        if (error_) error_->errorCode = text();
    } else if (e.tag == Tag::Description) {
        if (error_) error_->errorDescription = text();
    } else if (e.tag == Tag::Error) {
        if (error_ && integerOf(error_->errorCode) == 401) delegate_.loginExpired();
    }

    // 3. The current date record.
    if (date_) {
        if (e.tag == Tag::Date && name == "date")
            date_->date = text();
        else if (e.tag == Tag::Time && name == "time")
            date_->time = text();
        else if (e.tag == Tag::Timezone)
            date_->timezone = text();
        else if (e.tag == Tag::UtcOffset)
            date_->utc_offset = text();
    }

    // 4. The trip or the air object being read.
    if (kind_ == 12) {
        if (trip_) {
            if (e.tag == Tag::Id)
                trip_->Tripid = integerOf(text());
            else if (e.tripField >= 0)
                (*trip_).*(kTripTexts[size_t(e.tripField)].second) = text();
            else if (e.tag == Tag::IsPrivate)
                trip_->is_private = isTrue(text());
            else if (e.tag == Tag::IsTraveler)
                trip_->is_traveler = isTrue(text());
        }
    } else if (kind_ == 0) {
        // a. Segments.
        if (e.tag == Tag::StartDateTime || e.tag == Tag::EndDateTime) {
            if (segment_)
                (e.tag == Tag::StartDateTime ? segment_->StartDateTime : segment_->EndDateTime) =
                    date_;
            date_.reset();
        } else if (e.segField >= 0) {
            if (segment_) (*segment_).*(kSegTexts[size_t(e.segField)].second) = text();
        } else if (e.tag == Tag::Segment) {
            if (air_) append(air_->Segment, segment_);
            segment_.reset();
        }
        // b. Travellers.
        if (e.travField >= 0) {
            if (traveler_) (*traveler_).*(kTravTexts[size_t(e.travField)].second) = text();
        } else if (e.tag == Tag::Traveler) {
            if (air_) append(air_->Traveler, traveler_);
            traveler_.reset();
        }
        // c. The header and its images.
        if (e.tag == Tag::Id) {
            if (segment_)
                segment_->segmentId = text();
            else if (header_)
                header_->Objid = integerOf(text());
        } else if (e.tag == Tag::TripId) {
            if (header_) header_->trip_id = integerOf(text());
        } else if (e.headerField >= 0) {
            if (header_) (*header_).*(kHeaderTexts[size_t(e.headerField)].second) = text();
        } else if (e.imageField >= 0) {
            if (image_) (*image_).*(kImageTexts[size_t(e.imageField)].second) = text();
        } else if (e.tag == Tag::Image) {
            if (header_) append(header_->Image, image_);
            image_.reset();
        }
        // d. The reservation.
        if (e.tag == Tag::CancellationDateTime) {
            if (reservation_) reservation_->CancellationDateTime = date_;
            date_.reset();
        } else if (e.resField >= 0) {
            if (reservation_) (*reservation_).*(kResTexts[size_t(e.resField)].second) = text();
        } else if (e.tag == Tag::IsPurchased) {
            if (reservation_) reservation_->is_purchased = isTrue(text());
        }
    }

    // 5. A finished trip or air object goes to the store.
    if (e.tag == Tag::Trip) {
        if (trip_) delegate_.updateTripDatabase(trip_);
    } else if (e.tag == Tag::AirObject) {
        if (air_) {
            air_->reserveObject = reservation_;
            air_->objObject = header_;
            delegate_.updateTripitObjectDatabase(air_);
        }
    }
}

void ParseTrip::endDocument() {
    if (writesDefaults_)
        UserDefaults::standard().setString(QStringLiteral("totalAirobjects"),
                                           QString::number(airCount_));
}

}  // namespace jl

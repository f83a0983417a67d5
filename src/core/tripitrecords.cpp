/*
 * Turns TripIt records into keyed archives and back. Each record lists its text fields in a table
 * that pairs an archive key with a member, and its encodeWithCoder and fromCoder are given the
 * same table, so the two directions stay in step for texts. Ids, flags, coordinates, image bytes
 * and nested records are written and read by hand, under keys that must match in both methods. An
 * AirObject pulls in its segments, travellers, header and booking details, whose own methods
 * handle the levels below. The class sets name the types an archive may hold.
 */
#include "core/tripitrecords.h"

#include "core/recordcoding.h"

namespace jl {

using detail::TextField;

namespace {

// All four members are QString, so a row that pairs a key with the wrong member still compiles,
// and a round trip still succeeds because both directions use this table; only archives stored
// earlier would show the mix-up. The same holds for the tables below. A time "18:45:00" goes in
// under "time" and comes back into DateAndTime::time.
const TextField<DateAndTime> kDateFields[] = {{"date", &DateAndTime::date},
                                              {"time", &DateAndTime::time},
                                              {"timezone", &DateAndTime::timezone},
                                              {"utc_offset", &DateAndTime::utc_offset}};

// The key strings are part of the stored format: after a rename, existing rows still hold the
// value under the old key, where decoding no longer looks.
const TextField<Image> kImageFields[] = {{"caption", &Image::caption}, {"url", &Image::url}};

using Tr = Traveler;
const TextField<Tr> kTravelerFields[] = {
    {"first_name", &Tr::first_name},
    {"middle_name", &Tr::middle_name},
    {"last_name", &Tr::last_name},
    {"frequent_traveler_num", &Tr::frequent_traveler_num},
    {"frequent_traveler_supplier", &Tr::frequent_traveler_supplier},
    {"meal_preference", &Tr::meal_preference},
    {"seat_preference", &Tr::seat_preference},
    {"ticket_num", &Tr::ticket_num}};

using Ad = Address;
// The coordinates are doubles and so have no row here; the Address methods handle them after the
// texts.
const TextField<Ad> kAddressFields[] = {
    {"address", &Ad::address}, {"addr1", &Ad::addr1}, {"addr2", &Ad::addr2},    {"city", &Ad::city},
    {"state", &Ad::state},     {"zip", &Ad::zip},     {"country", &Ad::country}};

const TextField<ObjectData> kObjectFields[] = {{"relative_url", &ObjectData::relative_url},
                                               {"display_name", &ObjectData::display_name}};

using Re = ReservationObject;
// is_purchased is a bool, which a text table cannot hold, so the reservation's texts are split
// into two tables and the flag is archived between them, in the order the class declares its
// members.
const TextField<Re> kReservationFields[] = {{"booking_date", &Re::booking_date},
                                            {"booking_rate", &Re::booking_rate},
                                            {"booking_site_conf_num", &Re::booking_site_conf_num},
                                            {"booking_site_name", &Re::booking_site_name},
                                            {"booking_site_phone", &Re::booking_site_phone},
                                            {"booking_site_url", &Re::booking_site_url},
                                            {"supplier_conf_num", &Re::supplier_conf_num},
                                            {"supplier_contact", &Re::supplier_contact},
                                            {"supplier_email_address", &Re::supplier_email_address},
                                            {"supplier_name", &Re::supplier_name},
                                            {"supplier_phone", &Re::supplier_phone},
                                            {"supplier_url", &Re::supplier_url}};
const TextField<Re> kReservationTail[] = {
    {"notes", &Re::notes}, {"restrictions", &Re::restrictions}, {"total_cost", &Re::total_cost}};

using Se = AirSegment;
// The two date records of a segment are not texts and are handled in its methods. Measures such as
// distance, duration and stops are kept as strings, so code that needs a number has to parse them.
const TextField<Se> kSegmentFields[] = {{"segmentId", &Se::segmentId},
                                        {"start_airport_code", &Se::start_airport_code},
                                        {"start_city_name", &Se::start_city_name},
                                        {"end_airport_code", &Se::end_airport_code},
                                        {"end_city_name", &Se::end_city_name},
                                        {"start_gate", &Se::start_gate},
                                        {"start_terminal", &Se::start_terminal},
                                        {"end_gate", &Se::end_gate},
                                        {"end_terminal", &Se::end_terminal},
                                        {"marketing_airline", &Se::marketing_airline},
                                        {"marketing_airline_code", &Se::marketing_airline_code},
                                        {"marketing_flight_number", &Se::marketing_flight_number},
                                        {"operating_airline", &Se::operating_airline},
                                        {"operating_airline_code", &Se::operating_airline_code},
                                        {"operating_flight_number", &Se::operating_flight_number},
                                        {"aircraft", &Se::aircraft},
                                        {"distance", &Se::distance},
                                        {"duration", &Se::duration},
                                        {"entertainment", &Se::entertainment},
                                        {"meal", &Se::meal},
                                        {"notes", &Se::notes},
                                        {"ontime_perc", &Se::ontime_perc},
                                        {"seats", &Se::seats},
                                        {"service_class", &Se::service_class},
                                        {"stops", &Se::stops}};

// start_date and end_date are plain texts here, not DateAndTime records as in AirSegment.
const TextField<Trip> kTripFields[] = {{"relative_url", &Trip::relative_url},
                                       {"start_date", &Trip::start_date},
                                       {"end_date", &Trip::end_date},
                                       {"description", &Trip::description},
                                       {"display_name", &Trip::display_name},
                                       {"image_url", &Trip::image_url},
                                       {"primary_location", &Trip::primary_location}};

}  // namespace

void DateAndTime::encodeWithCoder(KeyedEncoder& c) const {
    detail::encodeTexts(c, *this, kDateFields);
}
// The record is made with its defaults and then filled in place, so the result is never null and
// says nothing about which fields the archive held. The other fromCoder methods work the same way.
std::shared_ptr<DateAndTime> DateAndTime::fromCoder(KeyedDecoder& d) {
    auto r = std::make_shared<DateAndTime>();
    detail::decodeTexts(d, *r, kDateFields);
    return r;
}

void Image::encodeWithCoder(KeyedEncoder& c) const { detail::encodeTexts(c, *this, kImageFields); }
std::shared_ptr<Image> Image::fromCoder(KeyedDecoder& d) {
    auto r = std::make_shared<Image>();
    detail::decodeTexts(d, *r, kImageFields);
    return r;
}

void Traveler::encodeWithCoder(KeyedEncoder& c) const {
    detail::encodeTexts(c, *this, kTravelerFields);
}
std::shared_ptr<Traveler> Traveler::fromCoder(KeyedDecoder& d) {
    auto r = std::make_shared<Traveler>();
    detail::decodeTexts(d, *r, kTravelerFields);
    return r;
}

// Both coordinates are written even while they hold their default 0, so an archived 0, 0 does not
// tell an unset position from a real one.
void Address::encodeWithCoder(KeyedEncoder& c) const {
    detail::encodeTexts(c, *this, kAddressFields);
    c.encodeDouble(QStringLiteral("latitude"), latitude);
    c.encodeDouble(QStringLiteral("longitude"), longitude);
}
std::shared_ptr<Address> Address::fromCoder(KeyedDecoder& d) {
    auto r = std::make_shared<Address>();
    detail::decodeTexts(d, *r, kAddressFields);
    r->latitude = d.decodeDouble("latitude");
    r->longitude = d.decodeDouble("longitude");
    return r;
}

void ObjectData::encodeWithCoder(KeyedEncoder& c) const {
    c.encodeInt(QStringLiteral("Objid"), Objid);
    c.encodeInt(QStringLiteral("trip_id"), trip_id);
    detail::encodeTexts(c, *this, kObjectFields);
    // The optional list is handed over whole, so a list that was never set and an empty one reach
    // the encoder as different values.
    c.encodeObjectArray(QStringLiteral("Image"), Image);
}
std::shared_ptr<ObjectData> ObjectData::fromCoder(KeyedDecoder& d) {
    auto r = std::make_shared<ObjectData>();
    r->Objid = d.decodeInt("Objid");
    r->trip_id = d.decodeInt("trip_id");
    detail::decodeTexts(d, *r, kObjectFields);
    // Inside ObjectData the member Image hides the class of that name, so the element type must be
    // written jl::Image.
    r->Image = d.decodeObjectArray<jl::Image>("Image");
    return r;
}

void ReservationObject::encodeWithCoder(KeyedEncoder& c) const {
    // A reservation without a cancellation date has a null pointer here, and get() passes that
    // null on; ownership stays with the record.
    c.encodeObject(QStringLiteral("CancellationDateTime"), CancellationDateTime.get());
    detail::encodeTexts(c, *this, kReservationFields);
    c.encodeBool(QStringLiteral("is_purchased"), is_purchased);
    detail::encodeTexts(c, *this, kReservationTail);
}
std::shared_ptr<ReservationObject> ReservationObject::fromCoder(KeyedDecoder& d) {
    auto r = std::make_shared<ReservationObject>();
    r->CancellationDateTime = d.decodeObjectOfClass<DateAndTime>("CancellationDateTime");
    detail::decodeTexts(d, *r, kReservationFields);
    r->is_purchased = d.decodeBool("is_purchased");
    detail::decodeTexts(d, *r, kReservationTail);
    return r;
}

void AirSegment::encodeWithCoder(KeyedEncoder& c) const {
    // Each end of the flight has its own date record because each carries its own zone and offset.
    // Clock times compare only after the offset is applied: 10:00 at "-05:00" is 15:00 UTC and
    // 11:30 at "-08:00" is 19:30 UTC, four and a half hours later, not one and a half.
    c.encodeObject(QStringLiteral("StartDateTime"), StartDateTime.get());
    c.encodeObject(QStringLiteral("EndDateTime"), EndDateTime.get());
    detail::encodeTexts(c, *this, kSegmentFields);
}
std::shared_ptr<AirSegment> AirSegment::fromCoder(KeyedDecoder& d) {
    auto r = std::make_shared<AirSegment>();
    r->StartDateTime = d.decodeObjectOfClass<DateAndTime>("StartDateTime");
    r->EndDateTime = d.decodeObjectOfClass<DateAndTime>("EndDateTime");
    detail::decodeTexts(d, *r, kSegmentFields);
    return r;
}

// The header and the booking details are nested records, not base classes, so their fields sit
// under objObject and reserveObject rather than beside the segments.
void AirObject::encodeWithCoder(KeyedEncoder& c) const {
    c.encodeObjectArray(QStringLiteral("Segment"), Segment);
    c.encodeObjectArray(QStringLiteral("Traveler"), Traveler);
    c.encodeObject(QStringLiteral("objObject"), objObject.get());
    c.encodeObject(QStringLiteral("reserveObject"), reserveObject.get());
}
std::shared_ptr<AirObject> AirObject::fromCoder(KeyedDecoder& d) {
    auto r = std::make_shared<AirObject>();
    r->Segment = d.decodeObjectArray<AirSegment>("Segment");
    // The member Traveler hides the class here too, hence the qualified name.
    r->Traveler = d.decodeObjectArray<jl::Traveler>("Traveler");
    r->objObject = d.decodeObjectOfClass<ObjectData>("objObject");
    r->reserveObject = d.decodeObjectOfClass<ReservationObject>("reserveObject");
    return r;
}
// The set has to cover every class reachable from an air object, not just its direct members:
// DateAndTime comes in through segments and reservations, Image through ObjectData. A new nested
// record type must be added here as well. The local static is built on the first call, once even
// with concurrent callers, and the reference stays valid until the program ends.
const ArchiveClassSet& AirObject::archiveClasses() {
    static const ArchiveClassSet set = ArchiveClassSet()
                                           .add<AirObject>()
                                           .add<AirSegment>()
                                           .add<DateAndTime>()
                                           .add<jl::Traveler>()
                                           .add<ObjectData>()
                                           .add<jl::Image>()
                                           .add<ReservationObject>();
    return set;
}

void Trip::encodeWithCoder(KeyedEncoder& c) const {
    c.encodeInt(QStringLiteral("Tripid"), Tripid);
    detail::encodeTexts(c, *this, kTripFields);
    c.encodeBool(QStringLiteral("is_private"), is_private);
    c.encodeBool(QStringLiteral("is_traveler"), is_traveler);
    // The picture's bytes are stored in the trip's archive itself, so a row grows with its image.
    c.encodeData(QStringLiteral("image_data"), image_data);
}
std::shared_ptr<Trip> Trip::fromCoder(KeyedDecoder& d) {
    auto r = std::make_shared<Trip>();
    r->Tripid = d.decodeInt("Tripid");
    detail::decodeTexts(d, *r, kTripFields);
    r->is_private = d.decodeBool("is_private");
    r->is_traveler = d.decodeBool("is_traveler");
    r->image_data = d.decodeData("image_data");
    return r;
}
// A trip holds no nested records, so its own class is enough.
const ArchiveClassSet& Trip::archiveClasses() {
    static const ArchiveClassSet set = ArchiveClassSet().add<Trip>();
    return set;
}

// Built from the two sets above, so a class added to either arrives here by itself; Address is in
// neither and is added by hand. Calling the functions ensures that both sets exist before they are
// merged.
const ArchiveClassSet& tripItRecordClasses() {
    static const ArchiveClassSet set = ArchiveClassSet()
                                           .add(AirObject::archiveClasses())
                                           .add(Trip::archiveClasses())
                                           .add<Address>();
    return set;
}

}  // namespace jl

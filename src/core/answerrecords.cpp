/*
 * Turns the answer records into keyed archives and back. Each record class has one table pairing
 * archive keys with text members, and both directions go through it: encodeWithCoder writes the
 * texts the table lists, and fromCoder makes a new record and fills it from the same rows. Lists
 * of nested records are not texts, so they are written and read by separate calls beside the
 * table, under a key of their own. The textFields specialisations at the middle hand the same
 * tables out as spans, so that code using them sees the same keys and members as the archive.
 */
#include "core/answerrecords.h"

#include "core/recordcoding.h"
#include "platform/geo/geo.h"

namespace jl {

using detail::TextField;

// ---- FlightHistoryCodeshare

namespace {
// A row ties an archive key to the member that holds its value. The key is part of the stored
// form: renaming it here means that values archived under the old key are no longer found. The
// compiler does not compare the string with the member's name, so a row naming the wrong member
// still builds and puts the text in the wrong place.
const TextField<FlightHistoryCodeshare> kCodeshareFields[] = {
    {"FlightNumber", &FlightHistoryCodeshare::FlightNumber},
    {"TailNumber", &FlightHistoryCodeshare::TailNumber},
    {"PublishedDepartureDate", &FlightHistoryCodeshare::PublishedDepartureDate},
    {"PublishedArrivalDate", &FlightHistoryCodeshare::PublishedArrivalDate},
    {"Designator", &FlightHistoryCodeshare::Designator},
    {"AirlineCode", &FlightHistoryCodeshare::AirlineCode},
    {"AirlineName", &FlightHistoryCodeshare::AirlineName},
};
const TextField<WeatherDayForecast> kForecastFields[] = {
    {"Day", &WeatherDayForecast::Day},
    {"StartDate", &WeatherDayForecast::StartDate},
    {"EndDate", &WeatherDayForecast::EndDate},
    {"Forecast", &WeatherDayForecast::Forecast},
};
const TextField<AirlineContactPoint> kPointFields[] = {
    {"CountryCode", &AirlineContactPoint::CountryCode},
    {"Type", &AirlineContactPoint::Type},
    {"Value", &AirlineContactPoint::Value},
    {"ContactingSituation", &AirlineContactPoint::ContactingSituation},
};
const TextField<AirlineContact> kContactFields[] = {
    {"AirlineCode", &AirlineContact::AirlineCode},
    {"Type", &AirlineContact::Type},
    {"Name", &AirlineContact::Name},
    {"Description", &AirlineContact::Description},
};
// Only the airline's texts are here. Its contact list, AirlineContactObj, has to be handled
// separately in encodeWithCoder and fromCoder.
const TextField<AirlineDetail> kAirlineFields[] = {
    {"AirlineCode", &AirlineDetail::AirlineCode},
    {"IATACode", &AirlineDetail::IATACode},
    {"ICAOCode", &AirlineDetail::ICAOCode},
    {"FAACode", &AirlineDetail::FAACode},
    {"Name", &AirlineDetail::Name},
};
// The airport's keys in writing order; the forecast-day list is written after the
// 16th ("WeatherZone").
using A = AggregatedAirport;
const TextField<A> kAirportFields[] = {
    {"AirportCode", &A::AirportCode},
    {"ICAOCode", &A::ICAOCode},
    {"IATACode", &A::IATACode},
    {"FAACode", &A::FAACode},
    {"Name", &A::Name},
    {"Street1", &A::Street1},
    {"Street2", &A::Street2},
    {"City", &A::City},
    {"StateCode", &A::StateCode},
    {"CountryCode", &A::CountryCode},
    {"PostalCode", &A::PostalCode},
    {"Longitude", &A::Longitude},
    {"Latitude", &A::Latitude},
    {"IsMajorAirport", &A::IsMajorAirport},
    {"WeatherStationCode", &A::WeatherStationCode},
    {"WeatherZone", &A::WeatherZone},
    {"IssueDate", &A::IssueDate},
    {"Station", &A::Station},
    {"StationType", &A::StationType},
    {"ReportModifier", &A::ReportModifier},
    {"IsWindDirectionVariable", &A::IsWindDirectionVariable},
    {"WindDirection", &A::WindDirection},
    {"WindGusts", &A::WindGusts},
    {"WindSpeed", &A::WindSpeed},
    {"VariableWindDirection", &A::VariableWindDirection},
    {"IsVisibilityLessThan", &A::IsVisibilityLessThan},
    {"Visibility", &A::Visibility},
    {"Temperature", &A::Temperature},
    {"DewPoint", &A::DewPoint},
    {"Altimiter", &A::Altimiter},
    {"SeaLevelPressure", &A::SeaLevelPressure},
    {"WeatherForecastDate", &A::WeatherForecastDate},
    {"WeatherForecastZone", &A::WeatherForecastZone},
    {"WeatherForecastGeneral", &A::WeatherForecastGeneral},
    {"WeatherForecastHeader", &A::WeatherForecastHeader},
    {"ClosedDelayDescription", &A::ClosedDelayDescription},
    {"ClosedDelayReason", &A::ClosedDelayReason},
    {"ClosedDelayStartTime", &A::ClosedDelayStartTime},
    {"ClosedDelayEndTime", &A::ClosedDelayEndTime},
    {"GeneralArrivalDelayDescription", &A::GeneralArrivalDelayDescription},
    {"GeneralArrivalDelayReason", &A::GeneralArrivalDelayReason},
    {"GeneralArrivalDelayMinTime", &A::GeneralArrivalDelayMinTime},
    {"GeneralArrivalDelayMaxTime", &A::GeneralArrivalDelayMaxTime},
    {"GeneralArrivalDelayTrend", &A::GeneralArrivalDelayTrend},
    {"GeneralDepartureDelayDescription", &A::GeneralDepartureDelayDescription},
    {"GeneralDepartureDelayReason", &A::GeneralDepartureDelayReason},
    {"GeneralDepartureDelayMinTime", &A::GeneralDepartureDelayMinTime},
    {"GeneralDepartureDelayMaxTime", &A::GeneralDepartureDelayMaxTime},
    {"GeneralDepartureDelayTrend", &A::GeneralDepartureDelayTrend},
    {"GroundDelayDescription", &A::GroundDelayDescription},
    {"GroundDelayReason", &A::GroundDelayReason},
    {"GroundDelayAverageTime", &A::GroundDelayAverageTime},
    {"GroundDelayMaxTime", &A::GroundDelayMaxTime},
    {"GroundStopDelayDescription", &A::GroundStopDelayDescription},
    {"GroundStopDelayReason", &A::GroundStopDelayReason},
    {"GroundStopDelayEndTime", &A::GroundStopDelayEndTime},
};
}  // namespace

namespace detail {
// The type argument is deduced from the return type, which is why the name carries none. The span
// points into a table that lives as long as the program, so it may be kept without copying.
template <>
std::span<const TextField<FlightHistoryCodeshare>> textFields() {
    return kCodeshareFields;
}
template <>
std::span<const TextField<WeatherDayForecast>> textFields() {
    return kForecastFields;
}
template <>
std::span<const TextField<AirlineContactPoint>> textFields() {
    return kPointFields;
}
template <>
std::span<const TextField<AirlineContact>> textFields() {
    return kContactFields;
}
template <>
std::span<const TextField<AirlineDetail>> textFields() {
    return kAirlineFields;
}
// The span holds the 56 texts and not the forecast days: whoever walks it to cover a whole airport
// must deal with WeatherDayForecast as well.
template <>
std::span<const TextField<AggregatedAirport>> textFields() {
    return kAirportFields;
}
}  // namespace detail

namespace {
// Rows 0 to 15, AirportCode to WeatherZone, go before the forecast list, and rows 16 to 55, from
// IssueDate on, go after it. A text added among the first group needs this number raised by one,
// or WeatherZone slips behind the list. The assertion below checks the total only, not where the
// split falls.
constexpr size_t kAirportFieldsBeforeForecast = 16;
static_assert(std::size(kAirportFields) == 56, "56 texts and the forecast list make 57 keys");
}  // namespace

void FlightHistoryCodeshare::encodeWithCoder(KeyedEncoder& c) const {
    detail::encodeTexts(c, *this, kCodeshareFields);
}
std::shared_ptr<FlightHistoryCodeshare> FlightHistoryCodeshare::fromCoder(KeyedDecoder& d) {
    auto r = std::make_shared<FlightHistoryCodeshare>();
    // Built on the first call and shared by later ones; the language guarantees that this happens
    // once even when several threads decode their first record together. It is made from the same
    // table that decodeTexts walks, so names and rows stay in step.
    static const ArchiveKeyTable keys(ArchiveKeyTable::namesOf(kCodeshareFields));
    detail::decodeTexts(d, *r, kCodeshareFields, keys);
    return r;
}

void WeatherDayForecast::encodeWithCoder(KeyedEncoder& c) const {
    detail::encodeTexts(c, *this, kForecastFields);
}
std::shared_ptr<WeatherDayForecast> WeatherDayForecast::fromCoder(KeyedDecoder& d) {
    auto r = std::make_shared<WeatherDayForecast>();
    static const ArchiveKeyTable keys(ArchiveKeyTable::namesOf(kForecastFields));
    detail::decodeTexts(d, *r, kForecastFields, keys);
    return r;
}

// Writes in three steps to keep the key order: 16 texts, the forecast list, then the other 40
// texts, which makes 57 keys. The second range starts at the index where the first one ends, so no
// row is skipped or written twice.
void AggregatedAirport::encodeWithCoder(KeyedEncoder& c) const {
    detail::encodeTexts(c, *this, kAirportFields, 0, kAirportFieldsBeforeForecast);
    c.encodeObjectArray(QStringLiteral("WeatherDayForecast"), WeatherDayForecast);
    detail::encodeTexts(c, *this, kAirportFields, kAirportFieldsBeforeForecast,
                        std::size(kAirportFields));
}
std::shared_ptr<AggregatedAirport> AggregatedAirport::fromCoder(KeyedDecoder& d) {
    auto r = std::make_shared<AggregatedAirport>();
    static const ArchiveKeyTable keys(ArchiveKeyTable::namesOf(kAirportFields));
    // One pass reads all 56 texts, although the list was written between them: values are looked
    // up by key, so reading need not follow the writing order.
    detail::decodeTexts(d, *r, kAirportFields, keys);
    // Has to come after decodeTexts, which fills Latitude and Longitude; earlier they would still
    // be as the new record left them.
    map::screenCoordinates(r->Latitude, r->Longitude);
    // The member has the same name as its element type and hides it inside this class, so the type
    // must be written with jl:: in front.
    r->WeatherDayForecast =
        d.decodeObjectArray<const jl::WeatherDayForecast>(QStringLiteral("WeatherDayForecast"));
    return r;
}
// Names the airport and the class of its list entries; a further nested record class would have to
// be added here too.
ArchiveClassSet AggregatedAirport::archiveClasses() {
    return ArchiveClassSet().add<AggregatedAirport>().add<jl::WeatherDayForecast>();
}

void AirlineContactPoint::encodeWithCoder(KeyedEncoder& c) const {
    detail::encodeTexts(c, *this, kPointFields);
}
std::shared_ptr<AirlineContactPoint> AirlineContactPoint::fromCoder(KeyedDecoder& d) {
    auto r = std::make_shared<AirlineContactPoint>();
    static const ArchiveKeyTable keys(ArchiveKeyTable::namesOf(kPointFields));
    detail::decodeTexts(d, *r, kPointFields, keys);
    return r;
}

void AirlineContact::encodeWithCoder(KeyedEncoder& c) const {
    detail::encodeTexts(c, *this, kContactFields);
    c.encodeObjectArray(QStringLiteral("AirlineContactPtObj"), AirlineContactPtObj);
}
std::shared_ptr<AirlineContact> AirlineContact::fromCoder(KeyedDecoder& d) {
    auto r = std::make_shared<AirlineContact>();
    static const ArchiveKeyTable keys(ArchiveKeyTable::namesOf(kContactFields));
    detail::decodeTexts(d, *r, kContactFields, keys);
    // The points are held as const, so they are not changed through the contact once read.
    r->AirlineContactPtObj =
        d.decodeObjectArray<const AirlineContactPoint>(QStringLiteral("AirlineContactPtObj"));
    return r;
}

void AirlineDetail::encodeWithCoder(KeyedEncoder& c) const {
    detail::encodeTexts(c, *this, kAirlineFields);
    c.encodeObjectArray(QStringLiteral("AirlineContactObj"), AirlineContactObj);
}
std::shared_ptr<AirlineDetail> AirlineDetail::fromCoder(KeyedDecoder& d) {
    auto r = std::make_shared<AirlineDetail>();
    static const ArchiveKeyTable keys(ArchiveKeyTable::namesOf(kAirlineFields));
    detail::decodeTexts(d, *r, kAirlineFields, keys);
    r->AirlineContactObj =
        d.decodeObjectArray<const AirlineContact>(QStringLiteral("AirlineContactObj"));
    return r;
}
// An airline nests two levels deep, contacts within the airline and points within each contact, so
// all three classes are named.
ArchiveClassSet AirlineDetail::archiveClasses() {
    return ArchiveClassSet().add<AirlineDetail>().add<AirlineContact>().add<AirlineContactPoint>();
}

}  // namespace jl

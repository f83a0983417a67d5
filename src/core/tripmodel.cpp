/*
 * Turns trip flights and trips into keyed archives and back, and makes the tracking id by which a
 * flight is matched to its status answer. Dates of a flight pass through one text form both ways,
 * so archiveDateText and parseArchiveDate must stay in step. Decoding reads the fields first and
 * then derives the tracking id when the archive had none. The two whenRead makers wrap a function
 * whose result is worked out at the first read and shared by copies.
 */
#include "core/tripmodel.h"

#include <QTimeZone>

#include "core/recordcoding.h"
#include "core/servicevalues.h"

namespace jl {

using detail::TextField;

namespace {

// Reads "yyyy-M-d H:mm" (one or two digits for month, day and hour).
QDateTime parseArchiveDate(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(' '));
    // Exactly one space, two dashes and one colon are accepted, so a text with seconds or a zone
    // gives an invalid date rather than a partly read one.
    if (parts.size() != 2) return {};
    const QStringList ymd = parts[0].split(QLatin1Char('-'));
    const QStringList hm = parts[1].split(QLatin1Char(':'));
    if (ymd.size() != 3 || hm.size() != 2) return {};
    // Checking each character first keeps signs, spaces and non-ASCII digits out; with at most
    // four digits toInt cannot overflow.
    auto number = [](const QString& s, int minLen, int maxLen, int* out) {
        if (s.size() < minLen || s.size() > maxLen) return false;
        for (QChar c : s)
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
        *out = s.toInt();
        return true;
    };
    int y, m, d, h, mi;
    // The minute needs both digits: "2024-3-7 9:05" reads, "2024-3-7 9:5" does not.
    if (!number(ymd[0], 4, 4, &y) || !number(ymd[1], 1, 2, &m) || !number(ymd[2], 1, 2, &d) ||
        !number(hm[0], 1, 2, &h) || !number(hm[1], 2, 2, &mi))
        return {};
    // QDate knows the month lengths and leap years, so "2023-2-29" ends here.
    const QDate date(y, m, d);
    if (!date.isValid() || h > 23 || mi > 59) return {};
    return QDateTime(date, QTime(h, mi), QTimeZone::utc());
}

using T = TripFlight;
// Text keys of the archive by position; the other keys are written between them.
const TextField<T> kHeadFields[] = {{"FlightHistoryId", &T::FlightHistoryId},
                                    {"FlightNumber", &T::FlightNumber}};
// The plain names are the departure side and the D names the arrival side, as the store's flight
// dictionary pairs them (DCity goes with arrival_city).
const TextField<T> kPlaceFields[] = {
    {"ConfNumber", &T::ConfNumber},     {"AirlineCode", &T::AirlineCode},
    {"AirlineName", &T::AirlineName},   {"AirportCode", &T::AirportCode},
    {"AirportName", &T::AirportName},   {"City", &T::City},
    {"CountryCode", &T::CountryCode},   {"DAirportCode", &T::DAirportCode},
    {"DAirportName", &T::DAirportName}, {"DCity", &T::DCity},
    {"DCountryCode", &T::DCountryCode},
};
// These spellings are the keys inside stored archives; a corrected key would no longer find the
// values already written.
const TextField<T> kCalendarFields[] = {{"CalenadrIdentifier", &T::CalenadrIdentifier},
                                        {"CalTiltle", &T::CalTiltle}};
const TextField<T> kSyncFields[] = {{"trackingId", &T::trackingId},
                                    {"flightPlenkoid", &T::flightPlenkoid},
                                    {"PlenkoTripId", &T::PlenkoTripId}};
const TextField<T> kTailFields[] = {{"airlineConfirmationNumber", &T::airlineConfirmationNumber},
                                    {"isFirstTimeUpdated", &T::isFirstTimeUpdated}};

}  // namespace

TripAnswer TripAnswer::whenRead(std::function<Record()> decode) {
    TripAnswer a;
    a.later_ = MadeWhenRead<Record>(std::move(decode));
    return a;
}

// Asks the shared state only, so the question itself does not set off the decoding.
bool TripAnswer::isUndecoded() const { return later_.isUnmade(); }

DateLineFlag DateLineFlag::whenRead(std::function<bool()> workOut) {
    DateLineFlag f;
    f.later_ = MadeWhenRead<bool>(std::move(workOut));
    return f;
}

bool DateLineFlag::isUnread() const { return later_.isUnmade(); }

QString TripFlight::archiveDateText(const QDateTime& wallClock) {
    // The month is padded, the day and hour are not: 7 March 2024, 09:05:30 becomes "2024-03-7
    // 9:05". An invalid date gives a null text.
    if (!wallClock.isValid()) return {};
    return wallClock.toUTC().toString(QStringLiteral("yyyy-MM-d H:mm"));
}

QDateTime TripFlight::dateFromArchiveText(const QString& text) { return parseArchiveDate(text); }

void TripFlight::updateTrackingId() {
    // Null means missing here; an empty but non-null text passes and leaves an empty place between
    // two commas.
    if (AirlineCode.isNull() || FlightNumber.isNull() || !DepartureDate.isValid() ||
        AirportCode.isNull() || DAirportCode.isNull() || !ArrivalDate.isValid()) {
        trackingId = QString();
        return;
    }
    // Made in one piece: appended part by part, each append reallocated the text.
    const QString number = QString::number(service::intValue(FlightNumber));
    const QString departure = service::formatTrackingTime(DepartureDate);
    const QString arrival = service::formatTrackingTime(ArrivalDate);
    QString id;
    // The 5 is for the commas between six parts: airline, number, departure time, departure
    // airport, arrival airport, arrival time.
    id.reserve(AirlineCode.size() + number.size() + departure.size() + AirportCode.size() +
               DAirportCode.size() + arrival.size() + 5);
    bool first = true;
    for (const QString* part : std::initializer_list<const QString*>{
             &AirlineCode, &number, &departure, &AirportCode, &DAirportCode, &arrival}) {
        if (!first) id += QLatin1Char(',');
        first = false;
        id += *part;
    }
    trackingId = std::move(id);
}

bool TripFlight::hasSameTrackingId(const QString& otherTrackingId) const {
    return service::sameId(trackingId, otherTrackingId);
}

// The two has-a-time flags, segmentIndex and airObj are not written, so a decoded flight has their
// defaults.
void TripFlight::encodeWithCoder(KeyedEncoder& c) const {
    detail::encodeTexts(c, *this, kHeadFields);
    c.encodeString(QStringLiteral("DepartureDate"), archiveDateText(DepartureDate));
    c.encodeString(QStringLiteral("ArrivalDate"), archiveDateText(ArrivalDate));
    detail::encodeTexts(c, *this, kPlaceFields);
    // Converting the flag to a bool works it out if it is still unread, and qzobj.get() below
    // likewise decodes a waiting answer. Encoding a flight from a trip list therefore belongs on
    // the main thread, where the flag may be read.
    c.encodeBool(QStringLiteral("isTimeStamp"), isTimeStamp);
    c.encodeBool(QStringLiteral("isPlenko"), isPlenko);
    detail::encodeTexts(c, *this, kCalendarFields);
    c.encodeObject(QStringLiteral("qzobj"), qzobj.get());
    c.encodeInt(QStringLiteral("objectRowId"), objectRowId);
    c.encodeInt(QStringLiteral("rowId"), rowId);
    c.encodeInt(QStringLiteral("Status"), Status);
    c.encodeInt(QStringLiteral("localtripid"), localtripid);
    detail::encodeTexts(c, *this, kSyncFields);
    c.encodeDouble(QStringLiteral("LastupdatedTime"), LastupdatedTime);
    c.encodeDictionary(QStringLiteral("reservations"), reservations);
    c.encodeArray(QStringLiteral("passengers"), passengers);
    detail::encodeTexts(c, *this, kTailFields);
}

std::shared_ptr<TripFlight> TripFlight::fromCoder(KeyedDecoder& d) {
    auto f = std::make_shared<TripFlight>();
    detail::decodeTexts(d, *f, kHeadFields);
    // A date is kept as text; a date object (older writers) counts by its device-clock reading.
    auto readDate = [&](const QString& key) -> QDateTime {
        const ArchiveValue v = d.decodeValue(key);
        if (v.type() == ArchiveValue::Type::String) return parseArchiveDate(v.toString());
        if (v.type() == ArchiveValue::Type::Date) {
            const QDateTime wall = service::wallClockOfLocal(v.toDate());
            // The round trip through the text drops the seconds, so both stored forms of a date
            // give the same value.
            return parseArchiveDate(archiveDateText(wall));
        }
        // A missing date is allowed and stays invalid; a value of another type is reported to the
        // decoder as an error.
        if (!v.isNull())
            d.failWithError(QStringLiteral("key \"%1\" does not hold a date text").arg(key));
        return {};
    };
    f->DepartureDate = readDate(QStringLiteral("DepartureDate"));
    f->ArrivalDate = readDate(QStringLiteral("ArrivalDate"));
    detail::decodeTexts(d, *f, kPlaceFields);
    f->isTimeStamp = d.decodeBool(QStringLiteral("isTimeStamp"));
    f->isPlenko = d.decodeBool(QStringLiteral("isPlenko"));
    detail::decodeTexts(d, *f, kCalendarFields);
    f->qzobj = d.decodeObjectOfClass<FlightObject>(QStringLiteral("qzobj"));
    f->objectRowId = d.decodeInt(QStringLiteral("objectRowId"));
    f->rowId = d.decodeInt(QStringLiteral("rowId"));
    f->Status = d.decodeInt32(QStringLiteral("Status"));
    f->localtripid = d.decodeInt(QStringLiteral("localtripid"));
    detail::decodeTexts(d, *f, kSyncFields);
    f->LastupdatedTime = d.decodeDouble(QStringLiteral("LastupdatedTime"));
    f->reservations = d.decodeDictionary(QStringLiteral("reservations"));
    f->passengers = d.decodeArray(QStringLiteral("passengers"));
    detail::decodeTexts(d, *f, kTailFields);
    // Must come after the fields the id is made of have been read. A stored id is kept as it is,
    // even if the fields would now give another.
    if (f->trackingId.isNull()) f->updateTrackingId();
    return f;
}

// The flight carries its answer inside its archive, so the answer's classes have to be allowed
// along with its own.
ArchiveClassSet TripFlight::archiveClasses() {
    return ArchiveClassSet().add<TripFlight>().add(FlightObject::archiveClasses());
}

// Flights are left out, so a trip read back has an empty flight list. The start date is written as
// a date object, unlike the text dates of a flight.
void TripObject::encodeWithCoder(KeyedEncoder& c) const {
    c.encodeString(QStringLiteral("tripName"), tripName);
    c.encodeInt(QStringLiteral("tripid"), tripid);
    c.encodeString(QStringLiteral("plenkoid"), plenkoid);
    c.encodeDate(QStringLiteral("startdate"), startdate);
    c.encodeBool(QStringLiteral("isAddedToPlenko"), isAddedToPlenko);
    c.encodeDouble(QStringLiteral("LastupdatedTime"), LastupdatedTime);
    c.encodeInt(QStringLiteral("Status"), Status);
}

std::shared_ptr<TripObject> TripObject::fromCoder(KeyedDecoder& d) {
    auto t = std::make_shared<TripObject>();
    t->tripName = d.decodeString(QStringLiteral("tripName"));
    t->tripid = d.decodeInt(QStringLiteral("tripid"));
    t->plenkoid = d.decodeString(QStringLiteral("plenkoid"));
    t->startdate = d.decodeDate(QStringLiteral("startdate"));
    t->isAddedToPlenko = d.decodeBool(QStringLiteral("isAddedToPlenko"));
    t->LastupdatedTime = d.decodeDouble(QStringLiteral("LastupdatedTime"));
    t->Status = d.decodeInt32(QStringLiteral("Status"));
    return t;
}

ArchiveClassSet TripObject::archiveClasses() { return ArchiveClassSet().add<TripObject>(); }

}  // namespace jl

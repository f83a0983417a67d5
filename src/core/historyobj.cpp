/*
 * Archives one flight query field by field and rebuilds it under the same keys. HistoryCache
 * stores the result in the REQUESTQUERY column and decodes it at start-up, so changing a key or a
 * value's type affects rows already saved.
 */
#include "core/historyobj.h"

namespace jl {

void HistoryObj::encodeWithCoder(KeyedEncoder& c) const {
    c.encodeString(QStringLiteral("AirlineCode"), AirlineCode);
    c.encodeString(QStringLiteral("AirlineCodeDesc"), AirlineCodeDesc);
    c.encodeString(QStringLiteral("ArrivalCode"), ArrivalCode);
    c.encodeString(QStringLiteral("ArrivalCodeDesc"), ArrivalCodeDesc);
    c.encodeString(QStringLiteral("DepartureCode"), DepartureCode);
    c.encodeString(QStringLiteral("DepartureCodeDesc"), DepartureCodeDesc);
    c.encodeDate(QStringLiteral("DepartureDate"), DepartureDate);
    c.encodeString(QStringLiteral("FlightNumber"), FlightNumber);
    c.encodeInt32(QStringLiteral("QueryTimePeriod"), QueryTimePeriod);
    c.encodeInt32(QStringLiteral("DepartureType"), DepartureType);
}

std::shared_ptr<HistoryObj> HistoryObj::fromCoder(KeyedDecoder& d) {
    auto h = std::make_shared<HistoryObj>();
    h->AirlineCode = d.decodeString(QStringLiteral("AirlineCode"));
    h->AirlineCodeDesc = d.decodeString(QStringLiteral("AirlineCodeDesc"));
    h->ArrivalCode = d.decodeString(QStringLiteral("ArrivalCode"));
    h->ArrivalCodeDesc = d.decodeString(QStringLiteral("ArrivalCodeDesc"));
    h->DepartureCode = d.decodeString(QStringLiteral("DepartureCode"));
    h->DepartureCodeDesc = d.decodeString(QStringLiteral("DepartureCodeDesc"));
    h->DepartureDate = d.decodeDate(QStringLiteral("DepartureDate"));
    h->FlightNumber = d.decodeString(QStringLiteral("FlightNumber"));
    // The number is taken as stored, without a range check; 3, for example, means the window from
    // 6:00:00 to 8:59:59.
    h->QueryTimePeriod = d.decodeInt32(QStringLiteral("QueryTimePeriod"));
    h->DepartureType = d.decodeInt32(QStringLiteral("DepartureType"));
    return h;
}

// The fields are only texts, a date and numbers, so no further record class has to be allowed.
ArchiveClassSet HistoryObj::archiveClasses() { return ArchiveClassSet().add<HistoryObj>(); }

}  // namespace jl

#pragma once
#include <QDateTime>
#include <QString>
#include <memory>

#include "platform/foundation/keyedarchive.h"

namespace jl {

// One flight-status query as the user builds it: airline and flight number (by
// flight), two airports (by route), one airport with departures or arrivals and a
// three-hour window (by airport), and the day.
//
// Absent texts are null QStrings (isNull()); an empty text is a present value.
// An absent date is an invalid QDateTime. A new record has every field absent and
// both numbers 0.
class HistoryObj : public Archivable {
public:
    static constexpr const char* kClassName = "HistoryObj";

    QString AirlineCode;
    QString AirlineCodeDesc;
    QString ArrivalCode;
    QString ArrivalCodeDesc;
    QString DepartureCode;
    QString DepartureCodeDesc;
    QDateTime DepartureDate;  // the day of the query (a device date)
    QString FlightNumber;
    int DepartureType = 0;    // 0 departures, any other value arrivals
    int QueryTimePeriod = 0;  // 1..8: window p runs from hour 3(p-1) to one second before 3p

    QString archiveClassName() const override { return kClassName; }
    void encodeWithCoder(KeyedEncoder& coder) const override;
    static std::shared_ptr<HistoryObj> fromCoder(KeyedDecoder& coder);
    static ArchiveClassSet archiveClasses();
};

}  // namespace jl

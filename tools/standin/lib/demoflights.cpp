/*
 * Keeps the fixed list of demo flights, finds one by airline code and number, and writes a zone's
 * UTC offset as text. The list is built at first use and stays for the whole run, so references
 * into it remain valid.
 */
#include "demoflights.h"

#include <QDateTime>
#include <QTimeZone>
#include <stdexcept>

namespace jl::standin {

const std::vector<DemoFlight>& demoFlights() {
    static const std::vector<DemoFlight> flights = {
        {"Delta Air Lines", "DL", "1450", "JFK", "New York", "America/New_York", "BOS", "Boston",
         "America/New_York", QTime(7, 0), QTime(8, 15)},
        {"Delta Air Lines", "DL", "1451", "BOS", "Boston", "America/New_York", "JFK", "New York",
         "America/New_York", QTime(18, 30), QTime(19, 45)},
        {"United Airlines", "UA", "611", "LGA", "New York", "America/New_York", "ORD", "Chicago",
         "America/Chicago", QTime(9, 10), QTime(10, 45)},
        {"United Airlines", "UA", "1022", "ORD", "Chicago", "America/Chicago", "DEN", "Denver",
         "America/Denver", QTime(13, 0), QTime(14, 40)},
        {"United Airlines", "UA", "1790", "DEN", "Denver", "America/Denver", "LGA", "New York",
         "America/New_York", QTime(16, 0), QTime(21, 30)},
        {"American Airlines", "AA", "321", "JFK", "New York", "America/New_York", "ORD", "Chicago",
         "America/Chicago", QTime(10, 0), QTime(11, 55)},
    };
    return flights;
}

// Both parts must match exactly. A flight that is not listed is a mistake in the calling code, so
// it throws instead of returning an empty result.
const DemoFlight& demoFlight(const std::string& airline, const std::string& number) {
    for (const DemoFlight& f : demoFlights())
        if (f.airline == airline && f.number == number) return f;
    throw std::logic_error("no demo flight " + airline + " " + number);
}

std::string utcOffsetOn(const std::string& zone, const QDate& day, const QTime& at) {
    const QTimeZone tz(QByteArray::fromStdString(zone));
    // The offset is the one in force at that local time, so summer time counts: New York gives
    // -18000 in January and -14400 in July.
    const int secs = tz.offsetFromUtc(QDateTime(day, at, tz));
    // The sign is written separately, so hours and minutes come from a positive number: -12600
    // gives 210 minutes, then 3 and 30, and so "-03:30".
    const int minutes = std::abs(secs) / 60;
    return QStringLiteral("%1%2:%3")
        .arg(secs < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'))
        .toStdString();
}

}  // namespace jl::standin

#pragma once
#include <QDateTime>
#include <QTimeZone>

namespace jl {

// The application's notion of "now". Tests pin it; everything that asks for the
// current time goes through here.
class Clock {
public:
    static QDateTime now();  // always in the device time zone (local time)
    // The same instant in UTC, made without the device zone's conversions (which
    // read the zone's rules again on every call).
    static QDateTime nowUtc();
    static qint64 nowSecs();                 // seconds since the epoch
    static void setNow(const QDateTime& t);  // pins the clock (tests)
    static void advance(qint64 seconds);     // moves a pinned clock
    static void reset();                     // back to the system clock
    static bool isPinned();

    // The device time zone (the process's TZ).
    static QTimeZone deviceZone();
};

}  // namespace jl

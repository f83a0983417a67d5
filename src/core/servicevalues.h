#pragma once
#include <QDateTime>
#include <QString>
#include <optional>

// Helpers for the values the flight-data service sends as text.
//
// Service times are wall-clock readings of an airport's clock ("2011-06-15 10:30:00"),
// not instants. They are held as QDateTime values in the UTC time spec whose UTC
// fields ARE the clock reading: no time-zone rules apply to them, so a reading that
// falls into the device zone's clock-change gap (or its repeated hour) stays exactly
// what the service sent. Texts are written back from the same fields.
namespace jl::service {

// Reads "yyyy-M-d H:mm:ss" (one or two digits for month, day and hour) as seconds
// since 1970-01-01 00:00 of the same clock; nullopt when the text is absent or not
// such a time.
std::optional<qint64> wallClockSecs(const QString& text);
// The same as a QDateTime in the UTC spec (invalid when unreadable).
QDateTime wallClock(const QString& text);
QDateTime wallClockFromSecs(qint64 secs);
// The clock reading of a device date (its local date and time), as a wall-clock value.
QDateTime wallClockOfLocal(const QDateTime& deviceDate);

// "yyyy-MM-dd HH:mm:ss" / "yyyy-MM-d HH:mm:ss" texts of a wall-clock value.
QString formatServiceTime(const QDateTime& wallClock);
// "yyyy-MM-dd'T'HH:mm", the form of tracking ids.
QString formatTrackingTime(const QDateTime& wallClock);
// The same of a wall-clock value given as its seconds (wallClockSecs), read
// without making the date-time: formatTrackingTime(wallClockFromSecs(secs)).
QString formatTrackingSecs(qint64 secs);
// The same written into out (kTrackingTimeSize characters, no allocation) when its
// year is within 0-9999; false (out untouched) otherwise.
inline constexpr qsizetype kTrackingTimeSize = 16;
bool writeTrackingSecs(qint64 secs, char16_t* out);

// The leading whole number of a text, read like a C integer conversion: leading
// blanks skipped, optional sign, digits up to the first other character; 0 when
// there is none; clamped to the 32-bit range. "007" gives 7, "12abc" 12, "x" 0.
int intValue(const QString& text);
// The leading decimal number of a text ("5.5" gives 5.5, "-3.5h" -3.5, "x" 0).
double doubleValue(const QString& text);

// Two identifiers name the same thing only when both are present and equal: an
// absent or empty identifier never matches anything, not even another absent one.
inline bool sameId(const QString& a, const QString& b) {
    return !a.isEmpty() && !b.isEmpty() && a == b;
}

}  // namespace jl::service

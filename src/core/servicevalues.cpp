/*
 * Converts the service's text values to numbers and date-times and back. Times pass through a
 * count of seconds since 1970 on the same clock: wallClockSecs parses strictly and rejects the
 * whole text on a mismatch, and wallClockFromSecs turns the count into a UTC-spec date-time. The
 * tracking-id writers go straight from seconds or date fields to sixteen characters, falling back
 * on Qt's formatter for years that do not fit four digits. The number readers are lenient instead:
 * they take the longest usable prefix and give 0 when there is none. Nothing here keeps state
 * between calls apart from one cached UTC zone.
 */
#include "core/servicevalues.h"

#include <QTimeZone>
#include <cmath>
#include <limits>

namespace jl::service {

namespace {

// Reads 1..maxDigits digits at *i.
bool digits(const QString& s, qsizetype* i, int minDigits, int maxDigits, int* out) {
    // Digits are taken greedily. On failure *i may already have moved while *out stays unset, so a
    // caller must give up at the first false, as wallClockSecs does.
    int n = 0, v = 0;
    while (*i < s.size() && n < maxDigits) {
        const QChar c = s.at(*i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) break;
        v = v * 10 + (c.unicode() - '0');
        ++n;
        ++*i;
    }
    if (n < minDigits) return false;
    *out = v;
    return true;
}

bool literal(const QString& s, qsizetype* i, char c) {
    if (*i >= s.size() || s.at(*i) != QLatin1Char(c)) return false;
    ++*i;
    return true;
}

// v must be within 0-99; a larger value would put a character beyond '9' in the first place.
void twoDigits(char16_t* p, int v) {
    p[0] = char16_t(u'0' + v / 10);
    p[1] = char16_t(u'0' + v % 10);
}

// "yyyy-MM-ddTHH:mm" of a year within 0-9999, written into out.
void writeTrackingText(char16_t* out, int y, int month, int day, int hour, int minute) {
    out[0] = char16_t(u'0' + y / 1000);
    out[1] = char16_t(u'0' + y / 100 % 10);
    out[2] = char16_t(u'0' + y / 10 % 10);
    out[3] = char16_t(u'0' + y % 10);
    out[4] = u'-';
    twoDigits(out + 5, month);
    out[7] = u'-';
    twoDigits(out + 8, day);
    out[10] = u'T';
    twoDigits(out + 11, hour);
    out[13] = u':';
    twoDigits(out + 14, minute);
}

QString trackingText(int y, int month, int day, int hour, int minute) {
    // Leaving the characters uninitialised is sound because writeTrackingText fills all sixteen,
    // indexes 0 to 15.
    QString s(kTrackingTimeSize, Qt::Uninitialized);
    writeTrackingText(reinterpret_cast<char16_t*>(s.data()), y, month, day, hour, minute);
    return s;
}

}  // namespace

std::optional<qint64> wallClockSecs(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    qsizetype i = 0;
    int y, mo, d, h, mi, se;
    // The || chain stops at the first mismatch, so the six numbers are used only once all are set.
    // The final size check refuses trailing text.
    if (!digits(text, &i, 4, 4, &y) || !literal(text, &i, '-') || !digits(text, &i, 1, 2, &mo) ||
        !literal(text, &i, '-') || !digits(text, &i, 1, 2, &d) || !literal(text, &i, ' ') ||
        !digits(text, &i, 1, 2, &h) || !literal(text, &i, ':') || !digits(text, &i, 2, 2, &mi) ||
        !literal(text, &i, ':') || !digits(text, &i, 2, 2, &se) || i != text.size())
        return std::nullopt;
    const QDate date(y, mo, d);
    if (!date.isValid() || h > 23 || mi > 59 || se > 59) return std::nullopt;
    // 2440588 is the Julian day of 1970-01-01. "1970-01-02 1:00:00" gives 1 * 86400 + 3600 =
    // 90000.
    return (date.toJulianDay() - 2440588) * 86400 + h * 3600 + mi * 60 + se;
}

QDateTime wallClock(const QString& text) {
    auto secs = wallClockSecs(text);
    return secs ? wallClockFromSecs(*secs) : QDateTime();
}

QDateTime wallClockFromSecs(qint64 secs) {
    static const QTimeZone utc =
        QTimeZone::utc();  // made once: QTimeZone::utc() builds a new zone each call
    // Within years 1-9999 (every service time) the date-time is made from its day
    // and time of day: the same value as from the seconds, made with one allocation
    // instead of two and without converting the instant.
    constexpr qint64 kFirst = -62135596800;  // 0001-01-01 00:00:00
    constexpr qint64 kLast = 253402300799;   // 9999-12-31 23:59:59
    if (secs < kFirst || secs > kLast) return QDateTime::fromSecsSinceEpoch(secs, utc);
    // Rounds down for times before 1970 too: -1 gives day -1 and 86399 seconds into it, 23:59:59
    // on 1969-12-31. Plain division would give day 0 and a negative time of day.
    const qint64 days = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
    const int inDay = int(secs - days * 86400);
    return QDateTime(QDate::fromJulianDay(days + 2440588),
                     QTime::fromMSecsSinceStartOfDay(inDay * 1000), utc);
}

QDateTime wallClockOfLocal(const QDateTime& deviceDate) {
    if (!deviceDate.isValid()) return {};
    const QDateTime local = deviceDate.toLocalTime();
    // The local fields are relabelled as UTC, not converted: 10:30 on the device stays 10:30.
    return QDateTime(local.date(), local.time(), QTimeZone::utc());
}

QString formatServiceTime(const QDateTime& wallClock) {
    if (!wallClock.isValid()) return {};
    return wallClock.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString formatTrackingTime(const QDateTime& wallClock) {
    if (!wallClock.isValid()) return {};
    const QDateTime u = wallClock.toUTC();
    const QDate d = u.date();
    const QTime t = u.time();
    if (d.year() < 0 || d.year() > 9999) return u.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm"));
    return trackingText(d.year(), d.month(), d.day(), t.hour(), t.minute());
}

bool writeTrackingSecs(qint64 secs, char16_t* out) {
    const qint64 days = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
    const qint64 inDay = secs - days * 86400;
    int y = 0, mo = 0, d = 0;
    QDate::fromJulianDay(days + 2440588).getDate(&y, &mo, &d);
    // Checked before anything is written, which keeps out untouched on false.
    if (y < 0 || y > 9999) return false;
    // Seconds are dropped, not rounded: 90061 is day 1 plus 3661 seconds, written as
    // 1970-01-02T01:01.
    writeTrackingText(out, y, mo, d, int(inDay / 3600), int(inDay / 60 % 60));
    return true;
}

QString formatTrackingSecs(qint64 secs) {
    QString s(kTrackingTimeSize, Qt::Uninitialized);
    if (writeTrackingSecs(secs, reinterpret_cast<char16_t*>(s.data()))) return s;
    return formatTrackingTime(wallClockFromSecs(secs));
}

int intValue(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace()) ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    qint64 v = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) break;
        v = v * 10 + (c.unicode() - '0');
        // Capping at each step keeps v from overflowing however many digits follow. The cap is one
        // above the int maximum so that -2147483648 can still be reached; a positive value there
        // is lowered below.
        if (v > qint64(std::numeric_limits<int>::max()) + 1)
            v = qint64(std::numeric_limits<int>::max()) + 1;
        ++i;
    }
    if (negative) v = -v;
    if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return int(v);
}

double doubleValue(const QString& text) {
    // The longest prefix of the form [blanks][sign]digits[.digits], read in the C locale.
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace()) ++i;
    const qsizetype start = i;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) ++i;
    auto isDigit = [&](qsizetype k) {
        return k < text.size() && text.at(k) >= QLatin1Char('0') && text.at(k) <= QLatin1Char('9');
    };
    bool any = false;
    while (isDigit(i)) {
        ++i;
        any = true;
    }
    if (i < text.size() && text.at(i) == QLatin1Char('.')) {
        ++i;
        while (isDigit(i)) {
            ++i;
            any = true;
        }
    }
    // A digit on either side of the point is enough: ".5" counts, while "-." has none and gives 0.
    if (!any) return 0;
    bool ok = false;
    // Only the scanned prefix is converted, so an exponent is ignored: "1e5" gives 1.
    const double v = QStringView(text).mid(start, i - start).toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

}  // namespace jl::service

#include "dateformatters.h"

#include <QRegularExpression>
#include <cmath>

#include "platform/foundation/clock.h"

namespace jl {

QString DateFormatter::stringFromDate(const QDateTime& date) const {
    if (!date.isValid()) return QString();
    return locale_.toString(date, format_);
}

QDateTime DateFormatter::dateFromString(const QString& text) const {
    QDateTime d = locale_.toDateTime(text, format_);
    if (!d.isValid()) return d;
    return QDateTime(d.date(), d.time(), Clock::deviceZone());
}

QString shortTimeText(const QTime& time) {
    if (!time.isValid()) return {};
    QLocale locale;
    if (locale.language() == QLocale::C) locale = QLocale(QLocale::English, QLocale::UnitedStates);
    static const QRegularExpression seconds(QStringLiteral("[:.]s+"));
    QString format = locale.timeFormat(QLocale::ShortFormat);
    // Only a format with seconds has any to take out: the expression is compiled
    // when first used, and no locale's short format but C's (taken as US English
    // above) shows seconds.
    if (format.contains(QLatin1Char('s'))) format.remove(seconds);
    return locale.toString(time, format);
}

namespace formatters {

namespace {
QLocale posix() { return QLocale(QLocale::English, QLocale::UnitedStates); }
}  // namespace

// The day keys of stored trips are data: the POSIX Gregorian form in every
// locale (a device's locale may write other digits).
const DateFormatter& dateFormatter() {
    static const DateFormatter f(QStringLiteral("yyyy-MM-dd"), posix());
    return f;
}
const DateFormatter& dateFormatter1() {
    static const DateFormatter f(QStringLiteral("yyyy-MM-d HH:mm:ss"), posix());
    return f;
}
const DateFormatter& myDateFormatter() {
    static const DateFormatter f(QStringLiteral("yyyy-MM-dd"), posix());
    return f;
}
const DateFormatter& myDateFormatter1() {
    static const DateFormatter f(QStringLiteral("HH:mm:ss"), posix());
    return f;
}
const DateFormatter& myDateFormatter2() {
    static const DateFormatter f(QStringLiteral("yyyy-MM-dd HH:mm:ss"), posix());
    return f;
}

}  // namespace formatters

QDateTime dateWithTimeInterval(const QDateTime& date, double seconds) {
    if (!date.isValid() || !std::isfinite(seconds)) return date;
    return date.addMSecs(qint64(std::llround(seconds * 1000.0)));
}

}  // namespace jl

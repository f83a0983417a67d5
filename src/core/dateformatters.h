#pragma once
#include <QDateTime>
#include <QLocale>
#include <QString>

namespace jl {

// A fixed-format date formatter: a format in the usual pattern letters and a
// locale. Texts are written from the date's own reading (a device date in the
// device zone, a wall-clock value as it stands); texts are read as device dates.
class DateFormatter {
public:
    DateFormatter(QString format, QLocale locale)
        : format_(std::move(format)), locale_(std::move(locale)) {}

    QString stringFromDate(const QDateTime& date) const;
    // An invalid date when the text does not match the format.
    QDateTime dateFromString(const QString& text) const;

    const QString& dateFormat() const { return format_; }
    const QLocale& locale() const { return locale_; }

private:
    QString format_;
    QLocale locale_;
};

// The five formatters shared by the whole application, made on first use and
// kept for the life of the process.
namespace formatters {
const DateFormatter& dateFormatter();     // "yyyy-MM-dd", POSIX (day keys are data)
const DateFormatter& dateFormatter1();    // "yyyy-MM-d HH:mm:ss", en_US_POSIX
const DateFormatter& myDateFormatter();   // "yyyy-MM-dd", en_US_POSIX
const DateFormatter& myDateFormatter1();  // "HH:mm:ss", en_US_POSIX
const DateFormatter& myDateFormatter2();  // "yyyy-MM-dd HH:mm:ss", en_US_POSIX
}  // namespace formatters

// A time in the user's short time style: hours and minutes, never seconds. The
// neutral "C" locale (no language set) reads as US English ("1:49 AM").
QString shortTimeText(const QTime& time);

// The date moved by that many seconds (negative: earlier). An invalid date
// comes back unchanged.
QDateTime dateWithTimeInterval(const QDateTime& date, double seconds);

}  // namespace jl

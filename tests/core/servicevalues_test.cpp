#include <gtest/gtest.h>

#include <QTimeZone>
#include <climits>

#include "core/servicevalues.h"
#include "screenkit/searchsupport.h"

namespace {

// The one whole-number reading of the application: flight numbers typed by the
// user and numbers in service answers read the same way.
TEST(WholeNumbers, ReadLikeACIntegerConversion) {
    struct Case {
        const char* text;
        int value;
    };
    const Case cases[] = {
        {"", 0},
        {"x", 0},
        {"007", 7},
        {"12a", 12},
        {"  42", 42},
        {"\t-5", -5},
        {"+3", 3},
        {"-", 0},
        {"1 2", 1},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"99999999999999999999", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-99999999999999999999", INT_MIN},
        {"\xd9\xa1\xd9\xa2", 0},  // Arabic-Indic digits are not read
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(jl::service::intValue(text), c.value) << c.text;
        EXPECT_EQ(jl::search::intValue(text), c.value) << c.text << " (the search forms)";
    }
}

// A tracking id's time read from the seconds of its text is the time of the
// date-time made from them, days before 1970 and ends of days included.
TEST(TrackingTimes, FromSecondsAsFromTheDateTime) {
    const char* const texts[] = {
        "2011-06-15 10:30:00", "2011-06-15 00:00:00", "2011-06-15 23:59:59", "2012-02-29 12:05:09",
        "1970-01-01 00:00:00", "1969-12-31 23:59:59", "1969-12-31 00:00:00", "1900-03-01 06:07:08",
        "0001-01-01 00:00:00", "9999-12-31 23:59:59",
    };
    for (const char* text : texts) {
        const auto secs = jl::service::wallClockSecs(QString::fromLatin1(text));
        ASSERT_TRUE(secs) << text;
        const QString expected =
            jl::service::formatTrackingTime(jl::service::wallClockFromSecs(*secs));
        EXPECT_EQ(jl::service::formatTrackingSecs(*secs), expected) << text;
        EXPECT_EQ(expected.left(10), QString::fromLatin1(text).left(10)) << text;
    }
}

// A wall-clock value made from seconds is the date-time of those seconds in the UTC
// zone in every respect (its zone, offset, texts, day and time), days before 1970,
// ends of days and the ends of the years 1-9999 included, and beyond them.
TEST(WallClock, FromSecondsIsTheDateTimeOfTheSecondsInUtc) {
    const qint64 seconds[] = {
        0,
        -1,
        -86400,
        -86401,
        1308133800,
        1308182399,
        1308096000,
        951782400,
        -2208988800,
        -2208988801,
        -62135596800,
        -62135596801,
        253402300799,
        253402300800,
        4102444800,
        -86399,
    };
    for (const qint64 secs : seconds) {
        const QDateTime made = jl::service::wallClockFromSecs(secs);
        const QDateTime expected = QDateTime::fromSecsSinceEpoch(secs, QTimeZone::utc());
        ASSERT_TRUE(made.isValid()) << secs;
        EXPECT_EQ(made, expected) << secs;
        EXPECT_EQ(made.toSecsSinceEpoch(), secs);
        EXPECT_EQ(made.timeSpec(), expected.timeSpec()) << secs;
        EXPECT_EQ(made.timeZone(), expected.timeZone()) << secs;
        EXPECT_EQ(made.offsetFromUtc(), 0) << secs;
        EXPECT_EQ(made.isDaylightTime(), expected.isDaylightTime()) << secs;
        EXPECT_EQ(made.date(), expected.date()) << secs;
        EXPECT_EQ(made.time(), expected.time()) << secs;
        EXPECT_EQ(made.toString(Qt::ISODate), expected.toString(Qt::ISODate)) << secs;
        EXPECT_EQ(made.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss t")),
                  expected.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss t")))
            << secs;
    }
}

}  // namespace

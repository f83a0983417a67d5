#include <gtest/gtest.h>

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

}  // namespace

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

}  // namespace

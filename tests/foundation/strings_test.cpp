/*
 * Parses one table holding both comment styles, uneven spacing and escaped quotes and newline,
 * with format specifiers left untouched.
 */
#include <gtest/gtest.h>

#include "platform/foundation/strings.h"

using jl::StringTable;

TEST(StringTable, ParsesEntriesCommentsAndEscapes) {
    auto t = StringTable::parse(
        "/* c */ \"A\" = \"Alpha\";\n// line\n\"B\"=\"say \\\"hi\\\"\\n\"; \"C\" = \"%d hr %d "
        "min\";");
    EXPECT_EQ(t.value("A"), "Alpha");
    EXPECT_EQ(t.value("B"), "say \"hi\"\n");
    EXPECT_EQ(t.value("C"), "%d hr %d min");
}

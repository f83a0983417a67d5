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

    // Escapes at either end of a text, a backslash before itself, non-ASCII
    // letters, and a last entry that never closes its quote.
    t = StringTable::parse("\"D\" = \"\\tZ\\\\\"; \"É\" = \"Zürich\\r\"; \"F\" = \"open\\");
    EXPECT_EQ(t.value("D"), "\tZ\\");
    EXPECT_EQ(t.value(QString::fromUtf8("É")), QString::fromUtf8("Zürich\r"));
    EXPECT_FALSE(t.contains("F"));
}

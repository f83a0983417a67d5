#include "platform/foundation/textblock.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <memory>
#include <string>
#include <vector>

namespace jl {
namespace {

qsizetype unitsOf(const std::vector<std::string>& values) {
    qsizetype n = 0;
    for (const std::string& v : values) n += qsizetype(v.size());
    return n;
}

// Each text reads as QString::fromUtf8 does (service times as the records keep
// them), is terminated, and is not null even when empty.
TEST(TextBlock, TextsReadAsTheirOwnStringsWould) {
    const std::vector<std::string> values = {
        "DL",
        "",
        "Z\xc3\xbcrich",             // two-byte UTF-8
        "\xe6\x9d\xb1\xe4\xba\xac",  // three-byte UTF-8, fewer units than bytes
        "\xf0\x9f\x9b\xab",          // a surrogate pair
        "bad \xff\xfe bytes",        // invalid UTF-8
        "\xef\xbb\xbf"
        "BOM first",  // a byte order mark stays
        "a long value of more than sixteen bytes, with Ts: TTT",
    };
    const std::vector<std::string> times = {
        "2011-06-15T10:30:00.000", "2011-06-15T10:30:00", "2011-06-15", "", ".5", "T\xc3\xa9T.T",
    };
    std::vector<std::string> all = values;
    all.insert(all.end(), times.begin(), times.end());
    QStringList made;
    {
        TextBlock block(unitsOf(all), qsizetype(all.size()));
        for (const std::string& v : values) made << block.utf8(v);
        for (const std::string& t : times) made << block.serviceTime(t);
    }
    ASSERT_EQ(made.size(), qsizetype(all.size()));
    for (size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(values[i]);
        const QString expected = QString::fromUtf8(values[i].data(), qsizetype(values[i].size()));
        EXPECT_EQ(made[qsizetype(i)], expected);
        EXPECT_FALSE(made[qsizetype(i)].isNull());
        EXPECT_EQ(made[qsizetype(i)].utf16()[expected.size()], 0);
    }
    for (size_t i = 0; i < times.size(); ++i) {
        SCOPED_TRACE(times[i]);
        const QString& t = made[qsizetype(values.size() + i)];
        QString expected = QString::fromUtf8(times[i].data(), qsizetype(times[i].size()));
        expected.replace(QLatin1Char('T'), QLatin1Char(' '));
        expected.truncate(expected.indexOf(QLatin1Char('.')) < 0
                              ? expected.size()
                              : expected.indexOf(QLatin1Char('.')));
        EXPECT_EQ(t, expected);
        EXPECT_FALSE(t.isNull());
        EXPECT_EQ(t.utf16()[t.size()], 0);
    }
}

// Texts outlive the block and each other; changing one never shows in another,
// also when it is the last one left and grows into the room its neighbours had.
TEST(TextBlock, TextsLiveAndChangeApart) {
    const std::vector<std::string> values = {"first", "second", "third"};
    auto a = std::make_unique<QString>();
    auto b = std::make_unique<QString>();
    QString c;
    {
        TextBlock block(unitsOf(values), 3);
        *a = block.utf8(values[0]);
        *b = block.utf8(values[1]);
        c = block.utf8(values[2]);
    }
    QString copyOfB = *b;
    b->append(QStringLiteral(" changed"));
    (*a)[0] = QLatin1Char('F');
    EXPECT_EQ(*a, "First");
    EXPECT_EQ(*b, "second changed");
    EXPECT_EQ(copyOfB, "second");
    EXPECT_EQ(c, "third");

    a.reset();
    b.reset();
    copyOfB = QString();
    // c alone holds the block now.
    c.append(QStringLiteral(" and much more than the block had room for"));
    c.replace(0, 5, QStringLiteral("THIRD"));
    EXPECT_EQ(c, "THIRD and much more than the block had room for");
    EXPECT_EQ(c.utf16()[c.size()], 0);
}

// The block's sums are a promise: texts beyond the count or the room are still
// right (made on their own), and a block with texts never made is released.
TEST(TextBlock, WrongSumsNeverCostAText) {
    QStringList made;
    {
        TextBlock block(4, 2);
        made << block.utf8("abcd") << block.utf8("too long for what is left")
             << block.serviceTime("2011-06-15T10:30:00.000") << block.utf8("x");
    }
    EXPECT_EQ(made, QStringList({"abcd", "too long for what is left", "2011-06-15 10:30:00", "x"}));
    {
        TextBlock unused(10, 3);
        const QString one = unused.utf8("one");
        EXPECT_EQ(one, "one");
    }
    TextBlock none(0, 0);
    EXPECT_EQ(none.utf8("still made"), "still made");
}

}  // namespace
}  // namespace jl

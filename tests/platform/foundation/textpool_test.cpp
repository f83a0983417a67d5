#include <gtest/gtest.h>

#include <QString>
#include <string>
#include <vector>

#include "platform/foundation/textpool.h"

namespace {

QString plain(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// Far more texts than the pool has places, so that texts share places: each comes
// back as itself, first time and again, whatever was made in its place between.
TEST(TextPool, EveryTextComesBackAsItselfThoughTextsShareAPlace) {
    jl::TextPool pool;
    std::vector<std::string> texts;
    for (int i = 0; i < 3000; ++i) texts.push_back("DL" + std::to_string(1400 + i));
    texts.push_back("Zürich");
    texts.push_back("São Paulo–Guarulhos");
    texts.push_back(std::string(jl::TextPool::kMaxPooled, 'x'));
    texts.push_back(std::string(jl::TextPool::kMaxPooled + 1, 'y'));
    texts.push_back(std::string("a\0b", 3));
    for (int round = 0; round < 2; ++round)
        for (const std::string& t : texts) ASSERT_EQ(pool.text(t), plain(t)) << t;
}

TEST(TextPool, ARepeatedShortTextIsOneStringAndEmptyIsNotNull) {
    jl::TextPool pool;
    const QString first = pool.text("Boston");
    const QString again = pool.text("Boston");
    EXPECT_EQ(again, QStringLiteral("Boston"));
    EXPECT_TRUE(first.isSharedWith(again));
    // A copy changed by its holder does not change what the pool hands out.
    QString changed = again;
    changed[0] = u'b';
    EXPECT_EQ(pool.text("Boston"), QStringLiteral("Boston"));

    const std::string empty;
    const QString e = pool.text(empty);
    EXPECT_TRUE(e.isEmpty());
    EXPECT_FALSE(e.isNull());
}

}  // namespace

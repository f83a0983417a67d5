// The stored login row: what a missing table, an empty table and NULL columns read as.
#include <gtest/gtest.h>

#include "platform/sqlite/statement.h"
#include "services/microblog/accountrecords.h"

using namespace jl;

TEST(LoginRecord, ReadsTheRowOrMarksItUnknown) {
    struct Case {
        const char* script;  // run on a fresh database first
        QString name, password;
    } cases[] = {
        {"", "UnKnown", "UnKnown"},
        {"CREATE TABLE log (name TEXT, password TEXT);", "UnKnown", "UnKnown"},
        {"CREATE TABLE log (name TEXT, password TEXT); INSERT INTO log VALUES (NULL, NULL);", "",
         ""},
        {"CREATE TABLE log (name TEXT, password TEXT); INSERT INTO log VALUES ('zoë', 'pw');",
         "zoë", "pw"},
    };
    for (const Case& c : cases) {
        sql::Connection db = sql::Connection::open(":memory:");
        ASSERT_TRUE(sql::execScript(db.handle(), c.script)) << c.script;
        Login login(7, db.handle());
        EXPECT_EQ(login.name(), c.name) << c.script;
        EXPECT_EQ(login.password(), c.password) << c.script;
        EXPECT_EQ(login.primaryKey(), 7);
        EXPECT_FALSE(login.dirty());
        EXPECT_TRUE(login.errorMessage().isNull());
    }
    // No database at all reads as no row.
    EXPECT_EQ(Login(1, nullptr).name(), "UnKnown");
}

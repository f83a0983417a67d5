#include <gtest/gtest.h>

#include "platform/sqlite/statement.h"

namespace {

using jl::sql::Connection;
using jl::sql::Statement;
using jl::sql::Transaction;

class StatementTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = Connection::open(":memory:");
        ASSERT_TRUE(db);
        ASSERT_TRUE(jl::sql::execScript(
            db.handle(), "create table t(k text unique, n integer, r real, b blob)"));
    }
    Connection db;
};

TEST_F(StatementTest, BindsByPositionAndReadsNullsAsTheCallerAsks) {
    Statement ins(db.handle(), "insert into t values(?,?,?,?)");
    ASSERT_TRUE(ins);
    QString text = QStringLiteral("zürich");
    QByteArray blob("\x00\x01\x02", 3);
    ins.bind(1, text).bindInt(2, 7).bind(3, 1.5).bindBlob(4, blob);
    text.clear();  // values are copied at binding
    blob.clear();
    EXPECT_EQ(ins.step(), SQLITE_DONE);
    ins.reset();
    ins.bind(1, QString()).bindNull(2).bindNull(3).bindBlob(4, QByteArray());
    EXPECT_EQ(ins.step(), SQLITE_DONE);

    Statement sel(db.handle(), "select k,n,r,b from t order by n desc");
    ASSERT_TRUE(sel.next());
    EXPECT_EQ(sel.text(0), QStringLiteral("zürich"));
    EXPECT_EQ(sel.integer(1), 7);
    EXPECT_DOUBLE_EQ(sel.real(2), 1.5);
    EXPECT_EQ(sel.blob(3), QByteArray("\x00\x01\x02", 3));
    ASSERT_TRUE(sel.next());
    EXPECT_TRUE(sel.isNull(0));
    EXPECT_TRUE(sel.text(0).isNull());
    EXPECT_EQ(sel.textOrEmpty(0), QString(""));
    EXPECT_FALSE(sel.textOrEmpty(0).isNull());
    EXPECT_TRUE(sel.blob(3).isNull());
    EXPECT_FALSE(sel.next());
}

TEST_F(StatementTest, FailuresAreQuiet) {
    Statement bad(db.handle(), "select * from missing");
    EXPECT_FALSE(bad);
    bad.bind(1, QStringLiteral("x"));
    EXPECT_FALSE(bad.next());
    EXPECT_TRUE(bad.text(0).isNull());

    Statement none(nullptr, "select 1");
    EXPECT_FALSE(none);
    EXPECT_EQ(none.step(), SQLITE_MISUSE);

    Statement ins(db.handle(), "insert into t(k) values(?)");
    ins.bind(1, QStringLiteral("a"));
    EXPECT_EQ(ins.step(), SQLITE_DONE);
    ins.reset();
    EXPECT_EQ(ins.step(), SQLITE_CONSTRAINT);

    EXPECT_FALSE(Connection::open("/nonexistent-dir/x.sql"));
    EXPECT_FALSE(Connection::openReadOnly("/nonexistent-dir/x.sql"));
}

TEST_F(StatementTest, TransactionRollsBackUnlessCommitted) {
    {
        Transaction tx(db.handle());
        ASSERT_TRUE(tx.isActive());
        Statement(db.handle(), "insert into t(k) values('gone')").step();
    }
    {
        Transaction tx(db.handle());
        Statement(db.handle(), "insert into t(k) values('kept')").step();
        EXPECT_TRUE(tx.commit());
    }
    Statement s(db.handle(), "select group_concat(k) from t");
    ASSERT_TRUE(s.next());
    EXPECT_EQ(s.text(0), QStringLiteral("kept"));
}

// A transaction made inside another (even an immediate one) neither fails nor
// ends the outer one: its commit leaves the outcome to the outer transaction,
// its rollback undoes only its own changes.
TEST_F(StatementTest, TransactionInsideAnotherIsPartOfIt) {
    auto keys = [this] {
        Statement s(db.handle(), "select coalesce(group_concat(k), '') from t");
        return s.next() ? s.text(0) : QStringLiteral("?");
    };
    auto insert = [this](const char* k) {
        Statement ins(db.handle(), "insert into t(k) values(?)");
        ins.bind(1, QString::fromLatin1(k));
        return ins.step() == SQLITE_DONE;
    };
    {
        Transaction outer(db.handle());
        ASSERT_TRUE(insert("a"));
        {
            Transaction inner(db.handle(), /*immediate=*/true);
            ASSERT_TRUE(inner.isActive());
            ASSERT_TRUE(insert("b"));
            EXPECT_TRUE(inner.commit());
        }
        {
            Transaction inner(db.handle());
            ASSERT_TRUE(insert("c"));
        }  // rolled back: only "c" goes
        EXPECT_FALSE(sqlite3_get_autocommit(db.handle()));
        EXPECT_EQ(keys(), QStringLiteral("a,b"));
        EXPECT_TRUE(outer.commit());
    }
    EXPECT_TRUE(sqlite3_get_autocommit(db.handle()));
    {
        Transaction outer(db.handle());
        ASSERT_TRUE(insert("d"));
        Transaction inner(db.handle());
        ASSERT_TRUE(insert("e"));
        EXPECT_TRUE(inner.commit());
    }  // the outer one rolls back, with what the inner one kept
    EXPECT_EQ(keys(), QStringLiteral("a,b"));
}

}  // namespace

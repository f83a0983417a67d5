/*
 * Runs the SQLite wrapper against real databases: an in-memory one opened anew for each fixture
 * test, and two files in a temporary directory for the kept-statement test. The fixture's
 * connection and its table are what the statements and transactions of one test share, so rows
 * written early are what later queries read. Transactions are checked by what is left in the table
 * and by SQLite's autocommit flag. The kept-statement test needs files, since it opens one
 * database twice and then replaces the connection.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/sqlite/statement.h"
#include "support/testsupport.h"

namespace {

using jl::sql::Connection;
using jl::sql::KeptStatement;
using jl::sql::Statement;
using jl::sql::Transaction;

class StatementTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs without its table.
    // The unique key lets a repeated insert fail, while SQLite still admits several null keys.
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
    // The length is given because the first byte is zero; measured as a C string the array would
    // be empty.
    QByteArray blob("\x00\x01\x02", 3);
    ins.bind(1, text).bindInt(2, 7).bind(3, 1.5).bindBlob(4, blob);
    text.clear();  // values are copied at binding
    blob.clear();
    EXPECT_EQ(ins.step(), SQLITE_DONE);
    // SQLite refuses new values for a statement that has been stepped and not reset.
    ins.reset();
    ins.bind(1, QString()).bindNull(2).bindNull(3).bindBlob(4, QByteArray());
    EXPECT_EQ(ins.step(), SQLITE_DONE);

    // SQLite sorts nulls below every number, so descending order gives the row with 7 first and
    // the null row second.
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
    // Qt compares null and empty strings as equal, so this check is what tells the two apart.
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
    // Resetting keeps the bound value: the second step inserts "a" again and meets the unique key.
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
    // Over an empty table group_concat gives null, which coalesce turns into an empty string; "?"
    // therefore stands for a failed query only.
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
        // SQLite's autocommit is off while a transaction is open, so zero here shows that neither
        // inner transaction ended the outer one.
        EXPECT_FALSE(sqlite3_get_autocommit(db.handle()));
        EXPECT_EQ(keys(), QStringLiteral("a,b"));
        EXPECT_TRUE(outer.commit());
    }
    EXPECT_TRUE(sqlite3_get_autocommit(db.handle()));
    {
        Transaction outer(db.handle());
        ASSERT_TRUE(insert("d"));
        // Declared after the outer one in the same scope, this one is destroyed first, as nesting
        // requires.
        Transaction inner(db.handle());
        ASSERT_TRUE(insert("e"));
        EXPECT_TRUE(inner.commit());
    }  // the outer one rolls back, with what the inner one kept
    EXPECT_EQ(keys(), QStringLiteral("a,b"));
}

}  // namespace

// A kept statement is prepared once and lent out reset and unbound; it goes with
// its connection: the connection opened again (on another file) reads that file,
// and a closed one holds no file open.
TEST(KeptStatementTest, IsPreparedOnceAndGoesWithItsConnection) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString first = dir.filePath("first.sql"), second = dir.filePath("second.sql");
    // The same key holds 1 in the first file and 2 in the second, so the number read tells which
    // file a statement works on.
    for (const auto& [path, n] : {std::pair{first, 1}, std::pair{second, 2}}) {
        Connection c = Connection::open(path);
        ASSERT_TRUE(jl::sql::execScript(c.handle(), "create table t(k text, n integer)"));
        Statement ins(c.handle(), "insert into t values('a', ?)");
        ins.bindInt(1, n);
        ASSERT_TRUE(ins.run());
    }
    const char* const sql = "select n from t where k=?";
    auto read = [&](Connection& c) {
        KeptStatement st = c.keep(sql);
        st->bind(1, QStringLiteral("a"));
        return st->next() ? st->integer(0) : -1;
    };

    Connection c = Connection::open(first);
    sqlite3_stmt* prepared = nullptr;
    {
        KeptStatement st = c.keep(sql);
        st->bind(1, QStringLiteral("a"));
        ASSERT_TRUE(st->next());  // the lease ends on a row
        prepared = st->handle();
        EXPECT_EQ(read(c), 1) << "lent out: the same text gets a statement of its own";
    }
    {
        // A read left open keeps a shared lock, which in rollback-journal mode would stop this
        // second connection's insert from committing.
        Connection writer = Connection::open(first);
        EXPECT_TRUE(jl::sql::execScript(writer.handle(), "insert into t values('b', 3)"))
            << "an ended lease holds no read open";
    }
    {
        KeptStatement st = c.keep(sql);
        EXPECT_EQ(st->handle(), prepared) << "prepared once";
        // An unbound parameter is null, and k=null matches no row; a leftover "a" would find one.
        EXPECT_FALSE(st->next()) << "handed back unbound";
    }
    EXPECT_EQ(read(c), 1) << "handed back reset";

    // The statement behind `prepared` goes with the old connection, so the pointer must not be
    // used from here on.
    c = Connection::open(second);
    EXPECT_EQ(read(c), 2) << "the connection opened again reads its own file";
    if (jltest::openFileCount(second) < 0) GTEST_SKIP() << "open files cannot be listed here";
    EXPECT_EQ(jltest::openFileCount(second), 1);
    c.close();
    EXPECT_EQ(jltest::openFileCount(second), 0) << "no statement keeps the closed file open";
    EXPECT_EQ(jltest::openFileCount(first), 0);
}

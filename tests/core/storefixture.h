#pragma once
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <ostream>

#include "core/localstore.h"
#include "platform/foundation/paths.h"
#include "platform/sqlite/statement.h"
#include "support/appfixture.h"

// Gives each test its own empty documents folder (and, when asked, its own bundle
// folder); the shared fixture puts the previous folders back afterwards.
class StoreTest : public jltest::AppTest {
protected:
    void SetUp() override {
        savedBundle_ = jl::Paths::bundle();
        AppTest::SetUp();
    }

    // A bundle folder of the test's own, holding a copy of the real reference
    // database and the given user database template (none when sql is empty).
    void useBundleWithTemplate(const char* templateSql) {
        const QString bundle = dir_.filePath(QStringLiteral("bundle"));
        QDir().mkpath(bundle);
        QFile::remove(bundle + QStringLiteral("/fh.sql"));
        QFile::remove(bundle + QStringLiteral("/staticdb.sql"));
        ASSERT_TRUE(QFile::copy(savedBundle_ + QStringLiteral("/staticdb.sql"),
                                bundle + QStringLiteral("/staticdb.sql")));
        if (templateSql) {
            auto c = jl::sql::Connection::open(bundle + QStringLiteral("/fh.sql"));
            ASSERT_TRUE(jl::sql::execScript(c.handle(), templateSql));
        }
        jl::Paths::setBundle(bundle);
    }

    // The start-up steps in their order.
    static void start(jl::LocalStore& store) {
        store.createEditableCopyOfDatabaseIfNeeded();
        store.initializeDatabase();
        store.migrationforAddingTrips();
        store.migrationforAddingNotes();
        store.migrationforAddingPushNotifications();
    }

    static QStringList schemaOf(sqlite3* db) {
        QStringList out;
        jl::sql::Statement s(db, "select type, name, sql from sqlite_master order by name");
        while (s.next())
            out << s.text(0) + QLatin1Char(' ') + s.text(1) + QLatin1Char(' ') + s.text(2);
        return out;
    }

    // What a writer killed in the middle of `sql` leaves: the database with some
    // of the transaction's changes already in it (the cache kept small, so that
    // they spill into the file) and the journal that undoes them, copied into
    // `folder` as fh.sql and fh.sql-journal while the transaction is open. The
    // database itself is left as it was.
    static void leaveAsAKilledWriter(const QString& database, const char* sql,
                                     const QString& folder) {
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString copy = folder + QStringLiteral("/fh.sql");
        const QString journal = QStringLiteral("-journal");
        QFile::remove(copy);
        QFile::remove(copy + journal);
        jl::sql::Connection writer = jl::sql::Connection::open(database);
        ASSERT_TRUE(jl::sql::execScript(writer.handle(), "PRAGMA cache_size=2; BEGIN;"));
        ASSERT_TRUE(jl::sql::execScript(writer.handle(), sql));
        ASSERT_TRUE(QFile::copy(database, copy));
        ASSERT_TRUE(QFile::copy(database + journal, copy + journal)) << "no journal to copy";
        ASSERT_TRUE(jl::sql::execScript(writer.handle(), "ROLLBACK;"));
    }

    static qint64 countRows(sqlite3* db, const char* sql) {
        jl::sql::Statement s(db, sql);
        return s.next() ? s.integer(0) : -1;
    }

    QTemporaryDir& dir_ = dir;
    QString savedBundle_;
};

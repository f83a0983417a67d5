#pragma once
#include <QDateTime>
#include <QList>
#include <QString>

#include "platform/sqlite/statement.h"

namespace jl {

// The checks of the documents folder that the start makes before it opens the
// databases, and the opening itself:
//  - A documents or caches folder that is not the user's own and private is not
//    used at all (see Paths); without its documents folder the application runs
//    read-only as below, on the templates.
//  - A folder that cannot be written: the application runs read-only. The user
//    database is held in memory (read from the folder's fh.sql when that is sound,
//    else from the template), so that the session works and nothing is written.
//  - A user database that does not open or fails `PRAGMA quick_check` once SQLite
//    has rolled back the journal a killed run left beside it is moved aside
//    (renamed with the date and time, never deleted) and a fresh one is made from
//    the template. One whose journal is still there after that is not moved: the
//    application runs read-only as below and leaves both as they are.
//  - The reference database's copy is made again from the template whenever it is
//    not byte for byte the template (missing, damaged, or of an earlier version).
// Every finding is a Problem the start reports once: on stderr and in an alert.
class DataFolder {
public:
    struct Problem {
        // NotPrivate: the documents or caches folder is another user's or open to
        // others' writing; a session folder stands in (Paths), and for the
        // documents folder the store runs read-only as for ReadOnly.
        // UserDatabaseKept: fh.sql could not be read and a journal of it is still
        // there; both are left alone and the store runs read-only.
        enum class Kind {
            ReadOnly,
            UserDatabaseMovedAside,
            UserDatabaseKept,
            DataFolderNotPrivate,
            CachesFolderNotPrivate
        };
        Kind kind;
        QString path;    // the folder, the database, or where the damaged one went
        QString detail;  // why, for the message on stderr
    };

    // Run before the user database is copied from the template.
    void check();
    bool isChecked() const { return checked_; }
    bool isWritable() const { return writable_; }
    const QList<Problem>& problems() const { return problems_; }

    // The line for stderr and the alert text (from the string table) of a problem.
    static QString describe(const Problem& p);
    static QString alertText(const Problem& p);

    // The user database: the folder's fh.sql, or an in-memory copy when the
    // folder is read-only. The first call after check() answers the connection
    // the check was made on.
    sql::Connection openUserDatabase();
    // The reference database, read-only: the folder's copy, made afresh from the
    // template when it is not the template's; the template itself when no copy can
    // be made.
    sql::Connection openReferenceDatabase() const;

    // What reading a database file and `PRAGMA quick_check` find: sound, damaged
    // (no database, a failed check, not a file), or busy (another program holds it
    // locked: nothing to judge, nothing to move).
    enum class Health { Sound, Damaged, Busy };
    static Health health(const QString& file);
    static Health health(const sql::Connection& db);
    static bool isSound(const QString& file) { return health(file) == Health::Sound; }
    // Renames a file (and its journal files) to "<name>.damaged-<yyyyMMdd-HHmmss>"
    // beside it, with a number added when that name is taken. Answers the new
    // path, or empty when the rename failed.
    static QString moveAside(const QString& file, const QDateTime& when);
    // Whether two files hold the same bytes (both must exist).
    static bool sameContent(const QString& a, const QString& b);
    // Whether a new file can be made in the folder (made when missing).
    static bool canWriteIn(const QString& dir);

private:
    bool checked_ = false;
    bool writable_ = true;
    QList<Problem> problems_;
    sql::Connection checkedUser_;
};

}  // namespace jl

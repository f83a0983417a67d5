#pragma once
#include <QString>
#include <QStringList>
#include <atomic>
#include <mutex>
#include <thread>

#include "core/datafolder.h"
#include "platform/sqlite/busyflag.h"
#include "platform/sqlite/statement.h"

namespace jl {

// The two databases in the documents folder: the user database fh.sql (read and
// written) and the reference database staticdb.sql (only read). Both ship as
// templates in the bundle. The application delegate owns one store, runs the
// start-up steps in order (createEditableCopyOfDatabaseIfNeeded, initializeDatabase,
// the three migrations) and hands the handles to the rest of the system.
//
// isDBinuse is the busy flag of the user database; see sql::BusyFlag.
class LocalStore {
public:
    static constexpr const char* kUserDatabase = "fh.sql";
    static constexpr const char* kReferenceDatabase = "staticdb.sql";

    LocalStore();
    ~LocalStore();
    LocalStore(const LocalStore&) = delete;
    LocalStore& operator=(const LocalStore&) = delete;

    // The store the running application uses; code lookups made without an explicit
    // handle read its reference database. Set by the owner; cleared when it goes.
    static LocalStore* shared();
    static void setShared(LocalStore* store);

    // First start: copies the fh.sql template into the documents folder when no
    // fh.sql is there, and turns alerts on for the new installation. The copy goes
    // to a temporary name first and is renamed into place only when complete.
    // Before that, the documents folder is checked (DataFolder): a damaged fh.sql
    // is moved aside, and a folder that cannot be written makes the store read-only.
    void createEditableCopyOfDatabaseIfNeeded();
    // Opens the user database (in memory when the folder is read-only) and creates
    // any template table that it lacks. The reference database opens at its first
    // use (staticdatabase()): its copy is then compared with the template and made
    // afresh when it is not the template's.
    void initializeDatabase();
    // How the user database's connection reads: through a memory mapping of the
    // file, so that a page comes from the system's cache without a read call and
    // a copy into SQLite's own cache of 2 MB, which a store of hundreds of trips
    // outgrows (writes still go through the journal as before).
    static void useMappedReads(sqlite3* db);

    void migrationforAddingTrips();
    void migrationforAddingNotes();
    void migrationforAddingPushNotifications();

    sqlite3* database() const { return database_.handle(); }
    // A statement on the user database kept prepared for its next uses
    // (sql::Connection::keep): finalized when the database closes or opens again.
    sql::KeptStatement keptStatement(std::string_view sql) { return database_.keep(sql); }
    // The reference database, opened (and its copy checked) at the first call
    // after initializeDatabase(); any thread may make that call.
    sqlite3* staticdatabase() const;
    // Opens the reference database as staticdatabase() does, on a worker, ahead of
    // its first use: that use, on any thread, then finds it open, or waits for the
    // worker and takes what it opened. Nothing is started when it is open already.
    void openReferenceAhead();
    // Whether the reference database is open (by a first use or by the worker of
    // openReferenceAhead()).
    bool referenceOpen() const { return !referencePending_.load(std::memory_order_acquire); }
    void close();

    bool isDBinuse() const { return busy_.isSet(); }
    void setIsDBinuse(bool inUse) { busy_.set(inUse); }
    sql::BusyFlag& busyFlag() { return busy_; }

    // Counts the openings and closings of the user database: what was read from it
    // and kept in memory (the status service's answers) is kept for one value.
    quint64 generation() const { return generation_; }

    // Tables restored from the template by the last initializeDatabase().
    const QStringList& repairedTables() const { return repaired_; }

    static QString userDatabasePath();
    static QString referenceDatabasePath();

    // What the check of the documents folder found at the first step (see DataFolder).
    const DataFolder& dataFolder() const { return folder_; }

private:
    void repairTemplateTables();
    bool hasEveryTemplateTable() const;
    void joinReferenceWorker();

    sql::Connection database_;
    mutable std::mutex referenceLock_;
    mutable std::atomic<bool> referencePending_{false};
    mutable sql::Connection staticdatabase_;
    std::thread referenceWorker_;  // of openReferenceAhead(); joined before the store changes
    sql::BusyFlag busy_;
    QStringList repaired_;
    DataFolder folder_;
    quint64 generation_ = 0;
};

// Copies src to dst through a temporary file in dst's folder that is renamed
// over dst only when the whole content is written. Answers whether dst now holds
// the copy; on failure dst is untouched and no temporary file stays behind.
bool copyFileAtomically(const QString& src, const QString& dst);

}  // namespace jl

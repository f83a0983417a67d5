#include "core/datafolder.h"

#include <sqlite3.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/localstore.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/logging.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/privatefiles.h"
#include "platform/foundation/strings.h"

namespace jl {

namespace {
const char* const kJournalSuffixes[] = {"-journal", "-wal", "-shm"};

QString userTemplate() { return Paths::inBundle(QLatin1String(LocalStore::kUserDatabase)); }
QString referenceTemplate() {
    return Paths::inBundle(QLatin1String(LocalStore::kReferenceDatabase));
}

// A copy of `source` (a file opened read-only) in memory; empty when it cannot be read.
sql::Connection inMemoryCopy(const QString& source) {
    sql::Connection mem = sql::Connection::open(QStringLiteral(":memory:"));
    sql::Connection src = sql::Connection::openReadOnly(source);
    if (!mem || !src) return {};
    sqlite3_backup* b = sqlite3_backup_init(mem.handle(), "main", src.handle(), "main");
    if (!b) return {};
    const int rc = sqlite3_backup_step(b, -1);
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE) return {};
    return mem;
}
}  // namespace

bool DataFolder::canWriteIn(const QString& dir) {
    if (!files::ensurePrivateFolder(dir) && !QDir().mkpath(dir)) return false;
    QTemporaryFile probe(dir + QStringLiteral("/.jetlore-write-test-XXXXXX"));
    return probe.open();
}

DataFolder::Health DataFolder::health(const QString& file) {
    if (!files::isRegularFile(file)) return Health::Damaged;  // a link, a FIFO, a folder
    return health(sql::Connection::openReadOnly(file));
}

DataFolder::Health DataFolder::health(const sql::Connection& db) {
    if (!db) return Health::Damaged;
    sqlite3_busy_timeout(db.handle(), 500);
    auto busy = [&db] {
        const int rc = sqlite3_errcode(db.handle()) & 0xff;
        return rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
    };
    Health result = Health::Damaged;
    // The check reads every page: through the mapping the store reads by, rather
    // than each copied into SQLite's own cache (a store of 1,000 trip flights
    // holds 2 MB: as many reads and pages of heap as it has pages, some 540).
    LocalStore::useMappedReads(db.handle());
    {
        sql::Statement s(db.handle(), "PRAGMA quick_check");
        if (!s || !s.next())
            result = busy() ? Health::Busy : Health::Damaged;
        else if (s.text(0) == QLatin1String("ok"))
            result = Health::Sound;
    }
    sqlite3_busy_timeout(db.handle(), 0);
    return result;
}

bool DataFolder::sameContent(const QString& a, const QString& b) {
    // Regular files only: a FIFO would hold the start, a link is not the copy.
    QFile fa, fb;
    const int da = files::openRegularFile(a);
    if (da < 0 || !fa.open(da, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (da >= 0) ::close(da);
        return false;
    }
    const int db = files::openRegularFile(b);
    if (db < 0 || !fb.open(db, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (db >= 0) ::close(db);
        return false;
    }
    const qint64 size = fa.size();
    if (size != fb.size()) return false;
    if (size == 0) return true;
    // Mapped, the files are compared where they lie in the page cache, with no
    // copy: the reference database is compared on every start.
    uchar* const ma = fa.map(0, size);
    uchar* const mb = ma ? fb.map(0, size) : nullptr;
    if (ma && mb) return std::memcmp(ma, mb, size_t(size)) == 0;
    if (ma) fa.unmap(ma);
    constexpr qint64 kChunk = 256 * 1024;
    std::vector<char> x(kChunk), y(kChunk);
    for (qint64 done = 0; done < size;) {
        const qint64 n = fa.read(x.data(), kChunk);
        if (n <= 0 || fb.read(y.data(), n) != n) return false;
        if (std::memcmp(x.data(), y.data(), size_t(n)) != 0) return false;
        done += n;
    }
    return fa.atEnd() && fb.atEnd();
}

QString DataFolder::moveAside(const QString& file, const QDateTime& when) {
    const QString base =
        file + QStringLiteral(".damaged-") + when.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = base;
    for (int n = 2; files::exists(target); ++n)
        target = base + QLatin1Char('-') + QString::number(n);
    if (::rename(QFile::encodeName(file).constData(), QFile::encodeName(target).constData()) != 0)
        return {};
    // A journal left beside the damaged file belongs to it, not to the fresh one.
    for (const char* suffix : kJournalSuffixes) {
        const QString journal = file + QLatin1String(suffix);
        if (files::exists(journal)) QFile::rename(journal, target + QLatin1String(suffix));
    }
    return target;
}

void DataFolder::check() {
    checked_ = true;
    writable_ = true;
    problems_.clear();
    checkedUser_.close();
    for (const Paths::Refusal& r : Paths::refusals()) {
        problems_.append({r.documents ? Problem::Kind::DataFolderNotPrivate
                                      : Problem::Kind::CachesFolderNotPrivate,
                          r.folder, r.reason});
        qCWarning(lcStore).noquote() << "folder not used:" << r.folder << "-" << r.reason;
        if (r.documents) writable_ = false;
    }
    if (!writable_) return;
    const QString dir = Paths::documents();
    const QString user = LocalStore::userDatabasePath();
    writable_ = canWriteIn(dir) && (!QFileInfo::exists(user) || QFileInfo(user).isWritable());
    if (!writable_) {
        problems_.append({Problem::Kind::ReadOnly, dir, QStringLiteral("it cannot be written")});
        qCWarning(lcStore).noquote() << "data folder cannot be written:" << dir;
        return;
    }
    if (!files::exists(user)) return;
    // Checked on the connection the store goes on with, so that its schema is read
    // once per start. The connection writes: a journal a killed run left beside
    // the file is rolled back by SQLite on the check's first read, as on any
    // writer's, and the file is judged as it is after that.
    Health h = Health::Damaged;
    if (files::isRegularFile(user)) {
        sql::Connection db =
            sql::Connection::open(user, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW);
        h = health(db);
        if (h == Health::Sound) checkedUser_ = std::move(db);
    }
    if (h != Health::Damaged) return;
    // A journal still there belongs to a file SQLite could not bring back (one it
    // could not read, say): both stay as they are, for a later start or a repair,
    // and this run keeps nothing.
    for (const char* suffix : {"-journal", "-wal"}) {
        if (!files::exists(user + QLatin1String(suffix))) continue;
        writable_ = false;
        qCWarning(lcStore).noquote()
            << "user database cannot be read, kept with its journal:" << user;
        problems_.append({Problem::Kind::UserDatabaseKept, user,
                          QStringLiteral("its journal could not be applied")});
        return;
    }
    const QString aside = moveAside(user, Clock::now());
    if (aside.isEmpty()) {
        writable_ = false;
        problems_.append({Problem::Kind::ReadOnly, dir,
                          QStringLiteral("its damaged fh.sql cannot be moved aside")});
        return;
    }
    qCWarning(lcStore).noquote() << "user database failed its check, moved to" << aside;
    problems_.append({Problem::Kind::UserDatabaseMovedAside, aside,
                      QStringLiteral("it does not open or fails its check")});
}

QString DataFolder::describe(const Problem& p) {
    switch (p.kind) {
        case Problem::Kind::ReadOnly:
            return QStringLiteral(
                       "the data folder %1 is not usable (%2); running read-only, "
                       "nothing will be saved")
                .arg(QDir::toNativeSeparators(p.path), p.detail);
        case Problem::Kind::UserDatabaseMovedAside:
            return QStringLiteral(
                       "the user database %1 could not be read (%2): it was moved to %3, and "
                       "a new, empty one was made")
                .arg(QString::fromLatin1(LocalStore::kUserDatabase), p.detail,
                     QDir::toNativeSeparators(p.path));
        case Problem::Kind::UserDatabaseKept:
            return QStringLiteral(
                       "the user database %1 could not be read (%2): it is left as it is; "
                       "running read-only, nothing will be saved")
                .arg(QDir::toNativeSeparators(p.path), p.detail);
        case Problem::Kind::DataFolderNotPrivate:
            return QStringLiteral(
                       "the data folder %1 is not used (%2); running without it, nothing will "
                       "be saved")
                .arg(QDir::toNativeSeparators(p.path), p.detail);
        case Problem::Kind::CachesFolderNotPrivate:
            return QStringLiteral(
                       "the caches folder %1 is not used (%2); this session keeps its caches "
                       "in a temporary folder")
                .arg(QDir::toNativeSeparators(p.path), p.detail);
    }
    return {};
}

QString DataFolder::alertText(const Problem& p) {
    switch (p.kind) {
        case Problem::Kind::ReadOnly:
            return StringTable::shared().format(QStringLiteral("DataFolderReadOnly"),
                                                {QDir::toNativeSeparators(p.path)});
        case Problem::Kind::UserDatabaseMovedAside:
            return StringTable::shared().format(QStringLiteral("UserDatabaseMovedAside"),
                                                {QDir::toNativeSeparators(p.path)});
        case Problem::Kind::UserDatabaseKept:
            return StringTable::shared().format(QStringLiteral("UserDatabaseKept"),
                                                {QDir::toNativeSeparators(p.path)});
        case Problem::Kind::DataFolderNotPrivate:
            return StringTable::shared().format(QStringLiteral("DataFolderNotPrivate"),
                                                {QDir::toNativeSeparators(p.path)});
        case Problem::Kind::CachesFolderNotPrivate:
            return StringTable::shared().format(QStringLiteral("CachesFolderNotPrivate"),
                                                {QDir::toNativeSeparators(p.path)});
    }
    return {};
}

sql::Connection DataFolder::openUserDatabase() {
    const QString user = LocalStore::userDatabasePath();
    if (checkedUser_ && writable_) {
        files::makePrivate(user);
        return std::move(checkedUser_);
    }
    checkedUser_.close();
    if (writable_) {
        // Never through a link; made by SQLite with the umask's mode, so given to
        // the owner alone (its journals take the database's mode).
        sql::Connection db = sql::Connection::open(
            user, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW);
        files::makePrivate(user);
        return db;
    }
    if (sql::Connection db = isSound(user) ? inMemoryCopy(user) : sql::Connection{}) return db;
    return inMemoryCopy(userTemplate());
}

sql::Connection DataFolder::openReferenceDatabase() const {
    const QString copy = LocalStore::referenceDatabasePath();
    const QString original = referenceTemplate();
    if (!QFileInfo::exists(original)) return sql::Connection::openReadOnly(copy);
    if (sameContent(copy, original)) return sql::Connection::openReadOnly(copy);
    if (writable_) {
        if (QFileInfo::exists(copy))
            qCInfo(lcStore) << "reference database is not the template's; copied again";
        if (copyFileAtomically(original, copy)) return sql::Connection::openReadOnly(copy);
        qCWarning(lcStore) << "reference database cannot be copied; reading the template";
    }
    return sql::Connection::openReadOnly(original);
}

}  // namespace jl

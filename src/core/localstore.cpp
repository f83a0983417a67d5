#include "core/localstore.h"

#include "core/userschema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <atomic>
#include <string_view>

#include "platform/foundation/paths.h"
#include "platform/foundation/privatefiles.h"
#include "platform/foundation/userdefaults.h"

namespace jl {
namespace {
std::atomic<LocalStore*> g_shared{nullptr};
}

LocalStore::LocalStore() = default;

LocalStore::~LocalStore() {
    LocalStore* self = this;
    g_shared.compare_exchange_strong(self, nullptr);
    close();
}

LocalStore* LocalStore::shared() { return g_shared.load(); }
void LocalStore::setShared(LocalStore* store) { g_shared.store(store); }

QString LocalStore::userDatabasePath() { return Paths::inDocuments(QLatin1String(kUserDatabase)); }
QString LocalStore::referenceDatabasePath() {
    return Paths::inDocuments(QLatin1String(kReferenceDatabase));
}

bool copyFileAtomically(const QString& src, const QString& dst) {
    QFile in(src);
    if (!in.open(QIODevice::ReadOnly)) return false;
    if (!files::ensurePrivateFolder(QFileInfo(dst).absolutePath())) return false;
    // A new owner-only file beside dst, renamed over it: whatever lay at dst (a
    // link too) is replaced, never written through.
    files::AtomicFile out(dst);
    if (!out.open()) return false;
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0) return false;
        if (n == 0) break;
        if (!out.write(buffer, n)) return false;
    }
    return out.commit();
}

void LocalStore::createEditableCopyOfDatabaseIfNeeded() {
    joinReferenceWorker();  // it reads what the check decides
    folder_.check();        // a damaged fh.sql is moved aside here, so a fresh one follows
    const QString target = userDatabasePath();
    if (QFileInfo::exists(target) || !folder_.isWritable()) return;
    // A failed copy is not reported: the next step opens an empty database and
    // restores the template's tables into it.
    copyFileAtomically(Paths::inBundle(QLatin1String(kUserDatabase)), target);
    // A new installation starts with alerts on, whatever the launch wrote before.
    UserDefaults::standard().setString(QStringLiteral("DefaultNotification"),
                                       QStringLiteral("YES"));
}

void LocalStore::initializeDatabase() {
    joinReferenceWorker();
    ++generation_;
    database_ = folder_.openUserDatabase();
    useMappedReads(database_.handle());
    {
        std::lock_guard lock(referenceLock_);
        staticdatabase_.close();
        referencePending_.store(true, std::memory_order_release);
    }

    repairTemplateTables();
    // Databases made before the purge had its index: without it, the purge that follows
    // every cache hit reads through all cached answers to find their LUD.
    if (database_ && sql::hasTable(database_.handle(), QStringLiteral("history")))
        sql::execScript(database_.handle(),
                        "CREATE INDEX IF NOT EXISTS history_lud ON history(LUD)");
}

void LocalStore::useMappedReads(sqlite3* db) {
    if (db) sql::execScript(db, "PRAGMA mmap_size=268435456");
}

// Creates the template tables (and their indexes) that the user database lacks:
// a database whose first copy failed starts empty, and without this it would
// stay without its history and recent lists for good. The statements come from
// the same schema the template is made of, compiled in.
void LocalStore::repairTemplateTables() {
    repaired_.clear();
    if (!database_) return;
    if (hasEveryTemplateTable()) return;

    struct Item {
        QString type, name, table, sql;
    };
    QList<Item> items;
    {
        sql::Connection schema = sql::Connection::open(QStringLiteral(":memory:"));
        if (!sql::execScript(schema.handle(), kUserDatabaseSchema)) return;
        sql::Statement s(
            schema.handle(),
            "select type,name,tbl_name,sql from sqlite_master where type in ('table','index') "
            "and sql is not null and name not like 'sqlite_%' order by type desc, rowid");
        while (s.next()) items.append({s.text(0), s.text(1), s.text(2), s.text(3)});
    }
    // The earlier-format trip table is dropped on purpose once its rows have moved
    // to the synchronised trip tables: do not bring it back then.
    const bool tripsMoved = sql::hasTable(database_.handle(), QStringLiteral("PLENKOTRIPS"));

    QStringList missing;
    for (const Item& it : items) {
        if (it.type != QLatin1String("table")) continue;
        if (tripsMoved && it.name.compare(QLatin1String("Trips"), Qt::CaseInsensitive) == 0)
            continue;
        if (!sql::hasTable(database_.handle(), it.name)) missing << it.name;
    }
    if (missing.isEmpty()) return;

    sql::Transaction tx(database_.handle());
    for (const Item& it : items) {
        if (!missing.contains(it.table)) continue;
        if (!sql::execScript(database_.handle(), it.sql.toUtf8().constData()))
            return;  // rolled back
    }
    if (tx.commit()) repaired_ = missing;
}

namespace {
// The names of the tables the compiled-in schema creates, read from its text
// ("CREATE TABLE name(" statements); empty when a statement does not read so.
QStringList templateTableNames() {
    static const QStringList names = [] {
        QStringList out;
        const std::string_view text(kUserDatabaseSchema);
        const std::string_view create("CREATE TABLE ");
        auto isNameChar = [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   c == '_';
        };
        for (size_t at = text.find(create); at != text.npos; at = text.find(create, at)) {
            at += create.size();
            size_t end = at;
            while (end < text.size() && isNameChar(text[end])) ++end;
            if (end == at || end >= text.size() ||
                (text[end] != '(' && text[end] != ' ' && text[end] != '\n'))
                return QStringList();
            out << QString::fromLatin1(text.substr(at, end - at));
        }
        return out;
    }();
    return names;
}
}  // namespace

// The cheap check made on every start: the user database already has every table
// of the template, so there is nothing to repair. A false answer only means the
// full repair below looks closer.
bool LocalStore::hasEveryTemplateTable() const {
    const QStringList names = templateTableNames();
    if (names.isEmpty()) return false;
    // One reading of the table names (table names do not depend on case).
    QSet<QString> present;
    sql::Statement s(database_.handle(),
                     "select lower(name) from sqlite_master where type='table'");
    while (s.next()) present.insert(s.text(0));
    if (!s.ok()) return false;
    for (const QString& name : names) {
        if (present.contains(name.toLower())) continue;
        // The earlier-format trip table is gone on purpose once its rows have moved.
        if (name.compare(QLatin1String("Trips"), Qt::CaseInsensitive) == 0 &&
            present.contains(QStringLiteral("plenkotrips")))
            continue;
        return false;
    }
    return true;
}

sqlite3* LocalStore::staticdatabase() const {
    if (referencePending_.load(std::memory_order_acquire)) {
        std::lock_guard lock(referenceLock_);
        if (referencePending_.load(std::memory_order_relaxed)) {
            staticdatabase_ = folder_.openReferenceDatabase();
            referencePending_.store(false, std::memory_order_release);
        }
    }
    return staticdatabase_.handle();
}

void LocalStore::openReferenceAhead() {
    if (referenceOpen()) return;
    joinReferenceWorker();
    // The comparison with the template reads both files whole (5 MB each), a
    // frame's time and more on the window's thread.
    referenceWorker_ = std::thread([this] { staticdatabase(); });
}

void LocalStore::joinReferenceWorker() {
    if (referenceWorker_.joinable()) referenceWorker_.join();
}

void LocalStore::close() {
    joinReferenceWorker();
    ++generation_;
    database_.close();
    std::lock_guard lock(referenceLock_);
    referencePending_.store(false, std::memory_order_release);
    staticdatabase_.close();
}

// Each migration probes for its tables and columns and creates what is missing,
// all of it in one transaction: a start killed half-way leaves the database as it
// was, and a database left half-done by an earlier build is finished by the next
// start. A probe that prepares is never stepped.

namespace {
bool prepares(sqlite3* db, const char* probe) { return sql::Statement(db, probe).ok(); }
}  // namespace

void LocalStore::migrationforAddingTrips() {
    sql::BusyGuard guard(busy_);
    sqlite3* db = database();
    const bool trips = prepares(db, "select * from tripit limit 1");
    const bool objects = prepares(db, "select * from tripitobjects limit 1");
    if (!db || (trips && objects)) return;
    sql::Transaction tx(db);
    if (!trips &&
        !sql::execScript(db,
                         "CREATE TABLE Tripit(tripid integer primary key, tripitid integer unique, "
                         "tripname text,tripitdata blob,startdate double, lastupdated double,"
                         "issyncing integer);"))
        return;  // rolled back
    if (!objects && !sql::execScript(
                        db,
                        "CREATE TABLE tripitobjects(objid integer primary key, tripitobjid integer "
                        "unique, tripitid integer,objectdata blob,issyncing integer);"))
        return;
    tx.commit();
}

void LocalStore::migrationforAddingNotes() {
    sql::BusyGuard guard(busy_);
    sqlite3* db = database();
    if (!db || prepares(db, "select * from flightNotes limit 1")) return;
    sql::execScript(db,
                    "CREATE TABLE flightNotes(noteid integer primary key,tripid integer,objectid "
                    "integer,notes text);");
}

void LocalStore::migrationforAddingPushNotifications() {
    sql::BusyGuard guard(busy_);
    sqlite3* db = database();
    const bool alerts = prepares(db, "select * from flightNotifications limit 1");
    const bool qzobj = prepares(db, "select qzobj from tripitobjects limit 1");
    if (!db || (alerts && qzobj)) return;
    sql::Transaction tx(db);
    if (!alerts &&
        !sql::execScript(db,
                         "CREATE TABLE flightNotifications(alertid integer primary key,trackingid "
                         "text unique,createddate double,status int);"))
        return;  // rolled back
    // Without tripitobjects (its migration failed) the column waits for the next start.
    if (!qzobj && prepares(db, "select * from tripitobjects limit 1") &&
        !sql::execScript(db, "alter table tripitobjects add column qzobj blob;"))
        return;
    tx.commit();
}

}  // namespace jl

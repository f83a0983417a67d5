#include "core/localstore.h"

#include "core/userschema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <atomic>

#include "platform/foundation/paths.h"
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
QString LocalStore::referenceDatabasePath() { return Paths::inDocuments(QLatin1String(kReferenceDatabase)); }

bool copyFileAtomically(const QString& src, const QString& dst) {
    QFile in(src);
    if (!in.open(QIODevice::ReadOnly)) return false;
    QDir().mkpath(QFileInfo(dst).absolutePath());
    QSaveFile out(dst);  // writes beside dst and renames on commit
    if (!out.open(QIODevice::WriteOnly)) return false;
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0) {
            out.cancelWriting();
            break;
        }
        if (n == 0) break;
        if (out.write(buffer, n) != n) {
            out.cancelWriting();
            break;
        }
    }
    return out.commit();
}

void LocalStore::createEditableCopyOfDatabaseIfNeeded() {
    folder_.check();  // a damaged fh.sql is moved aside here, so a fresh one follows
    const QString target = userDatabasePath();
    if (QFileInfo::exists(target) || !folder_.isWritable()) return;
    // A failed copy is not reported: the next step opens an empty database and
    // restores the template's tables into it.
    copyFileAtomically(Paths::inBundle(QLatin1String(kUserDatabase)), target);
    // A new installation starts with alerts on, whatever the launch wrote before.
    UserDefaults::standard().setString(QStringLiteral("DefaultNotification"), QStringLiteral("YES"));
}

void LocalStore::initializeDatabase() {
    answerMemo_.clear();
    database_ = folder_.openUserDatabase();
    staticdatabase_ = folder_.openReferenceDatabase();

    repairTemplateTables();
    // Databases made before the purge had its index: without it, the purge that follows
    // every cache hit reads through all cached answers to find their LUD.
    if (database_ && sql::hasTable(database_.handle(), QStringLiteral("history")))
        sql::execScript(database_.handle(), "CREATE INDEX IF NOT EXISTS history_lud ON history(LUD)");
}

// Creates the template tables (and their indexes) that the user database lacks:
// a database whose first copy failed starts empty, and without this it would
// stay without its history and recent lists for good. The statements come from
// the same schema the template is made of, compiled in.
void LocalStore::repairTemplateTables() {
    repaired_.clear();
    if (!database_) return;

    struct Item {
        QString type, name, table, sql;
    };
    QList<Item> items;
    {
        sql::Connection schema = sql::Connection::open(QStringLiteral(":memory:"));
        if (!sql::execScript(schema.handle(), kUserDatabaseSchema)) return;
        sql::Statement s(schema.handle(),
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
        if (tripsMoved && it.name.compare(QLatin1String("Trips"), Qt::CaseInsensitive) == 0) continue;
        if (!sql::hasTable(database_.handle(), it.name)) missing << it.name;
    }
    if (missing.isEmpty()) return;

    sql::Transaction tx(database_.handle());
    for (const Item& it : items) {
        if (!missing.contains(it.table)) continue;
        if (!sql::execScript(database_.handle(), it.sql.toUtf8().constData())) return;  // rolled back
    }
    if (tx.commit()) repaired_ = missing;
}

void LocalStore::close() {
    answerMemo_.clear();
    database_.close();
    staticdatabase_.close();
}

// Each migration probes for its table or column; only when the probe does not
// prepare does it create what is missing. A probe that prepares is never stepped.

void LocalStore::migrationforAddingTrips() {
    sql::BusyGuard guard(busy_);
    sql::Statement probe(database(), "select * from tripit limit 1");
    if (probe) return;
    // One prepare compiles only the first statement of a text: this creates Tripit.
    sql::Statement(database(),
                   "CREATE TABLE Tripit(tripid integer primary key, tripitid integer unique, tripname "
                   "text,tripitdata blob,startdate double, lastupdated double,issyncing integer);CREATE TABLE "
                   "tripitobjects(objid integer primary key, tripitobjid integer unique, tripitid "
                   "integer,objectdata blob,issyncing integer);")
        .step();
    sql::Statement(database(),
                   "CREATE TABLE tripitobjects(objid integer primary key, tripitobjid integer unique, tripitid "
                   "integer,objectdata blob,issyncing integer);")
        .step();
}

void LocalStore::migrationforAddingNotes() {
    sql::BusyGuard guard(busy_);
    sql::Statement probe(database(), "select * from flightNotes limit 1");
    if (probe) return;
    sql::Statement(database(), "CREATE TABLE flightNotes(noteid integer primary key,tripid integer,objectid "
                               "integer,notes text);")
        .step();
}

void LocalStore::migrationforAddingPushNotifications() {
    sql::BusyGuard guard(busy_);
    {
        sql::Statement probe(database(), "select * from flightNotifications limit 1");
        if (!probe)
            sql::Statement(database(), "CREATE TABLE flightNotifications(alertid integer primary key,trackingid "
                                       "text unique,createddate double,status int);")
                .step();
    }
    sql::Statement probe(database(), "select qzobj from tripitobjects limit 1");
    if (!probe) sql::Statement(database(), "alter table tripitobjects add column qzobj blob;").step();
}

}  // namespace jl

// jetlore-refdata: builds the database files the application ships.
//
//   jetlore-refdata template SCHEMA OUT
//       a fresh SQLite file holding the tables of SCHEMA (the fh.sql template)
//   jetlore-refdata staticdb SCHEMA INDEXES DATA_DIR OUT
//       the reference database: airports and airlines from DATA_DIR
//       (airports.json, airlines.json, countries.json, country-aliases.json)
//
// The output is written under a temporary name and renamed into place, so an
// interrupted build never leaves a half-made file behind.
#include <sqlite3.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <cstdio>

#include "core/searchgrams.h"

namespace {

// Builds a SQLite file from a schema, either with the schema alone or filled with airports,
// airlines and search grams from JSON data. main picks the job, and makeTemplate or makeStaticDb
// reads its input files before any database is created. Each then gives buildAtomically a fill
// callback, which runs against a temporary database that is moved into place when the callback
// succeeds. The helpers below report trouble by returning false with a text in the error argument;
// this function turns such a text into a line on standard error and exit code 1.
int fail(const QString& message) {
    std::fprintf(stderr, "jetlore-refdata: %s\n", qPrintable(message));
    return 1;
}

bool readFile(const QString& path, QByteArray* out, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    *out = f.readAll();
    return true;
}

bool readJson(const QString& path, QJsonObject* out, QString* error) {
    QByteArray bytes;
    if (!readFile(path, &bytes, error)) return false;
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &pe);
    // A file that parses but holds an array at its top level is refused too, as the callers look
    // values up by key.
    if (pe.error != QJsonParseError::NoError || !doc.isObject()) {
        *error = QStringLiteral("%1: %2").arg(path, pe.errorString());
        return false;
    }
    *out = doc.object();
    return true;
}

// Rows of a {"fields": [...], "rows": [[...], ...]} file, checked against the
// expected field names.
bool readTable(const QString& path, const QStringList& fields, QJsonArray* rows, QString* error) {
    QJsonObject o;
    if (!readJson(path, &o, error)) return false;
    QStringList have;
    for (const auto& f : o.value(QLatin1String("fields")).toArray()) have << f.toString();
    // Order counts as well as names, because the rows are read by position: cell(r, 3) is an
    // airport's country only while "country" is the fourth field. A file without "fields" gives an
    // empty list and is refused here.
    if (have != fields) {
        *error = QStringLiteral("%1: fields %2, expected %3")
                     .arg(path, have.join(','), fields.join(','));
        return false;
    }
    *rows = o.value(QLatin1String("rows")).toArray();
    return true;
}

// Owns one SQLite connection and closes it on destruction, so it is passed by reference. get() is
// null when opening failed, and buildAtomically checks that before it runs any SQL.
class Db {
public:
    explicit Db(const QString& path) {
        if (sqlite3_open_v2(path.toUtf8().constData(), &db_,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            // SQLite can hand back a handle even when opening fails, and that handle still has to
            // be closed. Setting it to null marks the failure and makes the destructor's close a
            // harmless no-op.
            sqlite3_close(db_);
            db_ = nullptr;
        }
    }
    ~Db() { sqlite3_close(db_); }
    sqlite3* get() const { return db_; }
    bool exec(const QByteArray& sql, QString* error) {
        char* msg = nullptr;
        // sqlite3_exec runs all statements in the text, one after the other, and stops at the
        // first that fails. That is why a whole schema file can go through a single call.
        if (sqlite3_exec(db_, sql.constData(), nullptr, nullptr, &msg) != SQLITE_OK) {
            *error = QString::fromUtf8(msg ? msg : "error");
            // The message belongs to SQLite's allocator; it has been copied into the QString by
            // now.
            sqlite3_free(msg);
            return false;
        }
        return true;
    }

private:
    sqlite3* db_ = nullptr;
};

// One prepared statement used for many rows: bind the values, call run(), and start on the next
// row. Parameters are numbered from 1. An object must go out of scope before its Db does, because
// sqlite3_close refuses to close a connection that still has statements; the callers use inner
// blocks for this.
class Insert {
public:
    // A failed prepare leaves stmt_ null, so callers test ok() before binding anything.
    Insert(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    Insert(sqlite3* db, const QByteArray& sql) : Insert(db, sql.constData()) {}
    ~Insert() { sqlite3_finalize(stmt_); }
    bool ok() const { return stmt_ != nullptr; }
    // Empty texts are stored as NULL: the field is not in the data.
    void text(int i, const QString& v) {
        if (v.isEmpty()) {
            sqlite3_bind_null(stmt_, i);
        } else {
            const QByteArray u = v.toUtf8();
            // SQLITE_TRANSIENT makes SQLite take its own copy. The bytes in u are gone when this
            // block ends, well before run() reads them.
            sqlite3_bind_text(stmt_, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        }
    }
    void integer(int i, qint64 v) { sqlite3_bind_int64(stmt_, i, v); }
    bool run() {
        const int rc = sqlite3_step(stmt_);
        // The step's result is kept first, then the statement is made ready for the next row.
        // Clearing the bindings turns a parameter left unbound next time into NULL instead of the
        // previous row's value.
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        return rc == SQLITE_DONE;
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// Reads one field as text. Numbers get 17 significant digits, enough to restore the same double,
// so 51.5 gives "51.5" and 0.1 gives "0.10000000000000001". A null, a boolean or an index past the
// end gives an empty text, which Insert::text stores as NULL.
QString cell(const QJsonArray& row, int i) {
    const QJsonValue v = row.at(i);
    if (v.isString()) return v.toString().trimmed();
    if (v.isDouble()) return QString::number(v.toDouble(), 'g', 17);
    return {};
}

// The search grams of one table (see core/searchgrams.h): `select` reads rowid,
// code and the name columns. The table's rows must be in code order.
bool addSearchGrams(Db& db, const QString& table, const char* codeColumn, const char* select,
                    int names, QString* err) {
    {
        sqlite3_stmt* st = nullptr;
        // Pairs each row with the one at the next rowid and counts the pairs whose code goes down.
        // Codes A, A, B count 0 and pass, since equal codes are allowed; B, A counts 1 and stops
        // the build.
        const QByteArray check = QStringLiteral(
                                     "select count(*) from %1 a join %1 b on b.rowid = a.rowid + 1 "
                                     "where b.%2 < a.%2")
                                     .arg(table, QLatin1String(codeColumn))
                                     .toUtf8();
        sqlite3_prepare_v2(db.get(), check.constData(), -1, &st, nullptr);
        const bool inOrder = st && sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int(st, 0) == 0;
        sqlite3_finalize(st);
        if (!inOrder)
            return *err = QStringLiteral("%1: rows are not in code order").arg(table), false;
    }
    // WITHOUT ROWID keeps the rows in the primary key itself, so the rowids of one gram lie
    // together in ascending order. The key also refuses the same gram twice for one row, so
    // gramsOfRow has to return distinct grams or the insert fails.
    const QByteArray create =
        QStringLiteral(
            "CREATE TABLE %1_grams(gram text not null, rid integer not null, "
            "primary key(gram, rid)) WITHOUT ROWID;"
            "CREATE TABLE %1_gramcounts(gram text primary key, n integer not null) WITHOUT ROWID;")
            .arg(table)
            .toUtf8();
    if (!db.exec(create, err) || !db.exec("BEGIN", err)) return false;
    // Rows per gram, counted while the pairs are inserted: a gram found in three rows ends up as
    // 3, matching its number of rows in the _grams table.
    QHash<QString, int> counts;
    {
        const QByteArray insert =
            QStringLiteral("insert into %1_grams(gram, rid) values(?, ?)").arg(table).toUtf8();
        sqlite3_stmt* rows = nullptr;
        sqlite3_stmt* ins = nullptr;
        sqlite3_prepare_v2(db.get(), select, -1, &rows, nullptr);
        sqlite3_prepare_v2(db.get(), insert.constData(), -1, &ins, nullptr);
        bool ok = rows && ins;
        auto text = [&](int i) {
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(rows, i)),
                                     sqlite3_column_bytes(rows, i));
        };
        while (ok && sqlite3_step(rows) == SQLITE_ROW) {
            const qint64 rid = sqlite3_column_int64(rows, 0);
            QStringList nameTexts;
            // The name columns start at index 2, after rowid and code. With names set to 2, as for
            // airports, columns 2 and 3 are read.
            for (int i = 0; i < names; ++i)
                if (sqlite3_column_type(rows, 2 + i) != SQLITE_NULL) nameTexts << text(2 + i);
            for (const QString& g : jl::searchgrams::gramsOfRow(text(1), nameTexts)) {
                const QByteArray u = g.toUtf8();
                sqlite3_bind_text(ins, 1, u.constData(), int(u.size()), SQLITE_TRANSIENT);
                sqlite3_bind_int64(ins, 2, rid);
                // The step stands on the left so that it runs regardless of ok, while an earlier
                // failure stays recorded. The outer loop then ends after the current row.
                ok = sqlite3_step(ins) == SQLITE_DONE && ok;
                sqlite3_reset(ins);
                ++counts[g];
            }
        }
        // Both statements are finalized before the result is looked at, so the error return leaves
        // none open on the connection.
        sqlite3_finalize(rows);
        sqlite3_finalize(ins);
        if (!ok) return *err = QStringLiteral("%1: search grams not stored").arg(table), false;
    }
    {
        Insert ins(
            db.get(),
            QStringLiteral("insert into %1_gramcounts(gram, n) values(?, ?)").arg(table).toUtf8());
        if (!ins.ok()) return *err = QStringLiteral("gram count insert does not prepare"), false;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            ins.text(1, it.key());
            ins.integer(2, it.value());
            if (!ins.run())
                return *err = QStringLiteral("%1: gram counts not stored").arg(table), false;
        }
    }
    return db.exec("COMMIT", err);
}

// Builds into OUT.tmp, then renames over OUT.
template <typename Fill>
int buildAtomically(const QString& out, Fill fill) {
    // The temporary file lies in the same directory as the output, so the final rename need not
    // cross file systems.
    const QString tmp = out + QStringLiteral(".tmp");
    // A file left by an interrupted run would already hold tables, and the schema would then be
    // applied on top of them.
    QFile::remove(tmp);
    QString error;
    {
        // The block closes the database before the file is renamed.
        Db db(tmp);
        if (!db.get()) return fail(QStringLiteral("cannot create %1").arg(tmp));
        // Without a journal SQLite cannot roll back, which is acceptable here because a failed
        // build discards the whole temporary file.
        if (!db.exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;", &error) ||
            !fill(db, &error)) {
            QFile::remove(tmp);
            return fail(error);
        }
    }
    // QFile::rename does not overwrite an existing file, so the old output has to go first.
    QFile::remove(out);
    if (!QFile::rename(tmp, out)) {
        QFile::remove(tmp);
        return fail(QStringLiteral("cannot rename %1 to %2").arg(tmp, out));
    }
    return 0;
}

int makeTemplate(const QString& schemaPath, const QString& out) {
    QByteArray schema;
    QString error;
    if (!readFile(schemaPath, &schema, &error)) return fail(error);
    return buildAtomically(out, [&](Db& db, QString* err) { return db.exec(schema, err); });
}

int makeStaticDb(const QString& schemaPath, const QString& indexPath, const QString& dataDir,
                 const QString& out) {
    QString error;
    QByteArray schema, indexes;
    if (!readFile(schemaPath, &schema, &error) || !readFile(indexPath, &indexes, &error))
        return fail(error);
    const QDir dir(dataDir);

    QJsonArray airports, airlines, countries;
    QJsonObject aliasFile;
    if (!readTable(dir.filePath("airports.json"),
                   {"iata", "name", "city", "country", "icao", "latitude", "longitude", "tz"},
                   &airports, &error) ||
        !readTable(dir.filePath("airlines.json"), {"iata", "name", "active"}, &airlines, &error) ||
        !readTable(dir.filePath("countries.json"), {"code", "name"}, &countries, &error) ||
        !readJson(dir.filePath("country-aliases.json"), &aliasFile, &error))
        return fail(error);

    // Country name -> ISO code: the ISO list's own names, then the names the
    // airport data spells differently.
    QHash<QString, QString> countryCode;
    for (const auto& v : countries) {
        const QJsonArray r = v.toArray();
        // The file's rows are code then name, and the map turns them round. insert() replaces an
        // existing key, so an alias spelled like a listed name wins over it.
        countryCode.insert(cell(r, 1), cell(r, 0));
    }
    const QJsonObject aliases = aliasFile.value(QLatin1String("aliases")).toObject();
    for (auto it = aliases.begin(); it != aliases.end(); ++it)
        countryCode.insert(it.key(), it.value().toString());

    return buildAtomically(out, [&](Db& db, QString* err) {
        // One transaction spans both tables' inserts, instead of one for each row.
        if (!db.exec(schema, err) || !db.exec("BEGIN", err)) return false;
        int unmapped = 0;
        {
            Insert ins(db.get(),
                       "insert into "
                       "allairportsdata(airportcode,airportname,city,country,countrycode,latitude,"
                       "longitude,FAACode,ICAOCode,postalCode,StateCode,timezone) "
                       "values(?,?,?,?,?,?,?,?,?,NULL,NULL,?)");
            if (!ins.ok()) return *err = QStringLiteral("airport insert does not prepare"), false;
            for (const auto& v : airports) {
                const QJsonArray r = v.toArray();
                const QString code = cell(r, 0), country = cell(r, 3);
                const QString iso = countryCode.value(country);
                // Such an airport is still stored, with a NULL country code. One with no country
                // at all is not counted.
                if (iso.isEmpty() && !country.isEmpty()) ++unmapped;
                // Parameter numbers count only the question marks. The two columns given as NULL
                // take no number, which makes timezone parameter 10 although it is the twelfth
                // column.
                ins.text(1, code);
                ins.text(2, cell(r, 1));
                ins.text(3, cell(r, 2));
                ins.text(4, country);
                ins.text(5, iso);
                ins.text(6, cell(r, 5));
                ins.text(7, cell(r, 6));
                ins.text(8, iso == QLatin1String("US") ? code : QString());
                ins.text(9, cell(r, 4));
                ins.text(10, cell(r, 7));
                // An empty code is refused before the insert runs, as Insert::text would have
                // bound it as NULL.
                if (code.isEmpty() || !ins.run())
                    return *err = QStringLiteral("airport %1 not stored").arg(code), false;
            }
        }
        {
            Insert ins(db.get(), "insert into airlinecodes(code,\"desc\") values(?,?)");
            if (!ins.ok()) return *err = QStringLiteral("airline insert does not prepare"), false;
            // The data file lists airlines by code, active ones first within a code;
            // the rows keep that order.
            for (const auto& v : airlines) {
                const QJsonArray r = v.toArray();
                ins.text(1, cell(r, 0));
                ins.text(2, cell(r, 1));
                if (cell(r, 0).isEmpty() || !ins.run())
                    return *err = QStringLiteral("airline %1 not stored").arg(cell(r, 0)), false;
            }
        }
        // The indexes are made after the rows are in, so each is built once over the full table
        // rather than updated at every insert.
        if (!db.exec("COMMIT", err) || !db.exec(indexes, err)) return false;
        // What the pickers' searches read (see core/searchgrams.h).
        if (!addSearchGrams(db, QStringLiteral("allairportsdata"), "airportcode",
                            "select rowid, airportcode, airportname, city from allairportsdata", 2,
                            err) ||
            !addSearchGrams(db, QStringLiteral("airlinecodes"), "code",
                            "select rowid, code, \"desc\" from airlinecodes", 1, err))
            return false;
        // VACUUM cannot run inside a transaction, so it has to come after the COMMIT that ends
        // addSearchGrams. ANALYZE comes late as well, to gather its statistics from the finished
        // tables and indexes.
        if (!db.exec("ANALYZE", err) || !db.exec("VACUUM", err)) return false;
        if (unmapped)
            std::fprintf(stderr, "jetlore-refdata: %d airports without a country code\n", unmapped);
        return true;
    });
}

}  // namespace

int main(int argc, char** argv) {
    // argc includes the program name, hence 4 for two operands and 6 for four. Any other count
    // falls through to the usage text and exit code 2.
    const QString cmd = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (cmd == QLatin1String("template") && argc == 4)
        return makeTemplate(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (cmd == QLatin1String("staticdb") && argc == 6)
        return makeStaticDb(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                            QString::fromLocal8Bit(argv[4]), QString::fromLocal8Bit(argv[5]));
    std::fprintf(stderr,
                 "usage: jetlore-refdata template SCHEMA OUT\n"
                 "       jetlore-refdata staticdb SCHEMA INDEXES DATA_DIR OUT\n");
    return 2;
}

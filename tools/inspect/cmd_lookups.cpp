// jetlore-inspect airport CODE | airports TEXT | airline CODE | airlines TEXT
//
// What the code lookups answer, read from the reference database (the bundle's
// staticdb.sql unless --db names another). Codes are read in any case. A search
// uses the patterns of the pickers: TEXT anywhere in the name or city, or at the
// start of the code; the answer is the count and the first page of rows, with a
// "page" note when there are more.
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

#include "commands.h"
#include "core/codelookups.h"
#include "core/datafolder.h"
#include "platform/foundation/paths.h"
#include "platform/sqlite/statement.h"

namespace inspect {
namespace {

void print(const QJsonObject& o) {
    const QByteArray bytes = QJsonDocument(o).toJson(QJsonDocument::Indented);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

int fail(const QString& message) {
    std::fprintf(stderr, "jetlore-inspect: %s\n", qPrintable(message));
    return 1;
}

// Splits off "--db FILE"; answers the one positional argument.
bool parse(QStringList args, QString* value, QString* db) {
    *db = jl::Paths::inBundle(QStringLiteral("staticdb.sql"));
    const int i = args.indexOf(QStringLiteral("--db"));
    if (i >= 0) {
        if (i + 1 >= args.size()) return false;
        *db = args.at(i + 1);
        args.remove(i, 2);
    }
    if (args.size() != 1) return false;
    *value = args.first();
    return true;
}

// Opens a reference database; a file that is no database, or one without the
// code tables, is an error (SQLite itself would open it and find nothing).
bool openReference(const QString& path, jl::sql::Connection* c, QString* error) {
    if (!QFileInfo(path).isFile()) {
        *error = QStringLiteral("cannot open %1: no such file").arg(path);
        return false;
    }
    *c = jl::sql::Connection::openReadOnly(path);
    if (!c->isOpen() || !jl::DataFolder::isSound(path)) {
        *error = QStringLiteral("cannot open %1: not a readable database").arg(path);
        return false;
    }
    for (const char* table : {"allairportsdata", "airlinecodes"}) {
        if (!jl::sql::hasTable(c->handle(), QLatin1String(table))) {
            *error = QStringLiteral("cannot use %1: it has no %2 table (not a reference database)")
                         .arg(path, QLatin1String(table));
            return false;
        }
    }
    return true;
}

QJsonObject airportJson(const jl::AirportCodes& a) {
    return QJsonObject{
        {"code", a.code()},           {"desc", a.desc()},         {"city", a.city()},
        {"country", a.country()},     {"latitude", a.latitude()}, {"longitude", a.longitude()},
        {"faaCode", a.faaCode()},     {"icaoCode", a.icaoCode()}, {"postalCode", a.postalCode()},
        {"StateCode", a.StateCode()}, {"timeZone", a.timeZone()}};
}

QJsonObject entryJson(const jl::AirportCodes::Entry& e) {
    return QJsonObject{{"rowid", QString::number(e.rowid)},
                       {"airportcode", e.airportcode},
                       {"airportname", e.airportname},
                       {"city", e.city},
                       {"country", e.country},
                       {"latitude", e.latitude},
                       {"longitude", e.longitude},
                       {"faaCode", e.faaCode},
                       {"icaoCode", e.icaoCode},
                       {"postalCode", e.postalCode},
                       {"StateCode", e.StateCode},
                       {"timeZone", e.timeZone}};
}

QJsonObject entryJson(const jl::FlightCodes::Entry& e) {
    return QJsonObject{{"rowid", QString::number(e.rowid)}, {"code", e.code}, {"desc", e.desc}};
}

// The pickers' patterns for a typed text: "" lists every row.
void searchPatterns(const QString& text, QString* name, QString* code) {
    if (text.isEmpty()) {
        *name = *code = QStringLiteral("");
    } else {
        *name = QLatin1Char('%') + text + QLatin1Char('%');
        *code = text + QLatin1Char('%');
    }
}

// Count, then the rows of the first page, as a picker asks for them.
template <class Codes>
QJsonObject searchJson(Codes& codes, const QString& text) {
    QString name, code;
    searchPatterns(text, &name, &code);
    codes.setSearchStr(name);
    codes.setSearchStrCode(code);
    const int count = codes.getCount();
    if (count > 0) codes.getCurrentCell(0);
    QJsonArray rows;
    for (const auto& e : codes.currentList()) rows.append(entryJson(e));
    QJsonObject o{{"search", text},
                  {"searchStr", name},
                  {"searchStrCode", code},
                  {"count", count},
                  {"rows", rows}};
    // A longer answer is shown a page at a time, as the pickers read it.
    if (rows.size() < count)
        o.insert("page", QStringLiteral("the first %1 of %2 rows").arg(rows.size()).arg(count));
    return o;
}

}  // namespace

int cmdAirport(const QStringList& args) {
    QString code, db;
    if (!parse(args, &code, &db))
        return fail(QStringLiteral("usage: airport CODE [--db STATICDB]"));
    jl::sql::Connection c;
    if (QString error; !openReference(db, &c, &error)) return fail(error);
    jl::AirportCodes a(c.handle());
    const bool found = a.getAirportDetails(code.trimmed().toUpper());
    QJsonObject o{{"query", code}, {"found", found}};
    if (found) o.insert("airport", airportJson(a));
    print(o);
    return 0;
}

int cmdAirports(const QStringList& args) {
    QString text, db;
    if (!parse(args, &text, &db))
        return fail(QStringLiteral("usage: airports TEXT [--db STATICDB]"));
    jl::sql::Connection c;
    if (QString error; !openReference(db, &c, &error)) return fail(error);
    jl::AirportCodes a(c.handle());
    print(searchJson(a, text));
    return 0;
}

int cmdAirline(const QStringList& args) {
    QString code, db;
    if (!parse(args, &code, &db))
        return fail(QStringLiteral("usage: airline CODE [--db STATICDB]"));
    jl::sql::Connection c;
    if (QString error; !openReference(db, &c, &error)) return fail(error);
    // The airline table has no lookup by code of its own: search for the code
    // and keep the rows that carry exactly it (several airlines may share one).
    jl::FlightCodes f(c.handle());
    f.setSearchStrCode(code.trimmed());
    f.setSearchStr(code.trimmed());
    const int count = f.getCount();
    if (count > 0) f.getCurrentCell(0);
    QJsonArray airlines;
    for (const auto& e : f.currentList())
        if (e.code.compare(code.trimmed(), Qt::CaseInsensitive) == 0)
            airlines.append(QJsonObject{{"code", e.code}, {"desc", e.desc}});
    print(QJsonObject{{"query", code}, {"found", !airlines.isEmpty()}, {"airlines", airlines}});
    return 0;
}

int cmdAirlines(const QStringList& args) {
    QString text, db;
    if (!parse(args, &text, &db))
        return fail(QStringLiteral("usage: airlines TEXT [--db STATICDB]"));
    jl::sql::Connection c;
    if (QString error; !openReference(db, &c, &error)) return fail(error);
    jl::FlightCodes f(c.handle());
    print(searchJson(f, text));
    return 0;
}

}  // namespace inspect

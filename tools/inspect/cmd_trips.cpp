// jetlore-inspect trips DATA_DIR [--raw]
//
// The trip list of a data folder as the application builds it at start (local
// and TripIt trips, in list order), or with --raw the stored rows of the trip
// tables with their archives decoded. The folder's fh.sql is read as the
// application finds it at its start, and left as it is: when a killed run left a
// journal beside it to be rolled back (which a reader may not do), a copy of the
// two is rolled back in a temporary folder and the copy is read. The reference
// database is the folder's staticdb.sql, else the bundle's.
// Dates are "yyyy-MM-dd HH:mm:ss" readings of the airports' clocks; absent
// values are null.
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cstdio>

#include "commands.h"
#include "core/appstate.h"
#include "core/flightobject.h"
#include "core/servicevalues.h"
#include "core/tripitrecords.h"
#include "core/tripstore.h"
#include "platform/foundation/paths.h"
#include "platform/sqlite/statement.h"

namespace inspect {
namespace {

int fail(const QString& message) {
    std::fprintf(stderr, "jetlore-inspect: %s\n", qPrintable(message));
    return 1;
}

QJsonValue text(const QString& s) { return s.isNull() ? QJsonValue() : QJsonValue(s); }
QJsonValue date(const QDateTime& d) {
    return d.isValid() ? QJsonValue(jl::service::formatServiceTime(d)) : QJsonValue();
}

QJsonObject flightJson(const jl::TripFlight& f) {
    return QJsonObject{{"rowId", f.rowId},
                       {"AirlineCode", text(f.AirlineCode)},
                       {"FlightNumber", text(f.FlightNumber)},
                       {"AirportCode", text(f.AirportCode)},
                       {"DAirportCode", text(f.DAirportCode)},
                       {"DepartureDate", date(f.DepartureDate)},
                       {"ArrivalDate", date(f.ArrivalDate)},
                       {"Status", f.Status},
                       {"trackingId", text(f.trackingId)},
                       {"segmentIndex", f.segmentIndex},
                       {"isTimeStamp", bool(f.isTimeStamp)}};
}

QJsonObject tripJson(const jl::TripObject& t) {
    QJsonArray flights;
    for (const auto& f : t.tripFlights) flights.append(flightJson(*f));
    return QJsonObject{{"tripid", t.tripid},     {"name", text(t.tripName)},
                       {"status", t.Status},     {"startdate", date(t.startdate)},
                       {"isTripIt", t.isTripit}, {"flights", flights}};
}

// A blob column decoded with the classes its table may hold; an unreadable one
// as its error.
QJsonValue blobJson(const jl::sql::Statement& s, int column, const jl::ArchiveClassSet& classes) {
    if (s.isNull(column)) return QJsonValue();
    const jl::UnarchiveResult r = jl::KeyedUnarchiver::unarchive(s.blob(column), classes);
    if (!r.ok()) return QJsonObject{{"error", r.error}};
    return jl::KeyedArchiver::jsonDescription(r.root);
}

QJsonValue columnJson(const jl::sql::Statement& s, int column) {
    switch (sqlite3_column_type(s.handle(), column)) {
        case SQLITE_NULL:
            return QJsonValue();
        case SQLITE_INTEGER:
            return QJsonValue(s.integer(column));
        case SQLITE_FLOAT:
            return QJsonValue(s.real(column));
        default:
            return QJsonValue(s.text(column));
    }
}

// Every row of a table; blob columns by name decoded with their classes.
QJsonValue rowsJson(sqlite3* db, const char* table,
                    const QHash<QString, jl::ArchiveClassSet>& blobs) {
    jl::sql::Statement s(
        db, QStringLiteral("select * from %1").arg(QLatin1String(table)).toStdString());
    if (!s) return QJsonValue();  // no such table
    QJsonArray rows;
    while (s.next()) {
        QJsonObject row;
        for (int c = 0; c < s.columnCount(); ++c) {
            const QString name = QString::fromUtf8(sqlite3_column_name(s.handle(), c));
            auto it = blobs.constFind(name);
            row.insert(name, it != blobs.constEnd() ? blobJson(s, c, *it) : columnJson(s, c));
        }
        rows.append(row);
    }
    return rows;
}

// The user database as a writer (the application's start) finds it: read-only
// where nothing is to be rolled back, else a copy with its journal in `scratch`,
// rolled back there by SQLite; none when that copy cannot be made or read.
jl::sql::Connection openAsTheStartFindsIt(const QString& path, QTemporaryDir& scratch) {
    jl::sql::Connection db = jl::sql::Connection::openReadOnly(path);
    const auto firstRead = [](const jl::sql::Connection& c) {
        return sqlite3_exec(c.handle(), "PRAGMA schema_version", nullptr, nullptr, nullptr);
    };
    if (!db || firstRead(db) == SQLITE_OK ||
        sqlite3_extended_errcode(db.handle()) != SQLITE_READONLY_ROLLBACK)
        return db;
    const QString copy = scratch.filePath(QStringLiteral("fh.sql"));
    const QString journal = QStringLiteral("-journal");
    if (!scratch.isValid() || !QFile::copy(path, copy) ||
        !QFile::copy(path + journal, copy + journal))
        return {};
    jl::sql::Connection rolledBack = jl::sql::Connection::open(copy, SQLITE_OPEN_READWRITE);
    if (!rolledBack || firstRead(rolledBack) != SQLITE_OK) return {};
    return rolledBack;
}

}  // namespace

int cmdTrips(const QStringList& argsIn) {
    QStringList args = argsIn;
    const bool raw = args.removeAll(QStringLiteral("--raw")) > 0;
    if (args.size() != 1 || args.first().startsWith(QLatin1String("--"))) {
        std::fprintf(stderr, "usage: jetlore-inspect trips DATA_DIR [--raw]\n");
        return 2;
    }
    const QString folder = args.first();
    const QString userPath = folder + QStringLiteral("/fh.sql");
    if (!QFileInfo(userPath).isFile())
        return fail(QStringLiteral("%1 holds no fh.sql").arg(folder));
    QTemporaryDir scratch;
    jl::sql::Connection user = openAsTheStartFindsIt(userPath, scratch);
    if (!user) return fail(QStringLiteral("cannot open %1").arg(userPath));
    QString referencePath = folder + QStringLiteral("/staticdb.sql");
    if (!QFileInfo(referencePath).isFile())
        referencePath = jl::Paths::inBundle(QStringLiteral("staticdb.sql"));
    jl::sql::Connection reference = jl::sql::Connection::openReadOnly(referencePath);

    QJsonObject out;
    if (raw) {
        const jl::ArchiveClassSet plain;
        const jl::ArchiveClassSet answers = jl::FlightObject::archiveClasses();
        out.insert("PLENKOTRIPS", rowsJson(user.handle(), "PLENKOTRIPS", {{"Tripdata", plain}}));
        out.insert("PLENKOOBJECTS", rowsJson(user.handle(), "PLENKOOBJECTS",
                                             {{"Objectdata", plain}, {"Objectdetail", answers}}));
        out.insert("Tripit",
                   rowsJson(user.handle(), "Tripit", {{"tripitdata", jl::Trip::archiveClasses()}}));
        out.insert("tripitobjects",
                   rowsJson(user.handle(), "tripitobjects",
                            {{"objectdata", jl::AirObject::archiveClasses()}, {"qzobj", answers}}));
    } else {
        jl::AppDelegateState state;
        state.staticdatabaseOverride = reference.handle();
        jl::TripStore store(state);
        store.setDatabase(user.handle());
        store.populateTripList();
        QJsonArray trips;
        for (const auto& t : store.tripList()) trips.append(tripJson(*t));
        out.insert("trips", trips);
    }
    const QByteArray bytes = QJsonDocument(out).toJson(QJsonDocument::Indented);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    return 0;
}

}  // namespace inspect

/*
 * Builds a SQLite database from in-memory test data, in the table layout the import under test
 * reads. The tables are created first, then each query, trip and flight goes in with an insert of
 * its own, and the first step that fails ends the call with false. No transaction is opened here,
 * so a failure part way can leave a file with some of the rows in it.
 */
#include "core/earlierfixture.h"

#include <QFile>

#include "platform/sqlite/statement.h"

namespace jltest::earlier {

using jl::sql::Statement;

bool write(const QString& path, const Data& data) {
    // CREATE TABLE without IF NOT EXISTS fails on a database left by a previous call, and tests
    // write to one path repeatedly. The result is not checked because a missing file is the normal
    // case.
    QFile::remove(path);
    jl::sql::Connection db = jl::sql::Connection::open(path);
    if (!db) return false;
    const char* schema =
        "CREATE TABLE flighthistory(pk integer primary key, statusquery integer, airlinecode text,"
        " airlinecodedesc text, arrivalcode text, arrivalcodedesc text, departurecode text,"
        " departurecodedesc text, flightnumber text, flightid text, departuredate real,"
        " departuretype integer, syncdate real, timeperiod integer);"
        "CREATE TABLE flights(flightid integer primary key, tripid integer, flightnumber text,"
        " airlinecode text, airlinename text, departuredate real, datedesc text, confnumber text,"
        " arrcode text, arrname text, arrcity text, arrcountry text, depcode text, depname text,"
        " depcity text, depcountry text);";
    if (!jl::sql::execScript(db.handle(), schema)) return false;
    if (data.withTripsTable &&
        !jl::sql::execScript(db.handle(),
                             "CREATE TABLE trips(tripid integer primary key, tripname text);"))
        return false;

    int pk = 1;
    for (const Query& q : data.queries) {
        Statement s(db.handle(), "insert into flighthistory values(?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        s.bindInt(1, pk++)
            .bindInt(2, q.statusquery)
            .bind(3, q.airlinecode)
            .bind(4, q.airlinecodedesc);
        s.bind(5, q.arrivalcode).bind(6, q.arrivalcodedesc).bind(7, q.departurecode);
        // The insert names no columns, so the bind numbers must follow the order in CREATE TABLE.
        // Query has no flightid, so column 10 gets a constant.
        s.bind(8, q.departurecodedesc).bind(9, q.flightnumber).bind(10, QStringLiteral("unused"));
        s.bind(11, q.departuredate)
            .bindInt(12, q.departuretype)
            .bind(13, q.syncdate)
            .bindInt(14, q.timeperiod);
        if (!s.run()) return false;
    }
    for (const Trip& t : data.trips) {
        // Without the table only the trip's name row is left out; its flights are still written
        // with their tripid.
        if (data.withTripsTable) {
            Statement s(db.handle(), "insert into trips values(?,?)");
            s.bindInt(1, t.tripid).bind(2, t.name);
            if (!s.run()) return false;
        }
        for (const Flight& f : t.flights) {
            // NULL in an integer primary key makes SQLite number the row, so parameter 1 is the
            // second column, tripid, and parameter 15 the sixteenth, depcountry.
            Statement s(db.handle(),
                        "insert into flights values(NULL,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
            s.bindInt(1, t.tripid)
                .bind(2, f.flightnumber)
                .bind(3, f.airlinecode)
                .bind(4, f.airlinename);
            s.bind(5, f.departuredate).bind(6, f.datedesc).bind(7, f.confnumber).bind(8, f.arrcode);
            s.bind(9, f.arrname).bind(10, f.arrcity).bind(11, f.arrcountry).bind(12, f.depcode);
            s.bind(13, f.depname).bind(14, f.depcity).bind(15, f.depcountry);
            if (!s.run()) return false;
        }
    }
    return true;
}

}  // namespace jltest::earlier

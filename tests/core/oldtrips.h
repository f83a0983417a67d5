#pragma once
#include <gtest/gtest.h>

#include <QDateTime>
#include <QString>

#include "core/servicevalues.h"
#include "core/tripmodel.h"
#include "platform/foundation/keyedarchive.h"
#include "platform/sqlite/statement.h"

// Trips in the earlier format: the table Trips(TRIPID, tripname, flights), each
// trip's flights archived as a dictionary of day texts to arrays of TripFlight.
namespace oldtrips {

using namespace jl;

// The flights of the generated earlier trips: each trip's flights on different
// days, written out of departure order.
struct OldFlightSpec {
    int trip, index;
    QString number() const {
        return QStringLiteral("%1%2").arg(trip + 1).arg(index, 2, 10, QLatin1Char('0'));
    }
    QDateTime departure() const {
        // Later flights of a trip are written first.
        return service::wallClock(
            QStringLiteral("2010-0%1-1%2 0%3:15:00").arg(1 + trip % 9).arg(9 - index).arg(index));
    }
};

// Writes `trips` old trips with `flights` flights each into the earlier table,
// in the per-day dictionary form the earliest import writes. The last trip has
// no flights.
inline void writeOldTrips(sqlite3* db, int trips, int flights) {
    ASSERT_TRUE(sql::execScript(
        db,
        "create table if not exists Trips(TRIPID integer primary key, tripname text, "
        "flights blob)"));
    sql::Transaction tx(db);
    for (int t = 0; t < trips; ++t) {
        ArchiveValue byDay = ArchiveValue::dictionary();
        const int n = t == trips - 1 ? 0 : flights;
        for (int i = 0; i < n; ++i) {
            const OldFlightSpec spec{t, i};
            auto f = std::make_shared<TripFlight>();
            f->AirlineCode = QStringLiteral("JL");
            f->FlightNumber = spec.number();
            f->AirportCode = QStringLiteral("NRT");
            f->AirportName = QStringLiteral("Narita");
            f->DAirportCode = QStringLiteral("SFO");
            f->DAirportName = QStringLiteral("San Francisco");
            f->DepartureDate = spec.departure();
            f->ArrivalDate = spec.departure().addSecs(36000);
            f->ConfNumber = QStringLiteral("note %1").arg(i);
            f->airlineConfirmationNumber = QStringLiteral("CONF");
            f->rowId = 1000 + t * 10 + i;
            if (i == 0) {
                f->qzobj = std::make_shared<FlightObject>();
                f->qzobj->ActualAircraftType = QStringLiteral("B744");
            }
            const QString day = f->DepartureDate.toString(QStringLiteral("yyyy-MM-dd"));
            ArchiveValue list = byDay.value(day);
            if (list.isNull()) list = ArchiveValue::array();
            list.append(ArchiveValue::object(f));
            byDay.insert(day, list);
        }
        sql::Statement s(db, "insert into Trips(TRIPID,tripname,flights) values(NULL,?,?)");
        s.bind(1, QStringLiteral("old trip %1").arg(t))
            .bindBlob(2, KeyedArchiver::archivedData(byDay));
        ASSERT_EQ(s.step(), SQLITE_DONE);
    }
    ASSERT_TRUE(tx.commit());
}

}  // namespace oldtrips

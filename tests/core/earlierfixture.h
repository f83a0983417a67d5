#pragma once
#include <QList>
#include <QString>
#include <optional>

// Writes databases in the earlier version's format (FlightHistory.sql) for tests:
// tables flighthistory, trips and flights with the earlier column order.
namespace jltest::earlier {

struct Query {
    int statusquery = 0;  // 0 by flight, 1 by route
    QString airlinecode, airlinecodedesc;
    QString arrivalcode, arrivalcodedesc, departurecode, departurecodedesc;
    QString flightnumber;
    double departuredate = 0;  // seconds since 1970
    int departuretype = 0;
    double syncdate = 0;
    int timeperiod = 0;
};

struct Flight {
    QString flightnumber, airlinecode, airlinename;
    double departuredate = 0;  // seconds since 1970
    QString datedesc;          // sort key of the flights of a trip
    QString confnumber;
    QString arrcode, arrname, arrcity, arrcountry;
    QString depcode, depname, depcity, depcountry;
};

struct Trip {
    qint64 tripid = 0;
    QString name;
    QList<Flight> flights;
};

struct Data {
    QList<Query> queries;  // pk in list order, from 1
    QList<Trip> trips;
    bool withTripsTable = true;
};

// Writes the file; answers whether it worked.
bool write(const QString& path, const Data& data);

}  // namespace jltest::earlier

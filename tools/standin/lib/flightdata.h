#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "standin.h"

namespace jl::standin {

// The flight-data service stand-in: GET /development/xml answers the records
// service (by flight, by route, by airport and time window, by id) and the
// schedule-verify service, from a live scenario generated around "now" (the
// application clock, so tests that pin it get fixed answers). The scenario uses the
// real airports and airlines of the reference database; its timetable is the same
// every day, and each day's delays, gates and statuses come from a seed made from
// the day, so one day always plays out the same way.

struct ScenarioAirport {
    QString code, name, city, country, countryCode, icao, faa, tz;
    double lat = 0, lon = 0;
    int utcOffsetSecs(const QDateTime& at) const;
};

struct ScenarioAirline {
    QString code, name, icao;
};

// One flight of one day, every time in UTC.
struct ScenarioFlight {
    QString id;
    int airline = 0;  // index into airlines()
    QString number;
    int origin = 0, dest = 0, diverted = -1;  // indexes into airports()
    QString statusCode, status;
    QDateTime pubDep, pubArr;      // timetable
    QDateTime estDep, estArr;      // estimates
    QDateTime actDep, actArr;      // actual gate times (invalid when not yet)
    int taxiOut = 15, taxiIn = 8;  // minutes between gate and runway
    int blockMinutes = 0, airMinutes = 0;
    QString depGate, depTerminal, arrGate, arrTerminal, claim;
    QString equipment, tail;
    struct Codeshare {
        int airline = 0;
        QString number;
    };
    std::vector<Codeshare> codeshares;
};

class FlightScenario {
public:
    // Reads the airports and airlines from the reference database (staticdb.sql).
    static std::shared_ptr<FlightScenario> load(const QString& staticDbPath);

    const std::vector<ScenarioAirport>& airports() const { return airports_; }
    const std::vector<ScenarioAirline>& airlines() const { return airlines_; }
    int airportIndex(const QString& code) const;
    int airlineIndex(const QString& code) const;

    // Questions, each as the service understands it: departure bounds are local
    // times of the departure airport, arrival bounds of the arrival airport.
    // `now` decides every status.
    std::vector<ScenarioFlight> byFlight(const QString& airline, const QString& number,
                                         const QDateTime& depMinLocal, const QDateTime& depMaxLocal,
                                         const QDateTime& now, bool searchCodeshares) const;
    std::vector<ScenarioFlight> byRoute(const QString& from, const QString& to,
                                        const QDateTime& depMinLocal, const QDateTime& depMaxLocal,
                                        const QDateTime& now) const;
    std::vector<ScenarioFlight> departures(const QString& airport, const QDateTime& minLocal,
                                           const QDateTime& maxLocal, const QDateTime& now) const;
    std::vector<ScenarioFlight> arrivals(const QString& airport, const QDateTime& minLocal,
                                         const QDateTime& maxLocal, const QDateTime& now) const;
    std::vector<ScenarioFlight> byId(const QString& id, const QDateTime& now) const;
    // Every flight departing anywhere on the local day (benchmarks, demo data).
    std::vector<ScenarioFlight> allDepartingOn(const QDate& day, const QDateTime& now) const;

    // The answers, as the service writes them.
    QByteArray recordsAnswer(const std::vector<ScenarioFlight>& flights,
                             const QDateTime& now) const;
    QByteArray verifyAnswer(const std::vector<ScenarioFlight>& flights) const;
    static QByteArray errorAnswer(const QString& code, const QString& message);

    // The busiest airport of the timetable (most departures a day).
    QString busiestAirport() const;

private:
    struct Template {
        int airline;
        int number;
        int origin, dest;
        int depMinuteOfDay;  // local at the origin
        int blockMinutes;
        QString equipment;
    };
    FlightScenario() = default;
    void buildTimetable();
    ScenarioFlight instance(int templateIndex, const QDate& localDepDay,
                            const QDateTime& now) const;
    template <typename Pred>
    std::vector<ScenarioFlight> departingBetween(const QDateTime& minLocal,
                                                 const QDateTime& maxLocal, const QDateTime& now,
                                                 Pred pred) const;

    std::vector<ScenarioAirport> airports_;
    std::vector<ScenarioAirline> airlines_;
    void pinDemoFlights();

    std::vector<Template> templates_;
    std::vector<int> hubs_;
    // Flights the timetable flies as given (the demo TripIt account's), by airline
    // index and number: no other flight carries their numbers as codeshares.
    std::set<std::pair<int, int>> pinned_;
};

class FlightDataService {
public:
    enum class Mode {
        Live,       // answers from the scenario
        Fixture,    // answers the fixture bytes as they are
        Slow,       // answers after a delay: the fixture bytes when set, else live
        Truncated,  // answers the first part of the live answer only
        WrongRoot,  // answers a document with another root element
        Http500,    // answers HTTP 500
    };
    // A refused connection is a port where no stand-in listens: stop the server.

    // Makes a new service and installs its routes on the server.
    static FlightDataService& installOn(Server& server);
    // The service installed on this server.
    static FlightDataService& on(Server& server);

    void setMode(Mode mode);
    Mode mode() const;
    // The mode starts after this many live answers (counted from now, or from the
    // next setMode); 0: at once.
    void setFailAfter(int requests);
    void setFixture(const QByteArray& body);
    bool setFixtureFile(const QString& path);
    void setDelaySeconds(double seconds);
    void setTruncateAt(double fraction);  // share of the answer sent in Truncated mode
    // Replaces the scenario (tests); by default it is read from the bundle's
    // reference database on the first request.
    void setScenario(std::shared_ptr<FlightScenario> scenario);
    std::shared_ptr<FlightScenario> scenario();

    // The logins the stand-in accepts: the deployment's values when the service
    // is installed, unless set here.
    void setLogins(const QString& guid, const QString& accountID, const QString& userID,
                   const QString& password);

    void install(Server& server);

private:
    struct Answer {
        int status = 200;
        QByteArray body;
    };
    Answer answer(const std::multimap<std::string, std::string>& params);

    mutable std::mutex mutex_;
    Mode mode_ = Mode::Live;
    int failAfter_ = 0;
    int served_ = 0;
    QByteArray fixture_;
    double delay_ = 2.0;
    double truncateAt_ = 0.5;
    std::shared_ptr<FlightScenario> scenario_;
    QString guid_, accountID_, userID_, password_;
};

}  // namespace jl::standin

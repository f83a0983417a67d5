#pragma once
#include <QCoreApplication>
#include <QLocale>
#include <QTest>

#include "core/servicevalues.h"
#include "core/tripstore.h"
#include "details/detailfixture.h"
#include "platform/foundation/runloop.h"
#include "platform/sqlite/statement.h"
#include "platform/ui/imageview.h"
#include "platform/ui/transitions.h"
#include "services/trips/plenkoobject.h"
#include "services/trips/triphooks.h"
#include "trips/jetloreviewcontroller.h"

// The trips screens' tests: the detail tests' environment (own documents folder
// with the trip tables, keys mode, the clock pinned to 2011-06-15 12:00 UTC, a
// phone window), animations of zero length, and the alert and TripIt hooks
// recording what they are asked.
class TripScreenTest : public DetailTest {
protected:
    void SetUp() override {
        DetailTest::SetUp();
        // The screens show times as an English-speaking user reads them, whatever
        // locale the suite runs under (scripts/test runs it again under a German one).
        savedLocale_ = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ASSERT_TRUE(tripStore().tripsTableMigration());
        jl::UserDefaults::standard().removeObject(QStringLiteral("isDatabaseQuery"));
        auto& alerts = jl::trips::AlertHooks::shared();
        savedAlerts_ = alerts;
        alerts.isTracking = [this](const QString& id) { return tracked.contains(id); };
        alerts.registerFlight = [this](const std::shared_ptr<jl::FlightObject>& f) {
            registered << f->FlightNumber;
        };
        alerts.deRegisterFlight = [this](const QString& id) { deRegistered << id; };
        auto& tripit = jl::trips::TripItHooks::shared();
        savedTripIt_ = tripit;
        tripit.deleteFlight = [this](const jl::TripObject&, const jl::TripFlight& f, bool last) {
            tripItDeleted << f.FlightNumber + (last ? QStringLiteral(" last") : QString());
        };
    }
    void TearDown() override {
        QLocale::setDefault(savedLocale_);
        jl::trips::AlertHooks::shared() = savedAlerts_;
        jl::trips::TripItHooks::shared() = savedTripIt_;
        DetailTest::TearDown();
    }

    // A trip flight between two airports of the reference table; `departs` and
    // `arrives` as "yyyy-MM-dd HH:mm:ss" wall-clock texts.
    static std::shared_ptr<jl::TripFlight> tripFlight(const QString& number, const QString& departs,
                                                      const QString& arrives,
                                                      const QString& from = "JFK",
                                                      const QString& to = "LAX") {
        auto f = std::make_shared<jl::TripFlight>();
        f->AirlineCode = "AA";
        f->AirlineName = "American Airlines";
        f->FlightNumber = number;
        f->AirportCode = from;
        f->AirportName = from + " Airport";
        f->City = from == "JFK" ? "New York" : from;
        f->DAirportCode = to;
        f->DAirportName = to + " Airport";
        f->DCity = to == "LAX" ? "Los Angeles" : to;
        f->DepartureDate = jl::service::wallClock(departs);
        f->ArrivalDate = jl::service::wallClock(arrives);
        f->isDepartureTime = f->isArrivalTime = true;
        f->Status = jl::kTripStatusAdded;
        return f;
    }

    // Stores a local trip with its flights and rebuilds the list.
    std::shared_ptr<jl::TripObject> storeTrip(const QString& name,
                                              const QList<std::shared_ptr<jl::TripFlight>>& flights,
                                              int status = jl::kTripStatusAdded) {
        auto trip = std::make_shared<jl::TripObject>();
        trip->tripName = name;
        trip->Status = status;
        for (const auto& f : flights) trip->tripFlights << f;
        jl::TripStore::sortFlights(trip->tripFlights);
        if (!flights.isEmpty()) trip->startdate = trip->tripFlights.first()->DepartureDate;
        tripStore().SaveTrip(trip);
        for (const auto& f : flights) tripStore().saveMyFlight(*f, trip);
        tripStore().populateTripList();
        return trip;
    }

    // A TripIt trip in the list only (the TripIt store is not this screen's).
    std::shared_ptr<jl::TripObject> tripItTrip(
        const QString& name, const QList<std::shared_ptr<jl::TripFlight>>& flights) {
        auto trip = std::make_shared<jl::TripObject>();
        trip->tripName = name;
        trip->isTripit = true;
        trip->tripFlights = flights;
        tripStore().tripList() << trip;
        return trip;
    }

    // Opens the trips screen as the window's root and lets its deferred steps run.
    jl::JetloreViewController* openTrips() {
        trips = new jl::JetloreViewController(services());
        show(trips);
        // The screen's first frame, then what waits for it (the search form).
        jl::runMainLoopUntil([&] { return window->hasPainted(); }, 5);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return trips;
    }

    jl::ui::TableViewCell* tripCell(int section, int row) {
        auto* table = trips->tripsTableView();
        table->scrollToRowAtIndexPath({section, row}, jl::ui::TableView::ScrollPosition::Middle,
                                      false);
        return table->cellForRowAtIndexPath({section, row});
    }
    QString cellText(int section, int row, int tag) {
        auto* cell = tripCell(section, row);
        if (!cell) return "<no cell>";
        return jl::ui::viewWithTag<jl::ui::Label>(cell->contentView(), tag)->text();
    }

    void tapAndWait(int section, int row) {
        clickCell(trips->tripsTableView(), {section, row});
        waitForLookup();
    }
    void waitForLookup() {
        jl::runMainLoopUntil([&] { return !trips->isLookupWaiting(); }, 10);
        QCoreApplication::processEvents();
    }

    void useFixture(const QByteArray& body) {
        if (!server) startStandin();
        flightData().setMode(jl::standin::FlightDataService::Mode::Fixture);
        flightData().setFixture(body);
    }
    QStringList flightQueries() const {
        QStringList out;
        if (!server) return out;
        for (const auto& r : server->requests())
            if (r.path == "/development/xml") out << QString::fromStdString(r.query);
        return out;
    }

    qint64 objectRows() const {
        jl::sql::Statement s(state.database(), "select count(*) from PLENKOOBJECTS");
        return s.next() ? s.integer(0) : -1;
    }
    qint64 status(const char* table, const char* idColumn, qint64 id) const {
        const QString sql = QStringLiteral("select Status from %1 where %2=?")
                                .arg(QLatin1String(table), QLatin1String(idColumn));
        jl::sql::Statement s(state.database(), sql.toStdString());
        s.bindInt(1, id);
        return s.next() ? s.integer(0) : -1;
    }

    // The alert server's clients instead of the recording hooks.
    void useDefaultAlertHooks() { jl::trips::AlertHooks::shared() = savedAlerts_; }

    jl::ui::animations::ScopedZeroDuration zero_;
    jl::JetloreViewController* trips = nullptr;
    QStringList tracked, registered, deRegistered, tripItDeleted;

private:
    jl::trips::AlertHooks savedAlerts_;
    jl::trips::TripItHooks savedTripIt_;
    QLocale savedLocale_;
};

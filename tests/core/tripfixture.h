/*
 * Starts a complete user database for each test and puts a trip store on it, so tests can write
 * trips and flights through the store and check them two ways. Setup runs the start-up migrations
 * first, then links the state to the open store and builds the trip store from that state. Tests
 * make flights and trips with the helpers, save them, and read back either the built list or the
 * raw rows.
 */
#pragma once
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "core/appstate.h"
#include "core/localstore.h"
#include "core/servicevalues.h"
#include "core/storefixture.h"
#include "core/tripstore.h"
#include "platform/foundation/userdefaults.h"
#include "platform/sqlite/statement.h"

// A started user database with the trip tables, a state of its own and the trip
// store on it.
class TripStoreTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        start(store);
        state.store = &store;
        trips = std::make_unique<jl::TripStore>(state);
        trips->setTabletVariant(false);
        jl::UserDefaults::standard().removeObject(QStringLiteral("updatev55"));
    }
    void TearDown() override {
        // The trip store goes before the database closes, as it may still hold prepared statements
        // on that connection.
        trips.reset();
        store.close();
        StoreTest::TearDown();
    }

    sqlite3* db() const { return store.database(); }

    // A flight between two airports of the reference table, times as
    // "yyyy-MM-dd HH:mm:ss" wall-clock texts.
    static std::shared_ptr<jl::TripFlight> flight(const QString& airline, const QString& number,
                                                  const QString& from, const QString& to,
                                                  const QString& departs, const QString& arrives) {
        auto f = std::make_shared<jl::TripFlight>();
        f->AirlineCode = airline;
        f->AirlineName = airline + QStringLiteral(" Air");
        f->FlightNumber = number;
        // The plain airport fields are the departure end and the D-prefixed ones the arrival: NRT
        // to SFO gives City "NRT City" and DCity "SFO City".
        f->AirportCode = from;
        f->AirportName = from + QStringLiteral(" Airport");
        f->City = from + QStringLiteral(" City");
        f->DAirportCode = to;
        f->DAirportName = to + QStringLiteral(" Airport");
        f->DCity = to + QStringLiteral(" City");
        f->DepartureDate = jl::service::wallClock(departs);
        f->ArrivalDate = jl::service::wallClock(arrives);
        f->Status = jl::kTripStatusAdded;
        return f;
    }

    std::shared_ptr<jl::TripObject> newTrip(const QString& name,
                                            int status = jl::kTripStatusAdded) {
        auto t = std::make_shared<jl::TripObject>();
        t->tripName = name;
        t->Status = status;
        // Saving also gives the object its tripid, which tests then use as the row's key.
        trips->SaveTrip(t);
        return t;
    }

    // The trip of that name in the built list, or none.
    std::shared_ptr<jl::TripObject> listed(const QString& name) const {
        // Rebuilds nothing, so call populateTripList() after a save; of trips sharing a name, the
        // first in list order is returned.
        for (const auto& t : trips->tripList())
            if (t->tripName == name) return t;
        return nullptr;
    }

    jl::ArchiveValue objectData(qint64 rowId) const {
        jl::sql::Statement s(db(), "select Objectdata from PLENKOOBJECTS where Objectid=?");
        s.bindInt(1, rowId);
        if (!s.next()) return {};
        return jl::KeyedUnarchiver::unarchive(s.blob(0), jl::ArchiveClassSet()).root;
    }

    qint64 rowStatus(const char* table, const char* idColumn, qint64 id) const {
        // SQL parameters cannot stand for table or column names, so these are formatted in and
        // only the id is bound.
        const QString sql = QStringLiteral("select Status from %1 where %2=?")
                                .arg(QLatin1String(table), QLatin1String(idColumn));
        jl::sql::Statement s(db(), sql.toStdString());
        s.bindInt(1, id);
        // -1 means that no such row exists, which is how tests see a deletion.
        return s.next() ? s.integer(0) : -1;
    }

    // Malformed text gives an empty object, not a failure.
    static QJsonObject json(const char* text) { return QJsonDocument::fromJson(text).object(); }

    jl::LocalStore store;
    jl::AppDelegateState state;
    std::unique_ptr<jl::TripStore> trips;
};

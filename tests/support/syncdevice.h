#pragma once
#include <gtest/gtest.h>

#include <QDir>
#include <QString>
#include <QStringList>
#include <memory>

#include "core/appstate.h"
#include "core/localstore.h"
#include "core/tripstore.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/runloop.h"
#include "platform/foundation/userdefaults.h"
#include "services/trips/plenkoobject.h"
#include "services/trips/tripsservice.h"

namespace jltest {

// One device of a trip-sync account, beside the test's own: a documents folder of
// its own (its user database, defaults, stored sign-in and calendar folders) and
// the trips service over it. The one trip-sync client works for the device in use:
// use() makes this one the running device, as a start with its data folder would.
// When it goes, what ran before its first use (the documents folder, the shared
// store and state, the client's trip store) is put back; the user defaults are the
// test's own again.
class SyncDevice {
public:
    explicit SyncDevice(const QString& folder) : documents_(folder) {}
    ~SyncDevice() {
        jl::PlenkoObject& client = jl::PlenkoObject::sharedPlenkoObject();
        if (!used_) return;
        client.reset();
        client.setTripStore(before_.tripStore);
        jl::Paths::setDocuments(before_.documents);
        jl::UserDefaults::setStandardPath(before_.defaults);
        jl::LocalStore::setShared(before_.store);
        jl::AppDelegateState::setShared(before_.state);
        trips_.reset();
        store_.close();
    }
    SyncDevice(const SyncDevice&) = delete;
    SyncDevice& operator=(const SyncDevice&) = delete;

    // `defaults` is the user-defaults file the test's own device goes back to.
    void use(const QString& defaults = {}) {
        jl::PlenkoObject& client = jl::PlenkoObject::sharedPlenkoObject();
        if (!used_) {
            before_ = {jl::Paths::documents(), defaults, jl::LocalStore::shared(),
                       &jl::AppDelegateState::shared(), client.tripStore()};
            used_ = true;
        }
        client.reset();
        jl::Paths::setDocuments(documents_);
        jl::UserDefaults::setStandardPath(documents_ + QStringLiteral("/defaults.ini"));
        jl::LocalStore::setShared(&store_);
        jl::AppDelegateState::setShared(&state_);
        if (!store_.database()) {
            QDir().mkpath(documents_);
            store_.createEditableCopyOfDatabaseIfNeeded();
            store_.initializeDatabase();
            state_.store = &store_;
            trips_ = std::make_unique<jl::TripsService>(state_);
            ASSERT_TRUE(trips_->store().tripsTableMigration());
        }
        client.setTripStore(&trips_->store());
    }

    // Signs in to the trip-sync service as the account screen does (its sign-in
    // leaves the rows the service holds to its first pass: deleteAllTrips).
    void signIn(const char* email, const char* password) {
        jl::PlenkoObject& client = jl::PlenkoObject::sharedPlenkoObject();
        client.loginToTripIt_plenko();
        ASSERT_TRUE(
            jl::runMainLoopUntil([&] { return !client.oauthAPI()->url_plenko().isEmpty(); }, 5));
        client.oauthAPI()->loginAuthenticate(
            {{QStringLiteral("useremail"), QString::fromUtf8(email)},
             {QStringLiteral("password"), QString::fromUtf8(password)}});
        ASSERT_TRUE(
            jl::runMainLoopUntil([&] { return client.oauthAPI()->authenticationState() == 4; }, 5));
        trips_->deleteAllTrips();
    }
    // One trip-sync pass, its answer applied.
    void sync() {
        jl::PlenkoObject& client = jl::PlenkoObject::sharedPlenkoObject();
        ASSERT_TRUE(jl::runMainLoopUntil([&] { return !client.isSync; }, 5));
        trips_->markChangedAndSync();
        ASSERT_TRUE(client.isSync) << "no pass started";
        ASSERT_TRUE(jl::runMainLoopUntil([&] { return !client.isSync; }, 5));
    }
    // The listed flights as "trip: airline number (note)", sorted.
    QStringList listed() {
        trips_->reload();
        QStringList out;
        for (const auto& t : trips_->trips())
            for (const auto& f : t->tripFlights)
                out << t->tripName + QStringLiteral(": ") + f->AirlineCode + f->FlightNumber +
                           QStringLiteral(" (") + f->ConfNumber + QLatin1Char(')');
        out.sort();
        return out;
    }

    jl::TripsService& trips() { return *trips_; }
    const QString& documents() const { return documents_; }

private:
    struct Before {
        QString documents, defaults;
        jl::LocalStore* store = nullptr;
        jl::AppDelegateState* state = nullptr;
        jl::TripStore* tripStore = nullptr;
    };
    QString documents_;
    jl::LocalStore store_;
    jl::AppDelegateState state_;
    std::unique_ptr<jl::TripsService> trips_;
    Before before_;
    bool used_ = false;
};

}  // namespace jltest

// The application's start moves an earlier trips table and builds the trip list.
#include <QDir>
#include <QFile>

#include "core/oldtrips.h"
#include "core/tripstore.h"
#include "platform/foundation/device.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/userdefaults.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/window.h"
#include "services/services.h"
#include "services/trips/tripsservice.h"
#include "shell/appdelegate.h"
#include "support/appfixture.h"

using namespace jl;

namespace {

// Puts a trips database of the earlier format in the documents folder, starts the application on
// it and checks what the start made of it. The fixture writes the database; the test then runs the
// launch once as a phone and once as a tablet, each time on a fresh database, and reads the trips
// back through the delegate's services.
class TripLaunch : public jltest::AppTest {
protected:
    // A user database of the earlier format in the documents folder.
    void oldDatabase(int trips, int flights) {
        QDir().mkpath(Paths::documents());
        ASSERT_TRUE(QFile::copy(Paths::inBundle("fh.sql"), LocalStore::userDatabasePath()));
        // QFile::copy carries over the source's permissions, so a copy of a read-only bundled file
        // could not be written to below.
        QFile::setPermissions(LocalStore::userDatabasePath(), QFile::ReadOwner | QFile::WriteOwner);
        sql::Connection c = sql::Connection::open(LocalStore::userDatabasePath());
        oldtrips::writeOldTrips(c.handle(), trips, flights);
        UserDefaults::standard().removeObject("updatev55");
    }
};

TEST_F(TripLaunch, BothFamiliesStartWithTheEarlierTripsMoved) {
    for (bool pad : {false, true}) {
        SCOPED_TRACE(pad ? "tablet" : "phone");
        // QFile::copy does not overwrite, so the database of the pass before must be gone first;
        // in the first pass there may be none to remove.
        ASSERT_TRUE(QFile::remove(LocalStore::userDatabasePath()) ||
                    !QFile::exists(LocalStore::userDatabasePath()));
        oldDatabase(3, 2);
        DeviceProfile::current().family = pad ? DeviceFamily::Tablet : DeviceFamily::Phone;
        std::unique_ptr<AppDelegate> d;
        if (pad)
            d = std::make_unique<AppDelegate_iPad>();
        else
            d = std::make_unique<AppDelegate_iPhone>();
        ASSERT_TRUE(d->didFinishLaunchingWithOptions(LaunchOptions()));

        const auto& listed = d->services().trips().trips();
        // Three trips were asked for and two are listed, each with its two flights.
        ASSERT_EQ(listed.size(), 2) << "the trip without flights is not listed";
        for (const auto& t : listed) {
            EXPECT_EQ(t->Status, kTripStatusAdded);
            ASSERT_EQ(t->tripFlights.size(), 2);
            EXPECT_LT(t->tripFlights[0]->DepartureDate, t->tripFlights[1]->DepartureDate);
            EXPECT_GT(t->tripFlights[0]->rowId, 0);
        }
        EXPECT_FALSE(sql::hasTable(d->database(), "Trips"));
        // Compares addresses: both must be one store object, not two on the same database.
        EXPECT_EQ(d->trips().tripStore(), &d->services().trips().store())
            << "the start-up steps ran on the trips service's store";
        d.reset();
    }
}

}  // namespace

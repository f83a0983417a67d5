#pragma once
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDateTime>
#include <QTemporaryDir>
#include <memory>
#include <optional>

#include "core/appstate.h"
#include "core/localstore.h"
#include "core/recents.h"
#include "core/tripstore.h"
#include "screenkit/screenstate.h"
#include "services/services.h"
#include "support/testsupport.h"

namespace jltest {

// The process-wide state a test may change, saved when the test starts and put
// back when it ends, whatever the test did: the folders (documents, bundle,
// caches), the shared store, the shared application and screen state, the device profile,
// the deployment settings, the string mode, the clock, the time zone and the
// open alert boxes.
//
// Each test starts with an empty documents folder of its own, a phone with
// system 4.2, the deployment's defaults, the real strings, the system clock, no
// alert box, `state` registered as the shared application state and `screens` as
// the screens' shared state. Derive a
// fixture from AppTest and ask for more with the helpers.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens `store` the way the application starts it (the user database from the
    // shipped template, the shipped reference database), registers it as the
    // shared store and gives it to `state`.
    void openStore();
    // Pins the clock (restored at the end).
    void pinNow(const QDateTime& t);
    // Every string as its key (restored at the end).
    void useKeys();
    // The process's time zone (TZ) for the rest of the test.
    void useTimeZone(const char* tz);
    // The services over `state` that the test's screens are handed (made on
    // first use, as the shell makes them).
    jl::Services& services();
    // The trips service's store, which holds the trip list (tripList()).
    jl::TripStore& tripStore();

    QTemporaryDir dir;
    jl::LocalStore store;
    // The recent and favourite lists on `store`, handed to the services.
    jl::RecentLists recents{store};
    jl::AppDelegateState state;
    jl::ScreenState screens;
    std::unique_ptr<jl::Services> services_;

private:
    struct Saved;
    std::shared_ptr<Saved> saved_;
};

}  // namespace jltest

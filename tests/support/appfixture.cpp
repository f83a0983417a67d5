/*
 * Isolates each test by copying the process-wide settings into a Saved record, forcing known
 * values, and writing the copies back afterwards. SetUp must copy before it overwrites, and
 * TearDown detaches the fixture's own objects from the shared pointers before they are destroyed.
 * The helpers change the same globals mid-test and leave the undoing to TearDown.
 */
#include "appfixture.h"

#include <QCoreApplication>
#include <ctime>

#include "platform/foundation/clock.h"
#include "platform/foundation/deployment.h"
#include "platform/foundation/device.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/strings.h"
#include "platform/ui/alertview.h"
#include "services/trips/tripsservice.h"

namespace jltest {

struct AppTest::Saved {
    QString documents, bundle, caches;
    jl::LocalStore* store = nullptr;
    jl::DeviceFamily family = jl::DeviceFamily::Phone;
    double systemVersion = 4.2;
    QString deviceName;
    bool keysMode = false;
    // Empty means the clock was running freely, so TearDown resets it instead of pinning it.
    std::optional<QDateTime> pinnedNow;
    std::optional<QByteArray> tz;
};

void AppTest::SetUp() {
    ASSERT_TRUE(dir.isValid());
    saved_ = std::make_shared<Saved>();
    Saved& s = *saved_;
    s.documents = jl::Paths::documents();
    s.bundle = jl::Paths::bundle();
    s.caches = jl::Paths::caches();
    s.store = jl::LocalStore::shared();
    jl::DeviceProfile& device = jl::DeviceProfile::current();
    s.family = device.family;
    s.systemVersion = device.systemVersion;
    s.deviceName = device.deviceName;
    s.keysMode = jl::StringTable::shared().keysMode();
    if (jl::Clock::isPinned()) s.pinnedNow = jl::Clock::now();
    // An unset TZ stays nullopt, which keeps it distinct from TZ set to an empty value.
    if (qEnvironmentVariableIsSet("TZ")) s.tz = qgetenv("TZ");

    jl::Paths::setDocuments(dir.filePath(QStringLiteral("documents")));
    jl::Paths::setCaches(dir.filePath(QStringLiteral("caches")));
    device.family = jl::DeviceFamily::Phone;
    device.systemVersion = 4.2;
    jl::Deployment::shared().reset();
    jl::StringTable::shared().setKeysMode(false);
    jl::Clock::reset();
    jl::ui::AlertView::dismissAll();
    jl::AppDelegateState::setShared(&state);
    jl::ScreenState::setShared(&screens);
}

void AppTest::TearDown() {
    jl::ui::AlertView::dismissAll();
    // Objects given to deleteLater() are destroyed here, while the state, screens and store they
    // may use still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // GoogleTest runs TearDown even when the ASSERT in SetUp fails; nothing was saved or changed
    // then.
    if (!saved_) return;
    const Saved& s = *saved_;
    jl::AppDelegateState::setShared(nullptr);
    jl::ScreenState::setShared(nullptr);
    // True only if openStore() got as far as registering the fixture's store; otherwise the shared
    // pointer is left alone.
    if (jl::LocalStore::shared() == &store) jl::LocalStore::setShared(s.store);
    store.close();
    jl::Paths::setDocuments(s.documents);
    jl::Paths::setBundle(s.bundle);
    jl::Paths::setCaches(s.caches);
    jl::DeviceProfile& device = jl::DeviceProfile::current();
    device.family = s.family;
    device.systemVersion = s.systemVersion;
    device.deviceName = s.deviceName;
    jl::Deployment::shared().reset();
    jl::StringTable::shared().setKeysMode(s.keysMode);
    if (s.pinnedNow)
        jl::Clock::setNow(*s.pinnedNow);
    else
        jl::Clock::reset();
    if (s.tz)
        qputenv("TZ", *s.tz);
    else
        qunsetenv("TZ");
    // The C library caches the zone, so a changed TZ is applied explicitly.
    tzset();
}

jl::TripStore& AppTest::tripStore() { return services().trips().store(); }

jl::Services& AppTest::services() {
    // Built once; later calls return the same object. It is declared after `state` and `recents`,
    // so it is destroyed before them.
    if (!services_) services_ = std::make_unique<jl::Services>(state, nullptr, &recents);
    return *services_;
}

void AppTest::openStore() {
    store.createEditableCopyOfDatabaseIfNeeded();
    store.initializeDatabase();
    // A failed ASSERT returns from this helper only, with the store still unregistered; the
    // calling test carries on.
    ASSERT_TRUE(store.database());
    ASSERT_TRUE(store.staticdatabase());
    jl::LocalStore::setShared(&store);
    state.store = &store;
}

void AppTest::pinNow(const QDateTime& t) { jl::Clock::setNow(t); }

void AppTest::useKeys() { jl::StringTable::shared().setKeysMode(true); }

void AppTest::useTimeZone(const char* tz) {
    qputenv("TZ", tz);
    tzset();
}

}  // namespace jltest

// What the start asks of the desktop's secret store: nothing when no secret was
// kept there (a desktop whose wallet does not exist yet would show its creation
// wizard for each ask), else one read that both sign-ins share; what an earlier
// version kept (an entry per item, or the file of runs without a store) is still
// found. Both families, through the application's own start, against a store of
// the test's own.
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <optional>
#include <utility>

#include "core/notificationnames.h"
#include "core/tripitsettings.h"
#include "platform/foundation/notifications.h"
#include "platform/foundation/privatefiles.h"
#include "services/tripit/tripitclient.h"
#include "support/fakekeychain.h"
#include "support/startedapp.h"

using namespace jl;

namespace {

constexpr quint32 kTokenType = 0x6f617574;  // "oaut"

class SecretsAtStart : public jltest::StartedAppTest {
protected:
    // The owner name and the item keys of a sign-in's tokens, as they are stored.
    static QString owner(const QString& host) {
        return QStringLiteral("jetlore:%1|%1|%2").arg(host).arg(kTokenType);
    }
    static QString itemKey(const QString& host, const char* name) {
        return owner(host) + u'|' + QLatin1String(name);
    }
    static QString tripItHost() { return tripit::webRoot().host(); }
    static QString syncHost() { return PlenkoObject::apiRoot().host(); }
    // An access token pair of a sign-in.
    static QJsonObject signIn(const QString& host) {
        return {{itemKey(host, "oauth_token_access"), QStringLiteral("token-") + host},
                {itemKey(host, "oauth_token_access_secret"), QStringLiteral("secret-") + host}};
    }
    static QJsonObject both() {
        QJsonObject all = signIn(tripItHost());
        const QJsonObject sync = signIn(syncHost());
        for (auto it = sync.begin(); it != sync.end(); ++it) all.insert(it.key(), it.value());
        return all;
    }
    // Each sign-in made before (their expiry dates in the future, so that the
    // start refreshes nothing).
    static void signInsMadeBefore() {
        UserDefaults::standard().setDouble(kTripItExpiryDefault, 1e9);
        UserDefaults::standard().setDouble(kPlenkoExpiryDefault, 1e9);
    }

    // Starts the application as a new process would (nothing of the store in
    // memory) and answers whether each sign-in was found once the start had read
    // them (before anything the start then does with them, such as a sync that the
    // stand-in refuses for these made-up tokens); `atSignIns` looks then too.
    struct SignIns {
        bool tripIt = false, sync = false;
    };
    SignIns start(DeviceFamily family, std::function<void()> atSignIns = {}) {
        SecretStore::shared().setBackend(SecretStore::Backend::Automatic);
        PlenkoObject::sharedPlenkoObject().reset();
        SignIns found;
        QObject observer;
        startApp(family, 4.2, false, {}, [&](AppDelegate& d) {
            NotificationCenter::defaultCenter().addObserver(
                &observer, QString::fromLatin1(kUpdateTripsSyncingNotification),
                [&found, &d, &atSignIns](const Notification&) {
                    if (!d.hasReadSignIns()) return;
                    found.tripIt = d.services().tripIt().isSignedInNow();
                    found.sync = d.services().trips().syncClient().isSignedInNow();
                    if (atSignIns) std::exchange(atSignIns, {})();
                });
        });
        NotificationCenter::defaultCenter().removeObserver(&observer);
        return found;
    }
    SignIns restart(DeviceFamily family) {
        endApp();
        ui::AlertView::dismissAll();
        return start(family);
    }
    // A new install of the family: nothing in the defaults, no file.
    void freshInstall() {
        endApp();
        ui::AlertView::dismissAll();
        for (const QString& key : {QString::fromLatin1(SecretStore::kMarkerKey),
                                   kTripItExpiryDefault, kPlenkoExpiryDefault})
            UserDefaults::standard().removeObject(key);
        QFile::remove(SecretStore::filePath());
    }
    static const char* name(DeviceFamily family) {
        return family == DeviceFamily::Tablet ? "tablet" : "phone";
    }
};

}  // namespace

TEST_F(SecretsAtStart, AStartAsksTheStoreOnlyWhenSomethingIsKeptThereAndThenOnce) {
    struct Case {
        const char* what;
        bool marked;       // the defaults name the owners the store holds
        QJsonObject held;  // the application's entry in the store
        std::optional<KeychainModule::Error> failure;  // how its reads fail
        int reads;
        bool tripIt, sync;
    };
    const Case cases[] = {
        {"nothing kept", false, {}, std::nullopt, 0, false, false},
        {"both sign-ins kept", true, both(), std::nullopt, 1, true, true},
        // Later needs do not ask again: the wallet's dialog is not shown anew.
        {"kept, the store does not answer", true, both(), KeychainModule::Error::Other, 1, false,
         false},
    };
    for (DeviceFamily family : {DeviceFamily::Tablet, DeviceFamily::Phone}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name(family)) + ", " + c.what);
            freshInstall();
            jltest::FakeKeychain store;
            store.failReadsWith(c.failure);
            if (!c.held.isEmpty()) store.putApplicationEntry(c.held);
            if (c.marked) {
                UserDefaults::standard().setString(QLatin1String(SecretStore::kMarkerKey),
                                                   owner(syncHost()) + u' ' + owner(tripItHost()));
                signInsMadeBefore();
            }
            const SignIns found = start(family);
            EXPECT_EQ(store.reads(), c.reads) << store.asks.join(", ").toStdString();
            EXPECT_EQ(found.tripIt, c.tripIt);
            EXPECT_EQ(found.sync, c.sync);
            // What is later needed of them is answered from that read.
            EXPECT_EQ(delegate().services().tripIt().checkLoginStatus(), c.tripIt);
            EXPECT_EQ(store.reads(), c.reads) << store.asks.join(", ").toStdString();
            EXPECT_FALSE(QFile::exists(SecretStore::filePath()));
        }
    }
}

// An earlier version kept each item in an entry of its own (and, where no store
// ran, in the file) and no marker: a sign-in it made is still found. The entries
// come into the one entry (theirs removed), so that later starts read once.
TEST_F(SecretsAtStart, WhatAnEarlierVersionKeptIsStillFound) {
    for (DeviceFamily family : {DeviceFamily::Tablet, DeviceFamily::Phone}) {
        SCOPED_TRACE(name(family));
        {
            SCOPED_TRACE("an entry per item");
            freshInstall();
            jltest::FakeKeychain store;
            const QJsonObject earlier = signIn(tripItHost());
            for (auto it = earlier.begin(); it != earlier.end(); ++it)
                store.put(owner(tripItHost()), it.key().section(u'|', -1),
                          it.value().toString().toUtf8());
            signInsMadeBefore();
            QJsonObject kept;
            int entries = 0;
            const SignIns found = start(family, [&] {
                kept = store.applicationEntry();
                entries = store.entryCount();
            });
            EXPECT_TRUE(found.tripIt);
            EXPECT_FALSE(found.sync);
            EXPECT_EQ(kept, earlier);
            EXPECT_EQ(entries, 1) << "the earlier entries are left behind";
            EXPECT_EQ(UserDefaults::standard().stringForKey(QLatin1String(SecretStore::kMarkerKey)),
                      owner(tripItHost()));

            store.asks.clear();
            EXPECT_TRUE(restart(family).tripIt);
            EXPECT_EQ(store.asks, QStringList{QStringLiteral("read jetlore secrets")});
        }
        {
            // Now that a store runs, it is the one place: the file's items move in.
            SCOPED_TRACE("the file of runs without a store");
            freshInstall();
            jltest::FakeKeychain store;
            ASSERT_TRUE(files::writeAtomically(SecretStore::filePath(),
                                               QJsonDocument(signIn(syncHost())).toJson()));
            signInsMadeBefore();
            QJsonObject kept;
            bool fileLeft = true;
            const SignIns found = start(family, [&] {
                kept = store.applicationEntry();
                fileLeft = QFile::exists(SecretStore::filePath());
            });
            EXPECT_TRUE(found.sync);
            EXPECT_FALSE(found.tripIt);
            EXPECT_EQ(kept, signIn(syncHost()));
            EXPECT_FALSE(fileLeft);

            store.asks.clear();
            EXPECT_TRUE(restart(family).sync);
            EXPECT_EQ(store.asks.value(0), QStringLiteral("read jetlore secrets"));
            EXPECT_EQ(store.reads(), 1) << store.asks.join(", ").toStdString();
        }
        {
            // Nothing tells that a sign-in was made: the file answers, the store
            // is asked nothing.
            SCOPED_TRACE("the file, no sign-in known");
            freshInstall();
            jltest::FakeKeychain store;
            ASSERT_TRUE(files::writeAtomically(SecretStore::filePath(),
                                               QJsonDocument(signIn(syncHost())).toJson()));
            const SignIns found = start(family);
            EXPECT_TRUE(found.sync);
            EXPECT_EQ(store.reads(), 0) << store.asks.join(", ").toStdString();
        }
    }
}

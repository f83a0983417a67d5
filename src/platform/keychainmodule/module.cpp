// The keychain module's entry: QtKeychain's jobs behind the KeychainModule
// interface. Built as jetlore-keychain.so and loaded on the first ask.
#include <qt6keychain/keychain.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include "platform/system/keychainmodule.h"

namespace jl::keychain {

namespace {

KeychainModule::Error errorOf(QKeychain::Error e) {
    switch (e) {
        case QKeychain::NoError:
            return KeychainModule::Error::None;
        case QKeychain::EntryNotFound:
            return KeychainModule::Error::EntryNotFound;
        case QKeychain::NoBackendAvailable:
            return KeychainModule::Error::NoBackendAvailable;
        case QKeychain::AccessDenied:
            return KeychainModule::Error::AccessDenied;
        default:
            return KeychainModule::Error::Other;
    }
}

// Whether a secret store runs on the session bus or would be started there on
// demand (the bus itself answers, at once).
bool aStoreIsOnTheBus() {
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    if (!bus) return false;
    const QStringList activatable = bus->activatableServiceNames().value();
    for (const char* name : {"org.freedesktop.secrets", "org.kde.kwalletd6", "org.kde.kwalletd5",
                             "org.kde.kwalletd", "org.gnome.keyring"}) {
        const QString service = QLatin1String(name);
        if (activatable.contains(service) || bus->isServiceRegistered(service).value()) return true;
    }
    return false;
}

// A job's error. QtKeychain tells an error of the bus (no Secret Service there to
// ask) apart from a store that did not answer or refused only for KDE's wallet:
// without a store on the bus there is none to wait for.
KeychainModule::Error answerOf(QKeychain::Job* job) {
    const KeychainModule::Error e = errorOf(job->error());
    if (e == KeychainModule::Error::Other && !aStoreIsOnTheBus())
        return KeychainModule::Error::NoBackendAvailable;
    return e;
}

// Starts a job; `done` hears its answer on the main loop, and the job goes.
void run(QKeychain::Job* job, KeychainModule::Done done,
         QByteArray (*valueOf)(QKeychain::Job*) = nullptr) {
    QObject::connect(job, &QKeychain::Job::finished, job,
                     [done = std::move(done), valueOf](QKeychain::Job* j) {
                         KeychainModule::Answer a;
                         a.error = answerOf(j);
                         if (a.error == KeychainModule::Error::None && valueOf) a.data = valueOf(j);
                         if (done) done(a);
                     });
    job->start();
}

class Module : public KeychainModule {
public:
    void read(const QString& service, const QString& key, Done done) override {
        auto* job = new QKeychain::ReadPasswordJob(service);
        job->setKey(key);
        run(job, std::move(done), [](QKeychain::Job* j) {
            return static_cast<QKeychain::ReadPasswordJob*>(j)->binaryData();
        });
    }
    void write(const QString& service, const QString& key, const QByteArray& data,
               Done done) override {
        auto* job = new QKeychain::WritePasswordJob(service);
        job->setKey(key);
        job->setBinaryData(data);
        run(job, std::move(done));
    }
    void remove(const QString& service, const QString& key, Done done) override {
        auto* job = new QKeychain::DeletePasswordJob(service);
        job->setKey(key);
        run(job, std::move(done));
    }
};

}  // namespace

}  // namespace jl::keychain

extern "C" __attribute__((visibility("default"))) void* jetlore_keychain_module() {
    static jl::keychain::Module module;
    return &module;
}

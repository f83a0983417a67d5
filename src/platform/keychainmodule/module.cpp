// The keychain module's entry: QtKeychain's jobs behind the KeychainModule
// interface. Built as jetlore-keychain.so and loaded on the first ask.
#include <qt6keychain/keychain.h>

#include <QEventLoop>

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

// Runs a job to its end on the calling thread.
KeychainModule::Error runJob(QKeychain::Job& job) {
    job.setAutoDelete(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return errorOf(job.error());
}

class Module : public KeychainModule {
public:
    void read(const QString& service, const QString& key,
              std::function<void(const Answer&)> done) override {
        auto* job = new QKeychain::ReadPasswordJob(service);
        job->setKey(key);
        QObject::connect(job, &QKeychain::Job::finished, job,
                         [done = std::move(done)](QKeychain::Job* j) {
                             Answer a;
                             a.error = errorOf(j->error());
                             if (a.error == Error::None)
                                 a.data = static_cast<QKeychain::ReadPasswordJob*>(j)->binaryData();
                             done(a);
                         });
        job->start();
    }
    Answer readNow(const QString& service, const QString& key) override {
        QKeychain::ReadPasswordJob job(service);
        job.setKey(key);
        Answer a;
        a.error = runJob(job);
        if (a.error == Error::None) a.data = job.binaryData();
        return a;
    }
    Answer writeNow(const QString& service, const QString& key, const QByteArray& data) override {
        QKeychain::WritePasswordJob job(service);
        job.setKey(key);
        job.setBinaryData(data);
        return {runJob(job), {}};
    }
    Answer removeNow(const QString& service, const QString& key) override {
        QKeychain::DeletePasswordJob job(service);
        job.setKey(key);
        return {runJob(job), {}};
    }
};

}  // namespace

}  // namespace jl::keychain

extern "C" __attribute__((visibility("default"))) void* jetlore_keychain_module() {
    static jl::keychain::Module module;
    return &module;
}

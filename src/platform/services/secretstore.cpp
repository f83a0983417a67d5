/*
 * Stores, finds and removes secrets either in the system keychain through QtKeychain or in a JSON
 * file readable by its owner only. Each operation first asks activeBackend(), which settles an
 * automatic choice once and remembers it until setBackend(). Keychain jobs are asynchronous, and
 * runJob() waits for them in a nested event loop, so these calls look synchronous to the caller.
 */
#include "secretstore.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include "platform/foundation/paths.h"

namespace jl {
namespace {

const QString kServicePrefix = QStringLiteral("jetlore:");

// The keychain service name carries the attributes other than the account.
QString serviceName(const SecretItem& item) {
    return kServicePrefix + item.securityDomain + QLatin1Char('|') + item.server +
           QLatin1Char('|') + QString::number(item.type);
}

QString fileKey(const SecretItem& item) {
    return serviceName(item) + QLatin1Char('|') + item.account;
}

// Runs a QtKeychain job to its end on the calling thread.
QKeychain::Error runJob(QKeychain::Job& job) {
    // The callers keep their jobs on the stack, so the job must not delete itself when it
    // finishes.
    job.setAutoDelete(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    // User input is held back while waiting, but timers and other events still run, so other code
    // can be entered before this returns.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return job.error();
}

// A file that is absent, unreadable or not a JSON object reads as an empty set of items.
QJsonObject readFile() {
    QFile f(SecretStore::filePath());
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

bool writeFile(const QJsonObject& all) {
    QSaveFile f(SecretStore::filePath());
    if (!f.open(QIODevice::WriteOnly)) return false;
    // Owner-only before a single byte is written.
    if (!f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        f.cancelWriting();
        return false;
    }
    f.write(QJsonDocument(all).toJson(QJsonDocument::Compact));
    // The data goes to a temporary file that replaces the old one only here; commit also answers
    // false if the write before it failed, and the old file then stays.
    return f.commit();
}

}  // namespace

SecretStore& SecretStore::shared() {
    static SecretStore store;
    return store;
}

QString SecretStore::filePath() { return Paths::inDocuments(QStringLiteral("secrets.json")); }

void SecretStore::setBackend(Backend backend) {
    wanted_ = backend;
    // Drops the remembered choice, so the next use in automatic mode probes again.
    resolved_.reset();
}

SecretStore::Backend SecretStore::activeBackend() {
    if (wanted_ != Backend::Automatic) return wanted_;
    if (resolved_) return *resolved_;
    // Without a session bus address there is no secret service to ask, so the probe is skipped.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        resolved_ = Backend::File;
        return *resolved_;
    }
    // Ask once for an item that does not exist: "not found" means a store answers.
    QKeychain::ReadPasswordJob probe(kServicePrefix + QStringLiteral("probe"));
    probe.setKey(QStringLiteral("probe"));
    const QKeychain::Error e = runJob(probe);
    // Any other error, such as a denied access, selects the file, and that choice holds until
    // setBackend() is called.
    resolved_ = (e == QKeychain::NoError || e == QKeychain::EntryNotFound) ? Backend::SecretService
                                                                           : Backend::File;
    return *resolved_;
}

SecretStore::Result SecretStore::add(const SecretItem& item, const QString& value) {
    if (activeBackend() == Backend::SecretService) {
        QKeychain::WritePasswordJob job(serviceName(item));
        job.setKey(item.account);
        // Written as UTF-8 bytes, which find() decodes the same way.
        job.setBinaryData(value.toUtf8());
        const QKeychain::Error e = runJob(job);
        if (e == QKeychain::NoError) return Result::Ok;
        return e == QKeychain::NoBackendAvailable || e == QKeychain::AccessDenied
                   ? Result::Unavailable
                   : Result::Failed;
    }
    // The file is rewritten as a whole with the one entry changed; an entry with the same key is
    // replaced.
    QJsonObject all = readFile();
    all.insert(fileKey(item), value);
    return writeFile(all) ? Result::Ok : Result::Unavailable;
}

std::optional<QString> SecretStore::find(const SecretItem& item, Result* result) {
    // NotFound is the starting value, so a missing keychain entry, a missing file key and a file
    // value that is not a string all end with it.
    Result r = Result::NotFound;
    std::optional<QString> out;
    if (activeBackend() == Backend::SecretService) {
        QKeychain::ReadPasswordJob job(serviceName(item));
        job.setKey(item.account);
        const QKeychain::Error e = runJob(job);
        if (e == QKeychain::NoError) {
            out = QString::fromUtf8(job.binaryData());
            r = Result::Ok;
        } else if (e != QKeychain::EntryNotFound) {
            r = Result::Failed;
        }
    } else {
        const QJsonObject all = readFile();
        const auto it = all.find(fileKey(item));
        if (it != all.end() && it->isString()) {
            out = it->toString();
            r = Result::Ok;
        }
    }
    if (result) *result = r;
    return out;
}

SecretStore::Result SecretStore::remove(const SecretItem& item) {
    if (activeBackend() == Backend::SecretService) {
        QKeychain::DeletePasswordJob job(serviceName(item));
        job.setKey(item.account);
        const QKeychain::Error e = runJob(job);
        // Removing an item that does not exist succeeds on both backends, so a repeated removal is
        // harmless.
        return e == QKeychain::NoError || e == QKeychain::EntryNotFound ? Result::Ok
                                                                        : Result::Failed;
    }
    QJsonObject all = readFile();
    if (!all.contains(fileKey(item))) return Result::Ok;
    all.remove(fileKey(item));
    return writeFile(all) ? Result::Ok : Result::Unavailable;
}

}  // namespace jl

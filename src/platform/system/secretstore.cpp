#include "secretstore.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <utility>

#include "platform/foundation/paths.h"
#include "platform/foundation/privatefiles.h"
#include "platform/system/keychainmodule.h"

namespace jl {
namespace {

Q_LOGGING_CATEGORY(lcSecrets, "jetlore.store.secrets", QtWarningMsg)

const QString kServicePrefix = QStringLiteral("jetlore:");

// The keychain service name carries the attributes other than the account.
QString serviceName(const SecretItem& item) {
    return kServicePrefix + item.securityDomain + QLatin1Char('|') + item.server +
           QLatin1Char('|') + QString::number(item.type);
}

QString fileKey(const SecretItem& item) {
    return serviceName(item) + QLatin1Char('|') + item.account;
}

using KeychainError = KeychainModule::Error;

// The keychain module, or why there is none (then every ask answers that no
// store is available, and the file serves).
KeychainModule* keychain() {
    QString why;
    KeychainModule* module = keychainModule(&why);
    if (!module) {
        static bool told = false;
        if (!std::exchange(told, true)) qCWarning(lcSecrets).noquote() << why;
    }
    return module;
}

KeychainModule::Answer unavailable() { return {KeychainError::NoBackendAvailable, {}}; }

// Asks the keychain and waits for its answer on the calling thread.
template <typename Ask>
KeychainModule::Answer askAndWait(Ask ask) {
    KeychainModule* module = keychain();
    if (!module) return unavailable();
    qCDebug(lcSecrets) << "asking the secret store, waiting";
    const KeychainModule::Answer a = ask(*module);
    qCDebug(lcSecrets) << "the secret store answered:" << int(a.error);
    return a;
}

constexpr qint64 kMaxFileBytes = 1024 * 1024;

// The file's items: none when there is no file; nothing when it cannot be read
// or is damaged. A damaged file (not a JSON object of texts, not a regular file,
// too large) is moved aside, kept for the user, and reported: the next write
// then makes a new file instead of writing over the old items.
std::optional<QJsonObject> readFile(QString* problem) {
    const QString path = SecretStore::filePath();
    const files::ReadResult r = files::readRegularFile(path, kMaxFileBytes);
    if (r.status == files::ReadStatus::Missing) return QJsonObject();
    if (r.status == files::ReadStatus::Failed) {
        if (problem) *problem = QStringLiteral("cannot be read");
        return std::nullopt;
    }
    if (r.ok()) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(r.bytes, &error);
        bool sound = error.error == QJsonParseError::NoError && doc.isObject();
        const QJsonObject all = doc.object();
        for (auto it = all.begin(); sound && it != all.end(); ++it) sound = it->isString();
        if (sound) return all;
    }
    const QString aside = files::moveAside(path, QStringLiteral("damaged"));
    const QString what = aside.isEmpty() ? QStringLiteral("is damaged and cannot be moved aside")
                                         : QStringLiteral("was damaged and is kept as ") + aside;
    qCWarning(lcSecrets).noquote() << "the secret file" << path << what;
    if (problem) *problem = QStringLiteral("the secret file ") + what;
    SecretStore::shared().noteProblem(QStringLiteral("the secret file %1 %2").arg(path, what));
    if (aside.isEmpty()) return std::nullopt;
    return QJsonObject();
}

bool writeFile(const QJsonObject& all) {
    const QString path = SecretStore::filePath();
    if (!files::ensurePrivateFolder(QFileInfo(path).absolutePath())) return false;
    // A new owner-only file renamed over the old one.
    return files::writeAtomically(path, QJsonDocument(all).toJson(QJsonDocument::Compact));
}

}  // namespace

SecretStore& SecretStore::shared() {
    static SecretStore store;
    return store;
}

void SecretStore::noteProblem(const QString& problem) {
    std::fprintf(stderr, "jetlore: %s\n", qPrintable(problem));
    problems_ << problem;
}

QString SecretStore::filePath() { return Paths::inDocuments(QStringLiteral("secrets.json")); }

void SecretStore::setBackend(Backend backend) {
    wanted_ = backend;
    resolved_.reset();
    known_.clear();
    ++generation_;
}

// ---- reading without waiting

struct SecretStore::Reading {
    QPointer<QObject> context;
    bool hasContext = false;
    std::function<void()> done;
    int waiting = 0;
};

void SecretStore::readLater(const QList<SecretItem>& items, QObject* context,
                            std::function<void()> done) {
    auto reading = std::make_shared<Reading>();
    reading->context = context;
    reading->hasContext = context != nullptr;
    reading->done = std::move(done);
    std::optional<Backend> backend = wanted_ == Backend::Automatic ? resolved_ : wanted_;
    if (!backend && qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        backend = resolved_ = Backend::File;
    // The file is read when asked: it answers at once.
    QList<SecretItem> unknown;
    if (backend != Backend::File)
        for (const SecretItem& item : items)
            if (!known_.contains(fileKey(item))) unknown << item;
    if (unknown.isEmpty()) {
        finishReading(reading);
        return;
    }
    readFromService(unknown, reading);
}

void SecretStore::readFromService(const QList<SecretItem>& items,
                                  std::shared_ptr<Reading> reading) {
    reading->waiting = int(items.size());
    const quint64 generation = generation_;
    KeychainModule* module = keychain();
    for (const SecretItem& item : items) {
        const QString key = fileKey(item);
        const auto answered = [this, key, reading, generation](const KeychainModule::Answer& a) {
            if (generation == generation_) {
                const bool found = a.error == KeychainError::None;
                const bool answered = found || a.error == KeychainError::EntryNotFound;
                qCDebug(lcSecrets) << "the secret store answered:" << int(a.error);
                // The first answer decides which store serves.
                if (wanted_ == Backend::Automatic && !resolved_)
                    resolved_ = answered ? Backend::SecretService : Backend::File;
                if (answered && activeBackend() == Backend::SecretService)
                    known_.insert(key, found ? std::optional<QString>(QString::fromUtf8(a.data))
                                             : std::nullopt);
            }
            if (--reading->waiting == 0) finishReading(reading);
        };
        if (!module) {
            // Answered on the main loop, as the store would.
            QTimer::singleShot(0, QCoreApplication::instance(),
                               [answered] { answered(unavailable()); });
            continue;
        }
        qCDebug(lcSecrets) << "asking the secret store";
        module->read(serviceName(item), item.account, answered);
    }
}

void SecretStore::finishReading(const std::shared_ptr<Reading>& reading) {
    QTimer::singleShot(0, QCoreApplication::instance(), [reading] {
        if (reading->hasContext && !reading->context) return;
        if (reading->done) reading->done();
    });
}

SecretStore::Backend SecretStore::activeBackend() {
    if (wanted_ != Backend::Automatic) return wanted_;
    if (resolved_) return *resolved_;
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        resolved_ = Backend::File;
        return *resolved_;
    }
    // Ask once for an item that does not exist: "not found" means a store answers.
    const KeychainError e =
        askAndWait([](KeychainModule& k) {
            return k.readNow(kServicePrefix + QStringLiteral("probe"), QStringLiteral("probe"));
        }).error;
    resolved_ = (e == KeychainError::None || e == KeychainError::EntryNotFound)
                    ? Backend::SecretService
                    : Backend::File;
    return *resolved_;
}

SecretStore::Result SecretStore::add(const SecretItem& item, const QString& value) {
    if (activeBackend() == Backend::SecretService) {
        const KeychainError e =
            askAndWait([&](KeychainModule& k) {
                return k.writeNow(serviceName(item), item.account, value.toUtf8());
            }).error;
        known_.remove(fileKey(item));
        if (e == KeychainError::None) {
            known_.insert(fileKey(item), value);
            return Result::Ok;
        }
        return e == KeychainError::NoBackendAvailable || e == KeychainError::AccessDenied
                   ? Result::Unavailable
                   : Result::Failed;
    }
    std::optional<QJsonObject> all = readFile(nullptr);
    if (!all) return Result::Failed;
    all->insert(fileKey(item), value);
    return writeFile(*all) ? Result::Ok : Result::Unavailable;
}

std::optional<QString> SecretStore::find(const SecretItem& item, Result* result) {
    Result r = Result::NotFound;
    std::optional<QString> out;
    if (activeBackend() == Backend::SecretService) {
        if (const auto it = known_.constFind(fileKey(item)); it != known_.constEnd()) {
            out = *it;
            if (result) *result = out ? Result::Ok : Result::NotFound;
            return out;
        }
        const KeychainModule::Answer a = askAndWait(
            [&](KeychainModule& k) { return k.readNow(serviceName(item), item.account); });
        if (a.error == KeychainError::None) {
            out = QString::fromUtf8(a.data);
            r = Result::Ok;
            known_.insert(fileKey(item), out);
        } else if (a.error != KeychainError::EntryNotFound) {
            r = Result::Failed;
        } else {
            known_.insert(fileKey(item), std::nullopt);
        }
    } else {
        QString problem;
        const std::optional<QJsonObject> all = readFile(&problem);
        if (!all) {
            r = Result::Failed;
        } else if (const auto it = all->find(fileKey(item)); it != all->end()) {
            out = it->toString();
            r = Result::Ok;
        } else if (!problem.isEmpty()) {
            r = Result::Failed;  // its items went aside with the damaged file
        }
    }
    if (result) *result = r;
    return out;
}

SecretStore::Result SecretStore::remove(const SecretItem& item) {
    if (activeBackend() == Backend::SecretService) {
        const KeychainError e = askAndWait([&](KeychainModule& k) {
                                    return k.removeNow(serviceName(item), item.account);
                                }).error;
        const bool gone = e == KeychainError::None || e == KeychainError::EntryNotFound;
        if (gone)
            known_.insert(fileKey(item), std::nullopt);
        else
            known_.remove(fileKey(item));
        return gone ? Result::Ok : Result::Failed;
    }
    std::optional<QJsonObject> all = readFile(nullptr);
    if (!all) return Result::Failed;
    if (!all->contains(fileKey(item))) return Result::Ok;
    all->remove(fileKey(item));
    return writeFile(*all) ? Result::Ok : Result::Unavailable;
}

}  // namespace jl

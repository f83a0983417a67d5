/*
 * Keeps secrets as one JSON object of texts, held either in a single keychain entry or in a
 * private file. The keychain is read once, from startRead through entryAnswered and takeOver to
 * endRead, after which entry_ serves lookups from memory. Adding and removing change a copy, write
 * it whole and update entry_ once the store confirms. A marker in the user defaults names the
 * owners the keychain holds, which spares a read for any other owner. Each asynchronous answer is
 * checked against generation_, so that one from before a change of backend is ignored.
 */
#include "secretstore.h"

#include <QCoreApplication>
#include <QEventLoop>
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
#include "platform/foundation/userdefaults.h"
#include "platform/system/keychainmodule.h"

namespace jl {
namespace {

Q_LOGGING_CATEGORY(lcSecrets, "jetlore.store.secrets", QtWarningMsg)

const QString kServicePrefix = QStringLiteral("jetlore:");

// The keychain service name carries the attributes other than the account.
QString serviceName(const SecretItem& item) {
    // Domain d, server s and type 1 give "jetlore:d|s|1". This text is the item's owner in the
    // marker and was the service name of its own earlier keychain entry.
    return kServicePrefix + item.securityDomain + QLatin1Char('|') + item.server +
           QLatin1Char('|') + QString::number(item.type);
}

// The item's key in the file and in the one keychain entry alike, which lets takeOver merge them
// key by key. Account ann under the owner "jetlore:d|s|1" gives "jetlore:d|s|1|ann", and ownerOf
// cuts at the last bar to get the owner back.
QString fileKey(const SecretItem& item) {
    return serviceName(item) + QLatin1Char('|') + item.account;
}

using KeychainError = KeychainModule::Error;

// The owner of an item (its address without the account) and the owner of a key.
QString ownerOf(const QString& key) { return key.left(key.lastIndexOf(QLatin1Char('|'))); }

// The keychain module, or why there is none (then every ask answers that no
// store is available, and the file serves).
KeychainModule* keychain() {
    QString why;
    KeychainModule* module = keychainModule(&why);
    if (!module) {
        static bool told = false;
        // Each ask comes through here again, so the reason is logged only the first time.
        if (!std::exchange(told, true)) qCWarning(lcSecrets).noquote() << why;
    }
    return module;
}

// The owners the user defaults name as held by the Secret Service.
bool hasMarker() { return UserDefaults::standard().hasKey(QLatin1String(SecretStore::kMarkerKey)); }
QSet<QString> markedOwners() {
    // Split at spaces, as mark() joins the names: "jetlore:d|s|1 jetlore:d|t|1" gives two owners.
    const QStringList names = UserDefaults::standard()
                                  .stringForKey(QLatin1String(SecretStore::kMarkerKey))
                                  .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return QSet<QString>(names.begin(), names.end());
}

QByteArray entryBytes(const QJsonObject& all) {
    return QJsonDocument(all).toJson(QJsonDocument::Compact);
}

// An object of texts, or nothing.
std::optional<QJsonObject> textsOf(const QByteArray& bytes) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    // One value that is not a text rejects the whole object, because the readers take values with
    // toString(), which would turn a number or an object into an empty secret.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonObject all = doc.object();
    for (auto it = all.begin(); it != all.end(); ++it)
        if (!it->isString()) return std::nullopt;
    return all;
}

// The file's items: none when there is no file; nothing when it cannot be read
// or is damaged. A damaged file (not a JSON object of texts, not a regular file,
// too large) is moved aside, kept for the user, and reported: the next write
// then makes a new file instead of writing over the old items.
std::optional<QJsonObject> readFile(QString* problem) {
    const QString path = SecretStore::filePath();
    const files::ReadResult r = files::readRegularFile(path, SecretStore::kMaxFileBytes);
    // A missing file counts as an empty one, so the first add can create it.
    if (r.status == files::ReadStatus::Missing) return QJsonObject();
    // The file stays where it is, and the empty answer keeps fileAdd and fileRemove from writing
    // over items that may be readable later.
    if (r.status == files::ReadStatus::Failed) {
        if (problem) *problem = QStringLiteral("cannot be read");
        return std::nullopt;
    }
    if (r.ok()) {
        if (auto all = textsOf(r.bytes)) return all;
    }
    const QString aside = files::moveAside(path, QStringLiteral("damaged"));
    const QString what = aside.isEmpty() ? QStringLiteral("is damaged and cannot be moved aside")
                                         : QStringLiteral("was damaged and is kept as ") + aside;
    qCWarning(lcSecrets).noquote() << "the secret file" << path << what;
    if (problem) *problem = QStringLiteral("the secret file ") + what;
    SecretStore::shared().noteProblem(QStringLiteral("the secret file %1 %2").arg(path, what));
    // A damaged file still in place must not be overwritten, so the callers get nothing. Once it
    // is moved aside they get an empty object and may start a new file.
    if (aside.isEmpty()) return std::nullopt;
    return QJsonObject();
}

bool writeFile(const QJsonObject& all) {
    const QString path = SecretStore::filePath();
    const QByteArray bytes = entryBytes(all);
    // Never a file the next read would take for damaged and set aside.
    if (bytes.size() > SecretStore::kMaxFileBytes) {
        qCWarning(lcSecrets).noquote() << "the secret file" << path << "would grow beyond"
                                       << SecretStore::kMaxFileBytes << "bytes: not written";
        return false;
    }
    if (!files::ensurePrivateFolder(QFileInfo(path).absolutePath())) return false;
    // A new owner-only file renamed over the old one.
    return files::writeAtomically(path, bytes);
}

// The file's value of the item.
std::optional<QString> fileFind(const SecretItem& item, SecretStore::Result* result) {
    // Tells a file just set aside from one that merely lacks the item: both come back as an
    // object, but only the first fills problem and gives Failed. The next find sees no file any
    // more and answers NotFound.
    QString problem;
    const std::optional<QJsonObject> all = readFile(&problem);
    SecretStore::Result r = SecretStore::Result::NotFound;
    std::optional<QString> out;
    if (!all) {
        r = SecretStore::Result::Failed;
    } else if (const auto it = all->find(fileKey(item)); it != all->end()) {
        out = it->toString();
        r = SecretStore::Result::Ok;
    } else if (!problem.isEmpty()) {
        r = SecretStore::Result::Failed;  // its items went aside with the damaged file
    }
    if (result) *result = r;
    return out;
}

SecretStore::Result fileAdd(const SecretItem& item, const QString& value) {
    // The whole file is read, changed and written again, so an unreadable one ends the call here
    // rather than losing the other items.
    std::optional<QJsonObject> all = readFile(nullptr);
    if (!all) return SecretStore::Result::Failed;
    all->insert(fileKey(item), value);
    return writeFile(*all) ? SecretStore::Result::Ok : SecretStore::Result::Unavailable;
}

SecretStore::Result fileRemove(const SecretItem& item) {
    // Removing what is not there succeeds, and neither this case nor a missing key below writes
    // anything.
    if (!files::exists(SecretStore::filePath())) return SecretStore::Result::Ok;
    std::optional<QJsonObject> all = readFile(nullptr);
    if (!all) return SecretStore::Result::Failed;
    if (!all->contains(fileKey(item))) return SecretStore::Result::Ok;
    all->remove(fileKey(item));
    return writeFile(*all) ? SecretStore::Result::Ok : SecretStore::Result::Unavailable;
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
    entry_ = {};
    loaded_ = false;
    readFailed_ = false;
    // An ask still under way holds the old number, so its answer will be ignored and cannot end
    // the read any more. That is why endRead() is called here: otherwise those waiting for the
    // read would never be released.
    ++generation_;
    if (reading_) endRead();
}

// Tells takeOver which items may have keychain entries of their own, and which user defaults key
// shows that their owner signed in before. It has to run before the first read, since a take-over
// looks only at what is remembered by then.
void SecretStore::rememberItems(const QList<SecretItem>& items, const QString& signInKey) {
    for (const SecretItem& item : items) {
        remembered_.insert(fileKey(item), item);
        signInKeys_.insert(serviceName(item), signInKey);
    }
}

bool SecretStore::usesFile() {
    if (wanted_ != Backend::Automatic) return wanted_ == Backend::File;
    // Without a session bus address the file is chosen at once, with no ask. With one, an
    // automatic choice stays open until the first answer, and counts as not the file until then.
    if (!resolved_ && qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        resolved_ = Backend::File;
    return resolved_ == Backend::File;
}

bool SecretStore::signedInBefore(const QString& owner) const {
    const QString signInKey = signInKeys_.value(owner);
    // Matters only while there is no marker: once one is written it alone names the owners worth
    // asking for, and this answers false.
    return !hasMarker() && !signInKey.isEmpty() && UserDefaults::standard().hasKey(signInKey);
}

bool SecretStore::mustAsk(const SecretItem& item) {
    // Once the entry is loaded, or when the file serves, an answer needs no wait. Otherwise only
    // an owner that is marked, or that signed in before there was a marker, is worth a read.
    if (usesFile() || loaded_) return false;
    const QString owner = serviceName(item);
    return markedOwners().contains(owner) || signedInBefore(owner);
}

bool SecretStore::knownWithoutWaiting(const QList<SecretItem>& items) {
    for (const SecretItem& item : items)
        if (mustAsk(item)) return false;
    return true;
}

// ---- the one read

void SecretStore::startRead() {
    // Set before the ask, so that an answer arriving within the call can clear it through
    // endRead() and loadAndWait() sees that the read is over.
    reading_ = true;
    readFailed_ = false;
    const quint64 generation = generation_;
    qCDebug(lcSecrets) << "asking the secret store";
    KeychainModule* module = keychain();
    if (!module) {
        // Answered on the main loop, as the store would.
        QTimer::singleShot(0, QCoreApplication::instance(), [this, generation] {
            if (generation == generation_)
                entryAnswered(int(KeychainError::NoBackendAvailable), {});
        });
        return;
    }
    module->read(QLatin1String(kServiceName), QLatin1String(kServiceKey),
                 [this, generation](const KeychainModule::Answer& a) {
                     if (generation != generation_) return;
                     entryAnswered(int(a.error), a.data);
                 });
}

void SecretStore::entryAnswered(int answer, const QByteArray& data) {
    const auto error = KeychainError(answer);
    qCDebug(lcSecrets) << "the secret store answered:" << answer;
    switch (error) {
        case KeychainError::None:
            if (auto all = textsOf(data)) {
                entry_ = *all;
            } else {
                // A damaged entry is treated as an empty one and still counts as read, so the next
                // add writes a new object over it.
                entry_ = {};
                noteProblem(
                    QStringLiteral("the secret store's entry of Jetlore is damaged: "
                                   "it is replaced at the next sign-in"));
            }
            break;
        case KeychainError::EntryNotFound:
            entry_ = {};
            break;
        case KeychainError::NoBackendAvailable:
            // No store runs: the file serves.
            if (wanted_ == Backend::Automatic) {
                // loaded_ stays false here, but usesFile() is now true, which is how loadAndWait()
                // reports success and its callers know to turn to the file. With the keychain
                // demanded by setBackend the file may not step in, and the read fails instead.
                resolved_ = Backend::File;
            } else {
                readFailed_ = true;
            }
            endRead();
            return;
        default:
            // A store runs and did not answer in time, or refused: what it holds is
            // not known, and nothing stands in for it.
            qCWarning(lcSecrets) << "the secret store did not answer:" << answer;
            // Makes find() answer Failed without asking again. The choice of store is left open,
            // so a later add, remove or readLater starts a new read.
            readFailed_ = true;
            endRead();
            return;
    }
    // Reached with an entry or with none found: both show that a store is running.
    if (wanted_ == Backend::Automatic) resolved_ = Backend::SecretService;
    takeOver();
}

// What an earlier version kept elsewhere comes into the one entry: each item's
// own entry (read once, on an install without the marker, for the owners whose
// sign-in it made: no other is asked for) and the file of runs without a store.
void SecretStore::takeOver() {
    KeychainModule* module = keychain();
    QList<SecretItem> earlier;
    if (module)
        for (const SecretItem& item : std::as_const(remembered_))
            if (signedInBefore(serviceName(item))) earlier << item;
    if (earlier.isEmpty()) {
        finishTakeOver({}, {});
        return;
    }
    struct Found {
        QJsonObject values;
        QList<SecretItem> items;
        qsizetype waiting = 0;
    };
    auto found = std::make_shared<Found>();
    // Set to the full count before the first ask, so that an answer arriving within read() cannot
    // bring it to zero while others are still to be asked.
    found->waiting = earlier.size();
    const quint64 generation = generation_;
    for (const SecretItem& item : earlier) {
        qCDebug(lcSecrets) << "asking the secret store";
        module->read(serviceName(item), item.account,
                     [this, found, item, generation](const KeychainModule::Answer& a) {
                         if (generation != generation_) return;
                         if (a.error == KeychainError::None) {
                             found->values.insert(fileKey(item), QString::fromUtf8(a.data));
                             found->items << item;
                         }
                         // Items that were not found or failed count down too, so the last answer
                         // goes on whatever the results were.
                         if (--found->waiting == 0) finishTakeOver(found->values, found->items);
                     });
    }
}

void SecretStore::finishTakeOver(const QJsonObject& earlier,
                                 const QList<SecretItem>& earlierItems) {
    // The keychain's entry wins over the items' earlier entries, and those win over the file,
    // because takeIn adds only keys not yet there. If the entry has "a" for a key, the earlier one
    // "b" and the file "c", then "a" stays and this key alone calls for no write.
    QJsonObject all = entry_;
    bool changed = false;
    const auto takeIn = [&](const QJsonObject& from) {
        for (auto it = from.begin(); it != from.end(); ++it)
            if (!all.contains(it.key())) {
                all.insert(it.key(), it.value());
                changed = true;
            }
    };
    takeIn(earlier);
    std::optional<QJsonObject> file;
    if (files::exists(filePath())) file = readFile(nullptr);
    if (file) takeIn(*file);
    KeychainModule* module = keychain();
    if (!changed || !module) {
        // With a marker in place signedInBefore() answers false, so later runs no longer ask for
        // the items' earlier entries.
        if (!hasMarker()) mark(entry_);
        loaded_ = true;
        endRead();
        return;
    }
    const quint64 generation = generation_;
    const bool fromFile = file.has_value();
    qCDebug(lcSecrets) << "asking the secret store";
    module->write(QLatin1String(kServiceName), QLatin1String(kServiceKey), entryBytes(all),
                  [this, all, earlierItems, fromFile, generation](const KeychainModule::Answer& a) {
                      if (generation != generation_) return;
                      // Known for this run either way; kept in one place once written.
                      entry_ = all;
                      if (a.error == KeychainError::None) {
                          // The earlier copies go only after the store has confirmed the merged
                          // entry. When the write fails, the marker, the earlier entries and the
                          // file stay as they were, and another run can take them over again.
                          mark(all);
                          if (KeychainModule* k = keychain())
                              for (const SecretItem& item : earlierItems)
                                  k->remove(serviceName(item), item.account,
                                            [](const KeychainModule::Answer&) {});
                          if (fromFile) QFile::remove(filePath());
                      } else {
                          qCWarning(lcSecrets)
                              << "the secret store did not keep what it took over:" << int(a.error);
                      }
                      loaded_ = true;
                      endRead();
                  });
}

void SecretStore::endRead() {
    reading_ = false;
    // The list is emptied before the calls, so a waiter that asks for another read joins a fresh
    // list instead of changing the one being walked.
    for (auto& waiter : std::exchange(readWaiters_, {})) waiter();
}

bool SecretStore::loadAndWait() {
    if (loaded_) return true;
    if (!reading_) startRead();
    // If the answer came within startRead(), the read has ended already, and a loop started now
    // would have nobody to quit it.
    if (reading_) {
        QEventLoop loop;
        // The waiter stays in readWaiters_ if the loop ends for another reason, such as the
        // application quitting. The pointer is null by then, and the waiter does nothing.
        QPointer<QEventLoop> waiting(&loop);
        readWaiters_.push_back([waiting] {
            if (waiting) waiting->quit();
        });
        qCDebug(lcSecrets) << "waiting for the secret store";
        // Timers and the store's answer are still handled while waiting; mouse and keyboard input
        // is held back until the loop ends.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // True in two cases: the entry is in memory, or the read found no store and the file took
    // over. The callers test usesFile() or loaded_ again to tell which.
    return loaded_ || usesFile();
}

SecretStore::Result SecretStore::writeAndWait(const QJsonObject& all) {
    KeychainModule* module = keychain();
    if (!module) return Result::Unavailable;
    // Shared with the callback, which may still run after this function has returned.
    auto answer = std::make_shared<std::optional<KeychainModule::Answer>>();
    QEventLoop loop;
    QPointer<QEventLoop> waiting(&loop);
    const quint64 generation = generation_;
    qCDebug(lcSecrets) << "asking the secret store, waiting";
    module->write(QLatin1String(kServiceName), QLatin1String(kServiceKey), entryBytes(all),
                  [answer, waiting](const KeychainModule::Answer& a) {
                      *answer = a;
                      if (waiting) waiting->quit();
                  });
    // The loop is skipped when the answer came within write(), since its quit would have come
    // before the loop started.
    if (!*answer) loop.exec(QEventLoop::ExcludeUserInputEvents);
    // There is no answer when the loop was ended from elsewhere. A changed generation means the
    // backend was switched during the wait, and then entry_ belongs to the new one and must not be
    // overwritten.
    if (!*answer || generation != generation_) return Result::Unavailable;
    const KeychainError e = (*answer)->error;
    qCDebug(lcSecrets) << "the secret store answered:" << int(e);
    if (e == KeychainError::None) {
        entry_ = all;
        mark(all);
        return Result::Ok;
    }
    // Unavailable says that no store would take the value; other errors are Failed.
    return e == KeychainError::NoBackendAvailable || e == KeychainError::AccessDenied
               ? Result::Unavailable
               : Result::Failed;
}

// Writes the distinct owners of the entry's keys: two accounts under "jetlore:d|s|1" give that
// name once. Sorting makes equal sets give equal text, so the comparison below can skip a needless
// write to the user defaults.
void SecretStore::mark(const QJsonObject& all) {
    QStringList owners;
    for (auto it = all.begin(); it != all.end(); ++it) {
        const QString owner = ownerOf(it.key());
        if (!owners.contains(owner)) owners << owner;
    }
    owners.sort();
    UserDefaults& d = UserDefaults::standard();
    const QString value = owners.join(QLatin1Char(' '));
    if (d.hasKey(QLatin1String(kMarkerKey)) && d.stringForKey(QLatin1String(kMarkerKey)) == value)
        return;
    d.setString(QLatin1String(kMarkerKey), value);
    d.synchronize();
}

// ---- reading without waiting

namespace {
struct Reading {
    QPointer<QObject> context;
    // The pointer is null both when no context was given and when it has been destroyed. Only in
    // the second case must done be dropped, and this flag tells them apart.
    bool hasContext = false;
    std::function<void()> done;
};
}  // namespace

void SecretStore::readLater(const QList<SecretItem>& items, QObject* context,
                            std::function<void()> done) {
    auto reading = std::make_shared<Reading>();
    reading->context = context;
    reading->hasContext = context != nullptr;
    reading->done = std::move(done);
    const auto finish = [reading] {
        // Even when nothing has to be read, done runs from the main loop and not within
        // readLater().
        QTimer::singleShot(0, QCoreApplication::instance(), [reading] {
            if (reading->hasContext && !reading->context) return;
            if (reading->done) reading->done();
        });
    };
    if (knownWithoutWaiting(items)) {
        finish();
        return;
    }
    // Queued before the read starts, so that a read ending within startRead() still reaches it. A
    // read already under way serves this caller too.
    readWaiters_.push_back(finish);
    if (!reading_) startRead();
}

// ---- the calls that wait

SecretStore::Result SecretStore::add(const SecretItem& item, const QString& value) {
    if (!usesFile()) {
        // The keychain entry is written whole, so the items it already holds must be known first;
        // writing without them would erase them.
        if (!loadAndWait()) return Result::Unavailable;
        // Asked again because the read may just have found that no store runs, and then the value
        // goes to the file below.
        if (!usesFile()) {
            QJsonObject all = entry_;
            all.insert(fileKey(item), value);
            return writeAndWait(all);
        }
    }
    return fileAdd(item, value);
}

std::optional<QString> SecretStore::find(const SecretItem& item, Result* result) {
    if (!usesFile() && (loaded_ || mustAsk(item))) {
        // A read that failed is not tried again by a find: the store is asked
        // again when something is to be kept, or read anew (readLater).
        const bool gaveUp = !loaded_ && readFailed_ && !reading_;
        if (gaveUp || !loadAndWait()) {
            if (result) *result = Result::Failed;
            return std::nullopt;
        }
        // When the wait succeeded but nothing is loaded, the read settled on the file, and the
        // search goes on there.
        if (loaded_) {
            const auto it = entry_.constFind(fileKey(item));
            const bool found = it != entry_.constEnd();
            if (result) *result = found ? Result::Ok : Result::NotFound;
            return found ? std::optional<QString>(it->toString()) : std::nullopt;
        }
    }
    // The file: the store in use, or what a run without a store kept while none
    // is to be asked.
    return fileFind(item, result);
}

SecretStore::Result SecretStore::remove(const SecretItem& item) {
    if (!usesFile() && (loaded_ || mustAsk(item))) {
        // Unlike find(), this asks the store again after a failed read, since a secret that should
        // go must not be left behind unnoticed.
        if (!loadAndWait()) return Result::Failed;
        if (loaded_) {
            if (!entry_.contains(fileKey(item))) return Result::Ok;
            QJsonObject all = entry_;
            all.remove(fileKey(item));
            // Any failure to write becomes Failed, as the item is then still in the store; add()
            // passes Unavailable on instead.
            return writeAndWait(all) == Result::Ok ? Result::Ok : Result::Failed;
        }
    }
    // Reached when the file serves, or when the keychain is not known to hold anything of this
    // owner.
    return fileRemove(item);
}

}  // namespace jl

#pragma once
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QObject;

namespace jl {

// One secret's address: the attributes of an internet-password item. Items are
// kept apart by all four, so two services with equal account names never see
// each other's values.
struct SecretItem {
    QString securityDomain;
    QString server;
    QString account;
    quint32 type = 0;
};

// The secret store: the desktop's Secret Service (through QtKeychain) when one
// runs, else an owner-only (0600) file in the documents folder. Every failure is
// a result, never an exception; values are never logged.
//
// A desktop's store may take long to answer (one that D-Bus starts on demand and
// that asks its user first can keep a call waiting for D-Bus's 25 seconds), so
// the application reads what it needs with readLater, which never waits: once its
// items are in, find() answers them from memory. The other calls wait for the
// store's answer.
class SecretStore {
public:
    enum class Result { Ok, NotFound, Unavailable, Failed };

    static SecretStore& shared();

    // Adds the item or replaces the value of the item with the same address.
    Result add(const SecretItem& item, const QString& value);
    // The item's value; nothing when it is absent or the store cannot be read.
    std::optional<QString> find(const SecretItem& item, Result* result = nullptr);
    // Removes the item; removing an absent item is Ok.
    Result remove(const SecretItem& item);

    // Reads the items without waiting (deciding the store on the way, when that is
    // still open); `done` runs on the main loop once every one has answered,
    // unless `context` went first. Later finds of them answer from memory; a
    // store that failed to answer is asked again by those finds.
    void readLater(const QList<SecretItem>& items, QObject* context, std::function<void()> done);

    enum class Backend { Automatic, SecretService, File };
    // Automatic: the Secret Service when a session bus is there and answers,
    // else the file. Tests pin the file.
    void setBackend(Backend backend);
    Backend activeBackend();
    // The store in use once that is decided (Automatic: when the desktop's store
    // answered, or when no session bus runs), without asking anything.
    std::optional<Backend> decidedBackend() const {
        return wanted_ != Backend::Automatic ? std::optional<Backend>(wanted_) : resolved_;
    }
    // The file used when no Secret Service runs.
    static QString filePath();

    // What went wrong with the file since last asked (a damaged file moved
    // aside), for the start to report; each problem once.
    QStringList takeProblems() { return std::exchange(problems_, {}); }
    // Also said on stderr at once.
    void noteProblem(const QString& problem);

private:
    SecretStore() = default;
    struct Reading;
    void readFromService(const QList<SecretItem>& items, std::shared_ptr<Reading> reading);
    void finishReading(const std::shared_ptr<Reading>& reading);

    Backend wanted_ = Backend::Automatic;
    std::optional<Backend> resolved_;
    QStringList problems_;
    // What the Secret Service answered or was told, by item: a value, or none for
    // an item it does not hold.
    QHash<QString, std::optional<QString>> known_;
    // Answers to reads of an earlier choice of store are not taken.
    quint64 generation_ = 0;
};

}  // namespace jl

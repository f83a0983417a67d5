#pragma once
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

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
// runs, else an owner-only (0600) file in the documents folder, never both: a
// store that runs and is slow to answer (a wallet waiting for its password) is
// waited for, never stood in for by the file. Every failure is a result, never an
// exception; values are never logged.
//
// The Secret Service holds all the application's secrets in one entry, read in
// one ask that every owner shares. It is asked only when a secret is needed or
// known to be there: the user defaults name the owners whose secrets it holds
// (kMarkerKey, names only), so a start of a user who never kept a secret there
// asks it nothing (a desktop whose wallet does not exist yet would show its
// creation wizard to every ask). An earlier version kept each item in an entry of
// its own, and a file when no store answered: the first read on an install
// without the marker takes over the entries of the items the owners remember
// (rememberItems) whose sign-in it made, the file's too once a store answers,
// and leaves one place.
//
// A desktop's store may take long to answer (one that D-Bus starts on demand and
// that asks its user first can keep a call waiting for D-Bus's 25 seconds), so
// the application reads what it needs with readLater, which never waits: once
// its items are in, find() answers them from memory. The other calls wait for
// the store's answer.
class SecretStore {
public:
    enum class Result { Ok, NotFound, Unavailable, Failed };

    static SecretStore& shared();

    // The user-defaults key that names the owners (an item's address without its
    // account) whose secrets the Secret Service holds, separated by spaces.
    static constexpr const char* kMarkerKey = "SecretServiceHolds";
    // The Secret Service entry that holds them all (service, key).
    static constexpr const char* kServiceName = "jetlore";
    static constexpr const char* kServiceKey = "secrets";

    // Adds the item or replaces the value of the item with the same address.
    Result add(const SecretItem& item, const QString& value);
    // The item's value; nothing when it is absent or the store cannot be read.
    // After a read of the store that failed, it answers Failed without asking again.
    std::optional<QString> find(const SecretItem& item, Result* result = nullptr);
    // Removes the item; removing an absent item is Ok.
    Result remove(const SecretItem& item);

    // The items an owner keeps, and the user-defaults key that an earlier
    // version's sign-in left beside them (its expiry date, the account's name):
    // while it is there, an install without the marker reads them from the store.
    void rememberItems(const QList<SecretItem>& items, const QString& signInKey);

    // Reads the items without waiting (asking the store only when it is to be
    // asked, see above; a read that failed is tried again); `done` runs on the
    // main loop once they are known or the store failed to answer, unless
    // `context` went first. Later finds of them answer from memory.
    void readLater(const QList<SecretItem>& items, QObject* context, std::function<void()> done);
    // Whether the items' values are known without waiting for the store.
    bool knownWithoutWaiting(const QList<SecretItem>& items);
    // Whether the store failed to answer its last read (it did not answer in
    // time, or refused): what it holds is not known.
    bool readFailed() const { return readFailed_; }

    enum class Backend { Automatic, SecretService, File };
    // Automatic: the Secret Service when a session bus is there and a store
    // answers on it, else the file. Tests pin the file.
    void setBackend(Backend backend);
    // The store in use once that is decided (Automatic: when the desktop's store
    // answered, or when no session bus runs), without asking anything.
    std::optional<Backend> decidedBackend() const {
        return wanted_ != Backend::Automatic ? std::optional<Backend>(wanted_) : resolved_;
    }
    // The file used when no Secret Service runs.
    static QString filePath();
    // The most of it that is read (a larger file is damaged); a write that would
    // make it larger is refused, the file left as it was.
    static constexpr qint64 kMaxFileBytes = 1024 * 1024;

    // What went wrong with the file since last asked (a damaged file moved
    // aside), for the start to report; each problem once.
    QStringList takeProblems() { return std::exchange(problems_, {}); }
    // Also said on stderr at once.
    void noteProblem(const QString& problem);

private:
    SecretStore() = default;
    bool usesFile();
    bool mustAsk(const SecretItem& item);
    // An install without the marker whose defaults keep the owner's sign-in key.
    bool signedInBefore(const QString& owner) const;
    // One read of the store's entry, shared by whoever needs it.
    void startRead();
    void entryAnswered(int error, const QByteArray& data);
    void takeOver();
    void finishTakeOver(const QJsonObject& earlier, const QList<SecretItem>& earlierItems);
    void endRead();
    // Reads the store's entry if that has not been done, waiting for it.
    bool loadAndWait();
    // Writes `all` as the store's entry, waiting for the answer.
    Result writeAndWait(const QJsonObject& all);
    void mark(const QJsonObject& all);

    Backend wanted_ = Backend::Automatic;
    std::optional<Backend> resolved_;
    QStringList problems_;
    // The store's entry as last read or written: item key to value.
    QJsonObject entry_;
    bool loaded_ = false;
    bool reading_ = false;
    bool readFailed_ = false;
    std::vector<std::function<void()>> readWaiters_;
    // The items the owners remember, and the key of each owner's sign-in.
    QHash<QString, SecretItem> remembered_;
    QHash<QString, QString> signInKeys_;
    // Answers to reads of an earlier choice of store are not taken.
    quint64 generation_ = 0;
};

}  // namespace jl

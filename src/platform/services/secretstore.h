#pragma once
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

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

    enum class Backend { Automatic, SecretService, File };
    // Automatic: the Secret Service when a session bus is there and answers,
    // else the file. Tests pin the file.
    void setBackend(Backend backend);
    Backend activeBackend();
    // The file used when no Secret Service runs.
    static QString filePath();

    // What went wrong with the file since last asked (a damaged file moved
    // aside), for the start to report; each problem once.
    QStringList takeProblems() { return std::exchange(problems_, {}); }
    // Also said on stderr at once.
    void noteProblem(const QString& problem);

private:
    SecretStore() = default;
    Backend wanted_ = Backend::Automatic;
    std::optional<Backend> resolved_;
    QStringList problems_;
};

}  // namespace jl

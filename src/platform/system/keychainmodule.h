#pragma once
// The desktop's Secret Service (through QtKeychain) behind a small interface. It
// lives in the module jetlore-keychain.so, loaded on the first ask, so that the
// start loads nothing of QtKeychain (a library bound at every start otherwise).
#include <QByteArray>
#include <QString>
#include <functional>

namespace jl {

class KeychainModule {
public:
    enum class Error { None, EntryNotFound, NoBackendAvailable, AccessDenied, Other };
    struct Answer {
        Error error = Error::Other;
        QByteArray data;  // a read's value, when found
    };
    using Done = std::function<void(const Answer&)>;
    virtual ~KeychainModule() = default;
    // Each asks without waiting: `done` runs on the main loop with the answer.
    virtual void read(const QString& service, const QString& key, Done done) = 0;
    virtual void write(const QString& service, const QString& key, const QByteArray& data,
                       Done done) = 0;
    virtual void remove(const QString& service, const QString& key, Done done) = 0;
};

// The module, loaded on the first call; null (with the reason) when it cannot be.
KeychainModule* keychainModule(QString* error = nullptr);
bool keychainModuleLoaded();
// Puts a store of the test's own in the desktop's place (null: the desktop's again).
void setKeychainModuleForTests(KeychainModule* module);

inline constexpr const char* kKeychainModuleFile = "jetlore-keychain.so";
inline constexpr const char* kKeychainModuleEntry = "jetlore_keychain_module";

}  // namespace jl

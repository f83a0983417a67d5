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
    virtual ~KeychainModule() = default;
    // Asks for a value without waiting: `done` runs on the main loop with the answer.
    virtual void read(const QString& service, const QString& key,
                      std::function<void(const Answer&)> done) = 0;
    // These wait for the store's answer (running a local loop meanwhile).
    virtual Answer readNow(const QString& service, const QString& key) = 0;
    virtual Answer writeNow(const QString& service, const QString& key, const QByteArray& data) = 0;
    virtual Answer removeNow(const QString& service, const QString& key) = 0;
};

// The module, loaded on the first call; null (with the reason) when it cannot be.
KeychainModule* keychainModule(QString* error = nullptr);
bool keychainModuleLoaded();

inline constexpr const char* kKeychainModuleFile = "jetlore-keychain.so";
inline constexpr const char* kKeychainModuleEntry = "jetlore_keychain_module";

}  // namespace jl

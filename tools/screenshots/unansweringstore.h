#pragma once
// A desktop secret store that keeps its callers waiting (a wallet waiting for its
// password), or that answers that it could not, for the shots of screens that
// wait for it.
#include <QObject>
#include <optional>

#include "platform/foundation/userdefaults.h"
#include "platform/system/keychainmodule.h"
#include "platform/system/secretstore.h"

namespace jl::shots {

// In place of the desktop's store for as long as `screen` lives; the store is
// said to hold a sign-in to `host`, kept at an earlier run.
class UnansweringStore : public KeychainModule, public QObject {
public:
    UnansweringStore(QObject* screen, const QString& host, std::optional<Error> answer)
        : QObject(screen), answer_(answer), bus_(qgetenv("DBUS_SESSION_BUS_ADDRESS")) {
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/shots");
        setKeychainModuleForTests(this);
        SecretStore::shared().setBackend(SecretStore::Backend::Automatic);
        UserDefaults::standard().setString(
            QLatin1String(SecretStore::kMarkerKey),
            QStringLiteral("jetlore:%1|%1|%2").arg(host).arg(0x6f617574));
    }
    ~UnansweringStore() override {
        setKeychainModuleForTests(nullptr);
        SecretStore::shared().setBackend(SecretStore::Backend::File);
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus_);
    }
    void read(const QString&, const QString&, Done done) override {
        if (answer_) done(Answer{*answer_, {}});
    }
    void write(const QString&, const QString&, const QByteArray&, Done) override {}
    void remove(const QString&, const QString&, Done) override {}

private:
    std::optional<Error> answer_;
    QByteArray bus_;
};

}  // namespace jl::shots

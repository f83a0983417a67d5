#pragma once
#include <QByteArray>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <optional>
#include <vector>

#include "platform/system/keychainmodule.h"
#include "platform/system/secretstore.h"

namespace jltest {

// A desktop secret store of the test's own in place of QtKeychain's, for as long
// as it lives: its entries in memory, a record of every ask, and answers given on
// a later turn of the main loop. A slow store keeps its reads' answers until the
// test gives them (answerReads), as a wallet that waits for its password does;
// `failReadsWith` makes the reads answered from then on fail that way (a store that
// did not answer in time, one that refused). The session bus the application
// looks for is set for as long as the fake lives.
class FakeKeychain : public jl::KeychainModule {
public:
    FakeKeychain() : bus_(qgetenv("DBUS_SESSION_BUS_ADDRESS")) {
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/fake-keychain");
        jl::setKeychainModuleForTests(this);
        jl::SecretStore::shared().setBackend(jl::SecretStore::Backend::Automatic);
    }
    ~FakeKeychain() override {
        jl::setKeychainModuleForTests(nullptr);
        jl::SecretStore::shared().setBackend(jl::SecretStore::Backend::File);
        if (bus_.isNull())
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        else
            qputenv("DBUS_SESSION_BUS_ADDRESS", bus_);
    }
    FakeKeychain(const FakeKeychain&) = delete;
    FakeKeychain& operator=(const FakeKeychain&) = delete;

    // ---- what the store holds

    // An entry by service and key.
    void put(const QString& service, const QString& key, const QByteArray& value) {
        entries_.insert(qMakePair(service, key), value);
    }
    std::optional<QByteArray> entry(const QString& service, const QString& key) const {
        const auto it = entries_.constFind(qMakePair(service, key));
        if (it == entries_.constEnd()) return std::nullopt;
        return *it;
    }
    int entryCount() const { return int(entries_.size()); }
    // The application's one entry, as item key -> value.
    QJsonObject applicationEntry() const {
        const auto e = entry(QLatin1String(jl::SecretStore::kServiceName),
                             QLatin1String(jl::SecretStore::kServiceKey));
        return e ? QJsonDocument::fromJson(*e).object() : QJsonObject();
    }
    void putApplicationEntry(const QJsonObject& all) {
        put(QLatin1String(jl::SecretStore::kServiceName),
            QLatin1String(jl::SecretStore::kServiceKey),
            QJsonDocument(all).toJson(QJsonDocument::Compact));
    }

    // ---- how it answers

    void setSlow(bool slow) { slow_ = slow; }
    void failReadsWith(std::optional<Error> error) { readFailure_ = error; }
    // The reads held back so far get their answers (on a later turn of the loop).
    void answerReads() {
        for (auto& answer : std::exchange(held_, {})) later(std::move(answer));
    }
    int heldReads() const { return int(held_.size()); }

    // ---- what it was asked: "read SERVICE KEY", "write ...", "remove ..."
    QStringList asks;
    int reads() const { return int(asks.filter(QStringLiteral("read ")).size()); }

    // ---- KeychainModule
    void read(const QString& service, const QString& key, Done done) override {
        asks << QStringLiteral("read %1 %2").arg(service, key);
        auto answer = [this, service, key, done = std::move(done)] {
            Answer a;
            if (readFailure_) {
                a.error = *readFailure_;
            } else if (const auto e = entry(service, key)) {
                a.error = Error::None;
                a.data = *e;
            } else {
                a.error = Error::EntryNotFound;
            }
            done(a);
        };
        if (slow_)
            held_.push_back(std::move(answer));
        else
            later(std::move(answer));
    }
    void write(const QString& service, const QString& key, const QByteArray& data,
               Done done) override {
        asks << QStringLiteral("write %1 %2").arg(service, key);
        put(service, key, data);
        later([done = std::move(done)] { done(Answer{Error::None, {}}); });
    }
    void remove(const QString& service, const QString& key, Done done) override {
        asks << QStringLiteral("remove %1 %2").arg(service, key);
        const bool had = entries_.remove(qMakePair(service, key)) > 0;
        later([had, done = std::move(done)] {
            done(Answer{had ? Error::None : Error::EntryNotFound, {}});
        });
    }

private:
    // Answers that have not come when the fake goes never come.
    void later(std::function<void()> fn) { QTimer::singleShot(0, &answers_, std::move(fn)); }

    QObject answers_;
    QByteArray bus_;
    QHash<QPair<QString, QString>, QByteArray> entries_;
    bool slow_ = false;
    std::optional<Error> readFailure_;
    std::vector<std::function<void()>> held_;
};

}  // namespace jltest

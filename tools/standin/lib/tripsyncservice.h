#pragma once
#include <QJsonObject>
#include <QString>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "oauthprovider.h"
#include "standin.h"

namespace jl::standin {

// The trip-sync service's stand-in under /api: OAuth sign-in (its provider),
// registration, notification status, logout and the two-way sync. It keeps the
// trips and flights of every account, gives them ids and change marks, echoes a
// device's changes with their new ids and sends each device what changed since
// its last marker. Every request is checked for a valid signature.
// The account that `scripts/run` offers and the README names: an address that
// the account screen's e-mail check accepts.
inline constexpr const char* kDemoEmail = "demo@jetlore.test";
inline constexpr const char* kDemoPassword = "jetlore";

class TripSyncService {
public:
    TripSyncService(std::string consumerKey, std::string consumerSecret);

    void installOn(Server& server);
    OAuthProvider& oauth() { return oauth_; }

    // Keeps the sign-ins and every account's trips in this folder (owner-only
    // files), read first when they exist: both outlive the stand-in's process.
    void keepIn(const QString& folder);
    // Answers every sync with this text instead (error answers, garbage).
    void setSyncAnswer(const std::string& text);
    // The registration answer code (default "0").
    void setRegistrationAnswer(const std::string& code);
    // The account's trips and flights as the service holds them (tests).
    QJsonObject snapshot(const std::string& account) const;
    int syncCount() const;
    std::string lastSyncBody() const;

private:
    struct Trip {
        QJsonObject trip;  // name, start_date
        long long modified = 0;
        bool deleted = false;
    };
    struct Object {
        std::string tripid;
        QJsonObject object;  // flights, passengers, reservation_info
        long long modified = 0;
        bool deleted = false;
    };
    struct Account {
        std::map<std::string, Trip> trips;
        std::map<std::string, Object> objects;
    };
    QJsonObject sync(const std::string& account, const QJsonObject& doc);
    void keepLocked();

    OAuthProvider oauth_;
    mutable std::mutex mutex_;
    std::map<std::string, Account> accounts_;
    long long version_ = 0;
    long long nextId_ = 1000;
    std::string syncAnswer_;
    std::string registrationAnswer_ = "0";
    int syncs_ = 0;
    std::string lastBody_;
    QString keptFile_;
};

}  // namespace jl::standin

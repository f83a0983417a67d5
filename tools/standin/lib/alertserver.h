#pragma once
#include <QJsonObject>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "standin.h"

namespace jl::standin {

// The alert server's stand-in: POST /QZAlerts/users, /QZAlerts/registerflight and
// /QZAlerts/deleteflight with JSON bodies (whatever their Content-Type), and the
// push service's stand-in: GET /push/connect hands out a device token (32 random
// bytes, as 64 hex digits on the first line) and keeps the connection open to
// deliver payloads, one JSON object a line; POST /push/send?token=T delivers the
// body to that token's connection.
class AlertServer {
public:
    static AlertServer& on(Server& server);  // installs it once per server
    void installOn(Server& server);
    ~AlertServer();

    // A scripted reply for a path ("/QZAlerts/users" ...): the body as sent and an
    // HTTP status. Empty body: the default (status 0, the tracking id echoed).
    void setReply(const std::string& path, const std::string& body, int httpStatus = 200);
    void clearReplies();

    // The tracking ids registered and not withdrawn, and the last users request.
    std::set<std::string> registered() const;
    QJsonObject lastUsers() const;

    // Push: the tokens of the open connections, and a delivery (false when no
    // connection has that token).
    std::set<std::string> connectedTokens() const;
    bool push(const std::string& token, const std::string& payload);
    // Ends every push connection (the server stops soon).
    void closeConnections();

private:
    struct Channel {
        std::deque<std::string> queue;
        bool open = true;
    };
    std::string reply(const std::string& path, const QJsonObject& request, int* status);

    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::map<std::string, std::pair<std::string, int>> replies_;
    std::set<std::string> registered_;
    QJsonObject lastUsers_;
    std::map<std::string, Channel> channels_;
    bool closing_ = false;
};

}  // namespace jl::standin

#pragma once
#include <QByteArray>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace jl::standin {

// A query text with the values of passwords and service logins masked.
std::string maskSecrets(const std::string& query);

// One request as the stand-in saw it.
struct LoggedRequest {
    std::string method;
    std::string path;
    std::string query;  // the query text as sent, login.* values masked
    std::string body;
    int status = 0;
};

// Local stand-ins of the outside services, served over HTTP on 127.0.0.1. Each
// service registers its routes; unknown paths answer 404. Every request is logged
// so tests can read what the application sent (login values masked). Runs
// in-process (tests) or in the jetlore-standin program.
class Server {
public:
    Server();
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds 127.0.0.1:port (0 picks a free port) and serves on a thread of its own.
    // Returns the bound port, or -1.
    int start(int port = 0);
    // The same on another loopback address (services keyed on their host, such as
    // the two OAuth providers, get addresses of their own: 127.0.0.2, 127.0.0.3).
    int start(int port, const std::string& host);
    void stop();
    int port() const { return port_; }
    QString baseUrl() const;

    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
    void get(const std::string& pattern, Handler h);
    void post(const std::string& pattern, Handler h);
    void del(const std::string& pattern, Handler h);

    // Called by stop(): `before` while the server still runs (ending long-lived
    // answers), `after` once its threads have ended.
    void addStopHooks(std::function<void()> before, std::function<void()> after);

    std::vector<LoggedRequest> requests() const;
    void clearRequests();
    // Appends each request to this file as one line of JSON (jetlore-standin --log).
    void setLogFile(const QString& path);

    httplib::Server& raw();

private:
    void record(const httplib::Request& req, int status);
    Handler logged(Handler h);
    std::unique_ptr<httplib::Server> server_;
    std::unique_ptr<std::thread> thread_;
    int port_ = -1;
    std::vector<std::pair<std::function<void()>, std::function<void()>>> stopHooks_;
    std::string host_ = "127.0.0.1";
    mutable std::mutex logMutex_;
    std::vector<LoggedRequest> log_;
    QString logFile_;
};

// The settings object of one stand-in service for each server it is installed on.
// fresh() makes a new one (a new server may reuse the address of one that is gone:
// never hand out the old one's settings); get() finds it or makes one.
template <class Service>
class PerServer {
public:
    Service& fresh(Server& server) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto& p = services_[&server];
        p = std::make_unique<Service>();
        return *p;
    }
    Service& get(Server& server) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto& p = services_[&server];
        if (!p) p = std::make_unique<Service>();
        return *p;
    }

private:
    std::mutex mutex_;
    std::map<Server*, std::unique_ptr<Service>> services_;
};

}  // namespace jl::standin

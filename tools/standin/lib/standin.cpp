#include "standin.h"

#include <chrono>

#include <httplib.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <cctype>
#include <thread>

namespace jl::standin {

namespace {
thread_local bool t_logged = false;
}  // namespace

Server::Server() : server_(std::make_unique<httplib::Server>()) {
    // Short keep-alive so that stopping never waits long on an idle client.
    server_->set_keep_alive_timeout(1);
    // Requests are logged before their answer is written, so a client that has
    // its answer always finds its request in the log. Routed requests are logged
    // by the handler wrapper, everything else (404s) by the error handler.
    server_->set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
        t_logged = false;
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server_->set_error_handler(httplib::Server::HandlerWithResponse(
        [this](const httplib::Request& req, httplib::Response& res) {
            if (!t_logged) record(req, res.status);
            t_logged = true;
            return httplib::Server::HandlerResponse::Unhandled;
        }));
}

// Passwords, service logins, API keys and OAuth tokens and signatures never reach the log: their
// values become "***".
std::string maskSecrets(const std::string& query) {
    std::string out;
    size_t start = 0;
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        std::string pair = query.substr(start, end - start);
        const size_t eq = pair.find('=');
        const std::string name = pair.substr(0, eq);
        std::string lower = name;
        for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (eq != std::string::npos &&
            (lower == "password" || lower == "key" || lower.rfind("login.", 0) == 0 ||
             lower == "x_auth_password" || lower == "oauth_token" || lower == "oauth_signature"))
            pair = name + "=***";
        // The weather feed's customer key follows "xml/" in its format value.
        else if (eq != std::string::npos && lower == "format" &&
                 pair.find('/', eq) != std::string::npos)
            pair = pair.substr(0, pair.find('/', eq) + 1) + "***";
        if (!out.empty() || start > 0) out += '&';
        out += pair;
        start = end + 1;
    }
    return out;
}

void Server::record(const httplib::Request& req, int status) {
    LoggedRequest r;
    r.method = req.method;
    r.path = req.path;
    auto q = req.target.find('?');
    r.query = q == std::string::npos ? std::string() : maskSecrets(req.target.substr(q + 1));
    // Form bodies carry passwords too.
    r.body = req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0
                 ? maskSecrets(req.body)
                 : req.body;
    r.status = status;
    std::lock_guard<std::mutex> lock(logMutex_);
    log_.push_back(r);
    if (!logFile_.isEmpty()) {
        QFile f(logFile_);
        if (f.open(QIODevice::Append)) {
            QJsonObject o{{"method", QString::fromStdString(r.method)},
                          {"path", QString::fromStdString(r.path)},
                          {"query", QString::fromStdString(r.query)},
                          {"status", r.status}};
            f.write(QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n');
        }
    }
}

Server::Handler Server::logged(Handler h) {
    return [this, h = std::move(h)](const httplib::Request& req, httplib::Response& res) {
        t_logged = true;
        h(req, res);
        record(req, res.status == -1 ? 200 : res.status);
    };
}

Server::~Server() { stop(); }

int Server::start(int port) { return start(port, "127.0.0.1"); }

int Server::start(int port, const std::string& host) {
    if (thread_) return port_;
    host_ = host;
    if (port == 0)
        port_ = server_->bind_to_any_port(host);
    else
        port_ = server_->bind_to_port(host, port) ? port : -1;
    if (port_ < 0) return -1;
    thread_ = std::make_unique<std::thread>([this] { server_->listen_after_bind(); });
    // stop() only ends a server that already runs: wait until it does, so that a
    // stop right after the start cannot leave the serving thread behind.
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return port_;
}

void Server::addStopHooks(std::function<void()> before, std::function<void()> after) {
    stopHooks_.emplace_back(std::move(before), std::move(after));
}

void Server::stop() {
    auto hooks = std::move(stopHooks_);
    stopHooks_.clear();
    for (auto& h : hooks)
        if (h.first) h.first();
    if (thread_) {
        server_->stop();
        thread_->join();
        thread_.reset();
    }
    for (auto& h : hooks)
        if (h.second) h.second();
}

QString Server::baseUrl() const {
    return QStringLiteral("http://%1:%2").arg(QString::fromStdString(host_)).arg(port_);
}

void Server::get(const std::string& pattern, Handler h) {
    server_->Get(pattern, logged(std::move(h)));
}
void Server::post(const std::string& pattern, Handler h) {
    server_->Post(pattern, logged(std::move(h)));
}
void Server::del(const std::string& pattern, Handler h) {
    server_->Delete(pattern, logged(std::move(h)));
}

std::vector<LoggedRequest> Server::requests() const {
    std::lock_guard<std::mutex> lock(logMutex_);
    return log_;
}

void Server::clearRequests() {
    std::lock_guard<std::mutex> lock(logMutex_);
    log_.clear();
}

void Server::setLogFile(const QString& path) {
    std::lock_guard<std::mutex> lock(logMutex_);
    logFile_ = path;
}

httplib::Server& Server::raw() { return *server_; }

}  // namespace jl::standin

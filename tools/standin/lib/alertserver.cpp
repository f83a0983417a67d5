/*
 * Answers the three alert routes from scripted or default replies, and runs a small push channel
 * over long-lived HTTP responses. GET /push/connect makes a token with its own queue; the content
 * provider of that response drains the queue, which push() fills when a payload is posted to
 * /push/send. One mutex guards the replies, the registered ids, the last users request and the
 * channels, and a condition variable wakes the waiting providers. The route handlers capture the
 * instance, so it has to outlive them: closeConnections() comes first, the erasing of the instance
 * after.
 */
#include "alertserver.h"

#include <httplib.h>
#include <openssl/rand.h>

#include <QJsonDocument>
#include <chrono>
#include <memory>

namespace jl::standin {

namespace {
std::mutex g_instancesMutex;
// Keyed by the server's address. An entry left behind after its server stopped would be handed to
// a later server at the same address, with closing_ still set and no routes installed there.
std::map<Server*, std::unique_ptr<AlertServer>>& instances() {
    static std::map<Server*, std::unique_ptr<AlertServer>> m;
    return m;
}
}  // namespace

AlertServer& AlertServer::on(Server& server) {
    std::lock_guard<std::mutex> lock(g_instancesMutex);
    auto& p = instances()[&server];
    if (!p) {
        // Created and installed under the map's lock, so two callers asking at once cannot both
        // add the routes.
        p = std::make_unique<AlertServer>();
        p->installOn(server);
        AlertServer* self = p.get();
        Server* key = &server;
        // The first callback ends the push responses that are still waiting; the second destroys
        // the instance that the route handlers point to.
        server.addStopHooks([self] { self->closeConnections(); },
                            [key] {
                                std::lock_guard<std::mutex> lock(g_instancesMutex);
                                instances().erase(key);
                            });
    }
    return *p;
}

AlertServer::~AlertServer() { closeConnections(); }

void AlertServer::setReply(const std::string& path, const std::string& body, int httpStatus) {
    std::lock_guard<std::mutex> lock(mutex_);
    replies_[path] = {body, httpStatus};
}

void AlertServer::clearReplies() {
    std::lock_guard<std::mutex> lock(mutex_);
    replies_.clear();
}

std::set<std::string> AlertServer::registered() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return registered_;
}

QJsonObject AlertServer::lastUsers() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastUsers_;
}

std::set<std::string> AlertServer::connectedTokens() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::set<std::string> out;
    // A channel stays in the map after its connection ends, with open false, so it has to be
    // filtered out here.
    for (const auto& [t, c] : channels_)
        if (c.open) out.insert(t);
    return out;
}

// True means that the payload is queued; the connection's provider writes it afterwards.
bool AlertServer::push(const std::string& token, const std::string& payload) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = channels_.find(token);
    if (it == channels_.end() || !it->second.open) return false;
    // The client reads one payload a line, so line breaks inside a payload become spaces.
    std::string line = payload;
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    it->second.queue.push_back(line);
    cv_.notify_all();
    return true;
}

// closing_ is not set back. A connection made later still gets its token line, since the provider
// empties the queue before it looks at closing_, and then ends.
void AlertServer::closeConnections() {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
    for (auto& [t, c] : channels_) c.open = false;
    cv_.notify_all();
}

std::string AlertServer::reply(const std::string& path, const QJsonObject& request, int* status) {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string tracking =
        request.value(QStringLiteral("trackingid")).toString().toStdString();
    auto scripted = replies_.find(path);
    *status = 200;
    // A scripted reply returns before the bookkeeping below, so a scripted registerflight does not
    // add its id. An empty body falls through to the default, and the HTTP status set with it goes
    // unused.
    if (scripted != replies_.end() && !scripted->second.first.empty()) {
        *status = scripted->second.second;
        std::string body = scripted->second.first;
        // "$TRACKING" stands for the request's tracking id.
        for (size_t at = body.find("$TRACKING"); at != std::string::npos;
             at = body.find("$TRACKING"))
            body.replace(at, 9, tracking);
        return body;
    }
    if (path == "/QZAlerts/users") {
        lastUsers_ = request;
        return "{\"status\":0}";
    }
    if (path == "/QZAlerts/registerflight") registered_.insert(tracking);
    if (path == "/QZAlerts/deleteflight") registered_.erase(tracking);
    return QJsonDocument(
               QJsonObject{{QStringLiteral("status"), 0},
                           {QStringLiteral("trackingid"), QString::fromStdString(tracking)}})
        .toJson(QJsonDocument::Compact)
        .toStdString();
}

void AlertServer::installOn(Server& server) {
    for (const char* path :
         {"/QZAlerts/users", "/QZAlerts/registerflight", "/QZAlerts/deleteflight"}) {
        const std::string p = path;
        server.post(p, [this, p](const httplib::Request& req, httplib::Response& res) {
            // A body that is not a JSON object becomes an empty object, whose tracking id is an
            // empty string.
            const QJsonObject request =
                QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
            int status = 200;
            const std::string body = reply(p, request, &status);
            res.status = status;
            res.set_content(body, "application/json");
        });
    }

    server.get("/push/connect", [this](const httplib::Request&, httplib::Response& res) {
        unsigned char bytes[32];
        RAND_bytes(bytes, sizeof bytes);
        static const char* hex = "0123456789abcdef";
        std::string token;
        // High half first: the byte 0x3f adds "3f".
        for (unsigned char b : bytes) {
            token += hex[b >> 4];
            token += hex[b & 15];
        }
        {
            // The token is queued before the provider exists, which makes it the first line the
            // client reads.
            std::lock_guard<std::mutex> lock(mutex_);
            channels_[token] = Channel{};
            channels_[token].queue.push_back("token " + token);
        }
        res.set_chunked_content_provider(
            "text/plain", [this, token](size_t, httplib::DataSink& sink) {
                std::unique_lock<std::mutex> lock(mutex_);
                auto& ch = channels_[token];
                // Waits 200 ms at most, so a client that has gone is noticed by is_writable() even
                // when nothing is pushed.
                cv_.wait_for(lock, std::chrono::milliseconds(200),
                             [&] { return !ch.queue.empty() || !ch.open || closing_; });
                while (!ch.queue.empty()) {
                    const std::string line = ch.queue.front() + "\n";
                    ch.queue.pop_front();
                    // Unlocked while writing, so a slow client does not hold up push() or the
                    // other connections. `ch` stays valid meanwhile: map entries do not move, and
                    // none is erased.
                    lock.unlock();
                    const bool ok = sink.write(line.data(), line.size());
                    lock.lock();
                    if (!ok) {
                        channels_[token].open = false;
                        return false;
                    }
                }
                if (!channels_[token].open || closing_ || !sink.is_writable()) {
                    channels_[token].open = false;
                    lock.unlock();
                    sink.done();
                    return true;
                }
                // Without done(), true makes the library call the provider again for the next
                // wait.
                return true;
            });
    });

    server.post("/push/send", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string token = req.get_param_value("token");
        if (!push(token, req.body)) {
            res.status = 404;
            res.set_content("no such device", "text/plain");
            return;
        }
        res.set_content("sent", "text/plain");
    });
}

}  // namespace jl::standin

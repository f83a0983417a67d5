/*
 * Two services that accept posts and keep them in memory by account, for reading back through
 * posts(). The microblog service leaves sign-in to its OAuth provider, which checks each update
 * and names its account. The social service issues its own tokens at /login and looks them up at
 * /me/feed. Handlers and callers share the maps under each object's mutex. Only the social
 * service's tokens and their counter can be kept in a file; passwords and posts are not written.
 */
#include "sharingservices.h"

#include <httplib.h>

#include <QJsonObject>

#include "keptfiles.h"

namespace jl::standin {

MicroblogPostService::MicroblogPostService(std::string consumerKey, std::string consumerSecret)
    : oauth_("", std::move(consumerKey), std::move(consumerSecret)) {}

// The handler captures this object, so it must outlive the server's serving.
void MicroblogPostService::installOn(Server& server) {
    oauth_.installOn(server);
    server.post(
        "/statuses/update.json", [this](const httplib::Request& req, httplib::Response& res) {
            std::string token, problem, account;
            // A request that verifies but names no token is refused too, since a post needs an
            // account.
            if (!oauth_.verify(req, &token, &problem, &account) || token.empty()) {
                res.status = 401;
                res.set_content("{\"error\":\"" + (problem.empty() ? "no token" : problem) + "\"}",
                                "application/json");
                return;
            }
            const std::string status = req.get_param_value("status");
            // size() counts bytes, so text with multi-byte characters reaches the limit early.
            // 1000 bytes pass, 1001 do not.
            if (status.empty() || status.size() > 1000) {
                res.status = 403;
                res.set_content("{\"error\":\"status\"}", "application/json");
                return;
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                posts_[account].push_back(status);
            }
            res.status = 200;
            res.set_content("{\"id\":1}", "application/json");
        });
}

// Returns a copy made under the lock, so later posts don't disturb the caller. An unknown account
// gives an empty list.
std::vector<std::string> MicroblogPostService::posts(const std::string& account) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = posts_.find(account);
    return it == posts_.end() ? std::vector<std::string>{} : it->second;
}

// Adding a known name replaces its password; tokens already issued to it stay valid.
void SocialPostService::addAccount(const std::string& name, const std::string& password) {
    std::lock_guard<std::mutex> lock(mutex_);
    passwords_[name] = password;
}

std::vector<std::string> SocialPostService::posts(const std::string& account) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = posts_.find(account);
    return it == posts_.end() ? std::vector<std::string>{} : it->second;
}

// Call this before the first login, because the kept counter replaces the current one. The path is
// remembered even when there is nothing to read, so later logins are written there.
void SocialPostService::keepTokensIn(const QString& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    keptFile_ = path;
    const auto kept = readKept(path);
    if (!kept) return;
    // Going on from the kept number keeps new tokens apart from the kept ones: after 4, the next
    // token starts with "st5x".
    counter_ = unsigned(kept->value(QStringLiteral("counter")).toInteger());
    const QJsonObject tokens = kept->value(QStringLiteral("tokens")).toObject();
    for (auto it = tokens.begin(); it != tokens.end(); ++it)
        tokens_[it.key().toStdString()] = it.value().toString().toStdString();
}

// The caller holds mutex_, which can't be locked twice by one thread. The whole token map is
// written each time.
void SocialPostService::keepLocked() {
    if (keptFile_.isEmpty()) return;
    QJsonObject tokens;
    for (const auto& [token, account] : tokens_)
        tokens.insert(QString::fromStdString(token), QString::fromStdString(account));
    writeKept(keptFile_, QJsonObject{{QStringLiteral("counter"), qint64(counter_)},
                                     {QStringLiteral("tokens"), tokens}});
}

void SocialPostService::installOn(Server& server) {
    server.post("/login", [this](const httplib::Request& req, httplib::Response& res) {
        // Held to the end, so that the counter, the token map and the file change together.
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = passwords_.find(req.get_param_value("username"));
        if (it == passwords_.end() || it->second != req.get_param_value("password")) {
            res.status = 401;
            res.set_content("{\"error\":\"login\"}", "application/json");
            return;
        }
        // The first login of "anna" gives "st1xann". The counter makes tokens unique, even for
        // names that begin alike.
        const std::string token = "st" + std::to_string(++counter_) + "x" + it->first.substr(0, 3);
        tokens_[token] = it->first;
        keepLocked();
        res.status = 200;
        res.set_content("{\"access_token\":\"" + token + "\"}", "application/json");
    });
    server.post("/me/feed", [this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard<std::mutex> lock(mutex_);
        const std::string auth = req.get_header_value("Authorization");
        const std::string prefix = "Bearer ";
        // The header must begin with exactly "Bearer "; a missing header is empty and ends in the
        // 401 below.
        const auto it =
            auth.rfind(prefix, 0) == 0 ? tokens_.find(auth.substr(prefix.size())) : tokens_.end();
        if (it == tokens_.end()) {
            res.status = 401;
            res.set_content("{\"error\":\"token\"}", "application/json");
            return;
        }
        const std::string message = req.get_param_value("message");
        // Checked after the token, so a bad token with an empty message answers 401, not 400.
        if (message.empty()) {
            res.status = 400;
            res.set_content("{\"error\":\"message\"}", "application/json");
            return;
        }
        posts_[it->second].push_back(message);
        res.status = 200;
        res.set_content("{\"id\":\"1\"}", "application/json");
    });
}

}  // namespace jl::standin

#pragma once
#include <QString>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "oauthprovider.h"
#include "standin.h"

namespace jl::standin {

// The microblog's stand-in: sign-in through the OAuth password flow, then signed
// status updates (POST /statuses/update.json). Served on an address of its own
// (127.0.0.4), since its tokens key on the host.
class MicroblogPostService {
public:
    MicroblogPostService(std::string consumerKey, std::string consumerSecret);
    void installOn(Server& server);
    OAuthProvider& oauth() { return oauth_; }
    // What each account posted, oldest first.
    std::vector<std::string> posts(const std::string& account) const;

private:
    OAuthProvider oauth_;
    mutable std::mutex mutex_;
    std::map<std::string, std::vector<std::string>> posts_;
};

// The social network's stand-in: POST /login (name and password, form) answers an
// access token; POST /me/feed with that token as a bearer posts a message.
// Served on 127.0.0.5.
class SocialPostService {
public:
    void installOn(Server& server);
    void addAccount(const std::string& name, const std::string& password);
    std::vector<std::string> posts(const std::string& account) const;
    // Keeps the tokens it issues in this file (owner-only), read first when it exists.
    void keepTokensIn(const QString& path);

private:
    void keepLocked();
    mutable std::mutex mutex_;
    std::map<std::string, std::string> passwords_;
    std::map<std::string, std::string> tokens_;  // token -> account
    std::map<std::string, std::vector<std::string>> posts_;
    unsigned counter_ = 0;
    QString keptFile_;
};

}  // namespace jl::standin

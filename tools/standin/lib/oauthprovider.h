#pragma once
#include <QString>
#include <map>
#include <mutex>
#include <string>

#include "standin.h"

namespace httplib {
struct Request;
}

namespace jl::standin {

// An OAuth 1.0 provider (HMAC-SHA1 only) for the two trip services' stand-ins:
// request token, authorisation page, access token, refresh by session handle,
// and the trip-sync service's sign-in with e-mail and password. Every signed
// request is checked against the consumer secret and the token's secret; a bad
// signature or an unknown token answers 401 "oauth_problem=...".
class OAuthProvider {
public:
    // `root` prefixes the routes ("" for TripIt, "/api" for the trip-sync service).
    OAuthProvider(std::string root, std::string consumerKey, std::string consumerSecret);

    void installOn(Server& server);

    // The authorisation page's "Allow": the request token may now be exchanged.
    // Tests call it in place of a person in a browser.
    // `account` names whose data the access token reads (TripIt's per-account trips).
    bool approve(const std::string& requestToken, const std::string& account = {});
    // Trip-sync accounts: e-mail -> password, and whether the e-mail is activated.
    void addAccount(const std::string& email, const std::string& password, bool activated = true);
    // Names this authorisation page in request-token answers (xoauth_request_auth_url).
    void setAuthorizationURL(const std::string& url);
    // Answers every sign-in with this text instead (empty: the accounts decide).
    void setLoginAnswer(const std::string& text);
    // From now on every token is rejected ("oauth_problem=token_rejected").
    void rejectTokens(bool reject);
    // From now on a request for a request token is refused (401
    // "oauth_problem=permission_denied"), as a provider does with a consumer it no
    // longer serves.
    void refuseRequestTokens(bool refuse);
    // Seconds an access token lives (oauth_expires_in); 0 leaves it out.
    void setExpiresIn(int seconds);
    // Keeps the tokens it issues in this file (owner-only), read first when it
    // exists: sign-ins outlive the stand-in's process.
    void keepTokensIn(const QString& path);

    // Checks a signed request; on success gives the access token it carries
    // (empty when it carries none or a request token).
    // `account` gets the e-mail of the trip-sync account the token was granted to.
    bool verify(const httplib::Request& req, std::string* accessToken, std::string* problem,
                std::string* account = nullptr);

    std::string lastRequestToken() const;
    int accessTokensIssued() const;

private:
    struct Token {
        std::string secret;
        bool access = false;
        bool approved = false;
        std::string verifier;
        std::string sessionHandle;
        std::string account;
        std::string callback;  // where the browser goes after "Allow"
    };
    void keepLocked();
    bool verifyLocked(const httplib::Request& req, const std::string& method, Token** token,
                      std::string* tokenName, std::string* problem);
    std::string newSecret(const char* prefix);

    std::string root_, consumerKey_, consumerSecret_;
    mutable std::mutex mutex_;
    std::map<std::string, Token> tokens_;
    std::map<std::string, std::pair<std::string, bool>> accounts_;
    std::string lastRequestToken_;
    bool reject_ = false;
    bool refuseRequestTokens_ = false;
    std::string loginAnswer_;
    std::string authURL_;
    int expiresIn_ = 3600;
    int issued_ = 0;
    unsigned counter_ = 0;
    QString keptFile_;
};

}  // namespace jl::standin

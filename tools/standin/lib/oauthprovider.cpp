/*
 * Plays the provider's side of an OAuth 1.0 sign-in and checks signed requests for other services.
 * A grant starts as a request token, gets approved by the page, the password post or approve(),
 * and is then exchanged for an access token, which a session handle can renew. Each exchange
 * removes the old token from tokens_ and stores a new one under a new name. One mutex guards this
 * state; the helpers with "Locked" in their name and newSecret() expect the caller to hold it.
 * Handlers that change tokens call keepLocked() before they answer, and they hold a raw pointer to
 * the provider, which must outlive the routes.
 */
#include "oauthprovider.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <vector>

#include "keptfiles.h"

namespace jl::standin {
namespace {

// RFC 3986 unreserved characters stay; every other byte is %XX (upper case).
std::string escape(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The unsigned type is needed for the table lookups below: a negative char shifted right would
    // index before the table. The two bytes of an e with acute accent become %C3%A9.
    for (unsigned char c : s) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // A percent sign counts only with two characters after it, so "%2F" becomes a slash while
        // a trailing "%2" is copied as it stands.
        if (s[i] == '%' && i + 2 < s.size()) {
            out += char(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else if (s[i] == '+') {
            out += ' ';
        } else {
            out += s[i];
        }
    }
    return out;
}

// Splits the raw request target itself, so the signature check sees repeated parameters and those
// without a value. "a=1&b" gives the pairs a, 1 and b with an empty value.
std::vector<std::pair<std::string, std::string>> queryPairs(const std::string& target) {
    std::vector<std::pair<std::string, std::string>> out;
    const size_t q = target.find('?');
    if (q == std::string::npos) return out;
    const std::string query = target.substr(q + 1);
    size_t start = 0;
    while (start < query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string pair = query.substr(start, end - start);
        // Only the first equals sign divides name from value, so base64 padding at the end of a
        // signature stays in the value.
        const size_t eq = pair.find('=');
        out.emplace_back(unescape(pair.substr(0, eq)),
                         eq == std::string::npos ? std::string() : unescape(pair.substr(eq + 1)));
        start = end + 1;
    }
    return out;
}

std::string base64(const unsigned char* data, size_t n) {
    // Every 3 bytes begun take 4 characters, and the extra one is for the terminating zero that
    // EVP_EncodeBlock() writes. A 20 byte digest needs 28 + 1; the returned length leaves out the
    // zero, and resize() cuts it off.
    std::string out(4 * ((n + 2) / 3) + 1, '\0');
    const int len = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, int(n));
    out.resize(size_t(len));
    return out;
}

std::string hmacSha1Base64(const std::string& key, const std::string& text) {
    unsigned char digest[20];
    unsigned int n = 20;
    HMAC(EVP_sha1(), key.data(), int(key.size()),
         reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest, &n);
    return base64(digest, n);
}

void answer(httplib::Response& res, int status, const std::string& text) {
    res.status = status;
    res.set_content(text, "text/plain; charset=utf-8");
}

}  // namespace

OAuthProvider::OAuthProvider(std::string root, std::string consumerKey, std::string consumerSecret)
    : root_(std::move(root)),
      consumerKey_(std::move(consumerKey)),
      consumerSecret_(std::move(consumerSecret)) {}

// Makes a name or secret from the prefix, 24 random hex digits and a running number. The number
// keeps values apart within one process; it starts again with the next process, where the random
// part has to do that. Call it with mutex_ held, because it changes counter_.
std::string OAuthProvider::newSecret(const char* prefix) {
    unsigned char bytes[12];
    RAND_bytes(bytes, sizeof bytes);
    std::string s = prefix;
    static const char* hex = "0123456789abcdef";
    for (unsigned char b : bytes) {
        s += hex[b >> 4];
        s += hex[b & 15];
    }
    s += std::to_string(++counter_);
    return s;
}

// Recomputes the signature from the request and compares it. The consumer key, the signature
// method and the token are checked first, so `problem` names the first of these that fails. On
// success `token` points into tokens_, or is null when the request carries no token; it stays
// valid only until that entry is erased and while mutex_ is held.
bool OAuthProvider::verifyLocked(const httplib::Request& req, const std::string& method,
                                 Token** token, std::string* tokenName, std::string* problem) {
    auto pairs = queryPairs(req.target);
    std::string signature, consumer, tokenValue, sigMethod;
    std::vector<std::pair<std::string, std::string>> signedPairs;
    for (const auto& p : pairs) {
        // The signature cannot be part of the text it signs, so it is taken out here, while all
        // other parameters go into signedPairs.
        if (p.first == "oauth_signature") {
            signature = p.second;
            continue;
        }
        if (p.first == "oauth_consumer_key") consumer = p.second;
        if (p.first == "oauth_token") tokenValue = p.second;
        if (p.first == "oauth_signature_method") sigMethod = p.second;
        signedPairs.push_back(p);
    }
    if (consumer != consumerKey_) {
        *problem = "consumer_key_unknown";
        return false;
    }
    if (sigMethod != "HMAC-SHA1") {
        *problem = "signature_method_rejected";
        return false;
    }
    std::string tokenSecret;
    *token = nullptr;
    if (!tokenValue.empty()) {
        auto it = tokens_.find(tokenValue);
        // rejectTokens() works at this point, so it hits requests that name a token; a call for a
        // new request token, signed with the consumer pair alone, still passes.
        if (it == tokens_.end() || reject_) {
            *problem = "token_rejected";
            return false;
        }
        *token = &it->second;
        *tokenName = tokenValue;
        tokenSecret = it->second.secret;
    }
    // Client and provider must join the parameters in the same order to get the same signature.
    // Pairs compare by name and then by value, so repeated names also have a fixed order.
    std::sort(signedPairs.begin(), signedPairs.end());
    std::string params;
    for (const auto& p : signedPairs) {
        if (!params.empty()) params += '&';
        params += escape(p.first) + '=' + escape(p.second);
    }
    // The address the application signed over: the host and port it reached.
    const std::string url = "http://" + req.get_header_value("Host") + req.path;
    // The parameters are escaped a second time as a whole. A blank in a value is %20 in params and
    // %2520 in the text that is signed.
    const std::string base = method + '&' + escape(url) + '&' + escape(params);
    // The ampersand stays even without a token: the key is then the consumer secret followed by
    // "&", as for the first request of a sign-in.
    const std::string key = escape(consumerSecret_) + '&' + escape(tokenSecret);
    if (hmacSha1Base64(key, base) != signature) {
        *problem = "signature_invalid";
        return false;
    }
    return true;
}

// Gives true for any correctly signed request, also one with no token or only a request token.
// Callers that need a grant must therefore check that accessToken is not empty.
bool OAuthProvider::verify(const httplib::Request& req, std::string* accessToken,
                           std::string* problem, std::string* account) {
    // The mutex is not recursive, so the handlers below, which already hold it, have to call
    // verifyLocked() and not this method.
    std::lock_guard<std::mutex> lock(mutex_);
    Token* token = nullptr;
    std::string name;
    if (!verifyLocked(req, req.method, &token, &name, problem)) return false;
    if (accessToken) *accessToken = token && token->access ? name : std::string();
    if (account) *account = token && token->access ? token->account : std::string();
    return true;
}

void OAuthProvider::installOn(Server& server) {
    server.get(root_ + "/oauth/request_token", [this](const httplib::Request& req,
                                                      httplib::Response& res) {
        std::lock_guard<std::mutex> lock(mutex_);
        Token* t = nullptr;
        std::string name, problem;
        if (!verifyLocked(req, "GET", &t, &name, &problem)) {
            answer(res, 401, "oauth_problem=" + problem);
            return;
        }
        // Comes after the signature check, so a badly signed request is still told about its
        // signature and not about the refusal.
        if (refuseRequestTokens_) {
            answer(res, 401, "oauth_problem=permission_denied");
            return;
        }
        const std::string token = newSecret("rt");
        Token rt;
        rt.secret = newSecret("rs");
        tokens_[token] = rt;
        lastRequestToken_ = token;
        // Written before the answer goes out, so a token the application has received is already
        // handed over for keeping.
        keepLocked();
        answer(res, 200,
               "oauth_token=" + token + "&oauth_token_secret=" + rt.secret +
                   "&oauth_callback_confirmed=true" +
                   (authURL_.empty() ? "" : "&xoauth_request_auth_url=" + escape(authURL_)));
    });

    // The page a person sees in the browser; "?allow=1" stands for pressing Allow,
    // after which the browser goes to the callback the application named (kept
    // with the request token, as a provider does).
    server.get(root_ + "/oauth/authorize", [this](const httplib::Request& req,
                                                  httplib::Response& res) {
        // No signature is checked here, since the request comes from a browser; knowing an open
        // request token is what lets it in.
        std::lock_guard<std::mutex> lock(mutex_);
        const std::string token = req.get_param_value("oauth_token");
        auto it = tokens_.find(token);
        if (it == tokens_.end() || it->second.access) {
            answer(res, 404, "Unknown request token.");
            return;
        }
        const std::string given = req.get_param_value("oauth_callback");
        // The form sent back by the Allow button carries only the token and "allow", so a callback
        // given when the page was first opened has to be stored now. An unchanged one costs no
        // write.
        if (!given.empty() && given != it->second.callback) {
            it->second.callback = given;
            keepLocked();
        }
        if (req.get_param_value("allow") == "1") {
            it->second.approved = true;
            keepLocked();
            const std::string& callback = it->second.callback;
            if (!callback.empty()) {
                res.status = 302;
                res.set_header("Location",
                               callback + (callback.find('?') == std::string::npos ? "?" : "&") +
                                   "oauth_token=" + escape(token));
                return;
            }
            res.set_content(
                "<html><body><p>Access granted. You may close this page.</p></body></html>",
                "text/html; charset=utf-8");
            return;
        }
        res.set_content(
            "<html><body><form method=\"get\"><input type=\"hidden\" name=\"oauth_token\" "
            "value=\"" +
                escape(token) +
                "\"><input type=\"hidden\" name=\"allow\" value=\"1\">"
                "<p>Allow Jetlore to read your "
                "trips?</p><button>Allow</button></form></body></html>",
            "text/html; charset=utf-8");
    });

    // The trip-sync sign-in: the application posts the e-mail and password to the
    // authorisation address with its request token.
    server.post(root_ + "/oauth/authorize", [this](const httplib::Request& req,
                                                   httplib::Response& res) {
        std::lock_guard<std::mutex> lock(mutex_);
        const std::string token = req.get_param_value("oauth_token");
        auto it = tokens_.find(token);
        if (it == tokens_.end() || it->second.access) {
            // Failures of this sign-in come as status 200 with a short text, so the application
            // has to read the body to notice them.
            answer(res, 200, "-1");
            return;
        }
        // A fixed answer replaces the account check altogether, so the token is not approved,
        // whatever the text says. An unknown token has already been answered with "-1".
        if (!loginAnswer_.empty()) {
            answer(res, 200, loginAnswer_);
            return;
        }
        auto acc = accounts_.find(req.get_param_value("useremail"));
        if (acc == accounts_.end() || acc->second.first != req.get_param_value("password")) {
            answer(res, 200, "-1");
            return;
        }
        // Reached only with the right password, so "3" marks an account that exists but is not
        // activated, and "-1" covers an unknown name and a wrong password alike.
        if (!acc->second.second) {
            answer(res, 200, "3");
            return;
        }
        it->second.approved = true;
        it->second.account = acc->first;
        // Once a verifier is set, the exchange asks for it. Approval through the page or approve()
        // sets none, and the exchange then goes through without one.
        it->second.verifier = newSecret("v");
        keepLocked();
        res.status = 200;
        res.set_content("{\"oauth_verifier\":\"" + it->second.verifier + "\"}", "application/json");
    });

    server.get(
        root_ + "/oauth/access_token", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex_);
            // Three cases follow from this pointer: null means the password flow, an access token
            // means renewal, and a request token means the first exchange.
            Token* t = nullptr;
            std::string name, problem;
            if (!verifyLocked(req, "GET", &t, &name, &problem)) {
                answer(res, 401, "oauth_problem=" + problem);
                return;
            }
            if (!t) {
                // The password flow: a request signed with the consumer pair alone
                // carrying an account's name and password.
                if (req.get_param_value("x_auth_mode") == "client_auth") {
                    const auto acc = accounts_.find(req.get_param_value("x_auth_username"));
                    if (acc == accounts_.end() ||
                        acc->second.first != req.get_param_value("x_auth_password")) {
                        answer(res, 401, "oauth_problem=permission_denied");
                        return;
                    }
                    const std::string token = newSecret("at");
                    Token at;
                    at.secret = newSecret("as");
                    at.access = true;
                    // No session handle is set for these tokens, so the renewal branch below
                    // refuses them.
                    at.account = acc->first;
                    tokens_[token] = at;
                    ++issued_;
                    keepLocked();
                    answer(res, 200,
                           "oauth_token=" + token + "&oauth_token_secret=" + at.secret +
                               "&screen_name=" + acc->first);
                    return;
                }
                answer(res, 401, "oauth_problem=parameter_absent");
                return;
            }
            std::string handle;
            // A copy and not a reference, because erase(name) below destroys the Token that t
            // points to.
            const std::string account = t->account;
            if (t->access) {
                // Refresh: the session handle names the grant.
                handle = req.get_param_value("oauth_session_handle");
                // The test for empty is needed because a missing parameter and a token without a
                // handle both read as "", and would otherwise match.
                if (handle.empty() || handle != t->sessionHandle) {
                    answer(res, 401, "oauth_problem=token_rejected");
                    return;
                }
                // The old access token ends here while its handle moves on to the new one, so the
                // next renewal must be signed with the new token and its secret.
                tokens_.erase(name);
            } else {
                if (!t->approved) {
                    answer(res, 401, "oauth_problem=permission_denied");
                    return;
                }
                if (!t->verifier.empty() && req.get_param_value("oauth_verifier") != t->verifier) {
                    answer(res, 401, "oauth_problem=verifier_invalid");
                    return;
                }
                // A request token serves for one exchange. A second try finds no entry, and
                // verifyLocked() answers token_rejected.
                tokens_.erase(name);
                handle = newSecret("sh");
            }
            const std::string token = newSecret("at");
            Token at;
            at.secret = newSecret("as");
            at.access = true;
            at.sessionHandle = handle;
            at.account = account;
            tokens_[token] = at;
            // Renewals and password sign-ins count as well as first exchanges.
            ++issued_;
            keepLocked();
            std::string text = "oauth_token=" + token + "&oauth_token_secret=" + at.secret +
                               "&oauth_session_handle=" + handle;
            // The lifetime is only told to the application; verifyLocked() does not look at the
            // time.
            if (expiresIn_ > 0) text += "&oauth_expires_in=" + std::to_string(expiresIn_);
            answer(res, 200, text);
        });
}

// Gives false for an unknown name and for an access token, and changes nothing then. On success
// the account is overwritten, also by the empty default.
bool OAuthProvider::approve(const std::string& requestToken, const std::string& account) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = tokens_.find(requestToken);
    if (it == tokens_.end() || it->second.access) return false;
    it->second.approved = true;
    it->second.account = account;
    keepLocked();
    return true;
}

// Adding the same e-mail again replaces its password and activation. Accounts are not written to
// the kept file, so each new process has to add them again.
void OAuthProvider::addAccount(const std::string& email, const std::string& password,
                               bool activated) {
    std::lock_guard<std::mutex> lock(mutex_);
    accounts_[email] = {password, activated};
}

void OAuthProvider::setAuthorizationURL(const std::string& url) {
    std::lock_guard<std::mutex> lock(mutex_);
    authURL_ = url;
}

void OAuthProvider::setLoginAnswer(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    loginAnswer_ = text;
}

// The tokens stay in tokens_ meanwhile, so passing false makes them work again.
void OAuthProvider::rejectTokens(bool reject) {
    std::lock_guard<std::mutex> lock(mutex_);
    reject_ = reject;
}

void OAuthProvider::refuseRequestTokens(bool refuse) {
    std::lock_guard<std::mutex> lock(mutex_);
    refuseRequestTokens_ = refuse;
}

void OAuthProvider::setExpiresIn(int seconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    expiresIn_ = seconds;
}

// Remembers the path first, so tokens are kept from now on even when there is no file to read yet.
// What it reads is added to the tokens already held, and an entry of the same name is replaced.
void OAuthProvider::keepTokensIn(const QString& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    keptFile_ = path;
    const auto kept = readKept(path);
    if (!kept) return;
    for (auto it = kept->begin(); it != kept->end(); ++it) {
        const QJsonObject o = it.value().toObject();
        auto text = [&](const char* key) {
            return o.value(QLatin1String(key)).toString().toStdString();
        };
        Token t;
        t.secret = text("secret");
        t.access = o.value(QLatin1String("access")).toBool();
        t.approved = o.value(QLatin1String("approved")).toBool();
        t.verifier = text("verifier");
        t.sessionHandle = text("session_handle");
        t.account = text("account");
        t.callback = text("callback");
        // An entry without a secret is left out, as every token issued here has one.
        if (!t.secret.empty()) tokens_[it.key().toStdString()] = t;
    }
}

// Hands over the whole map each time, so an erased token also drops out of the kept data. The
// caller must hold mutex_. The keys must match those read in keepTokensIn(), or a field would come
// back empty or false after a restart. Without a path it does nothing.
void OAuthProvider::keepLocked() {
    if (keptFile_.isEmpty()) return;
    QJsonObject all;
    for (const auto& [name, t] : tokens_) {
        all.insert(QString::fromStdString(name),
                   QJsonObject{{"secret", QString::fromStdString(t.secret)},
                               {"access", t.access},
                               {"approved", t.approved},
                               {"verifier", QString::fromStdString(t.verifier)},
                               {"session_handle", QString::fromStdString(t.sessionHandle)},
                               {"account", QString::fromStdString(t.account)},
                               {"callback", QString::fromStdString(t.callback)}});
    }
    writeKept(keptFile_, all);
}

// Empty until the first request token is issued in this process. The name stays here after its
// exchange, when approve() no longer finds it.
std::string OAuthProvider::lastRequestToken() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastRequestToken_;
}

// Counts from the start of the process; tokens read from the kept file are not included.
int OAuthProvider::accessTokensIssued() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return issued_;
}

}  // namespace jl::standin

/*
 * Signs the user in to two sharing services, keeps their tokens in the secret store, and posts
 * texts with them. Both accounts follow the same path: signIn() trades name and password for a
 * token, the answer reader checks it, store() keeps it, and post() reads it back for its request.
 * The microblog signs requests with OAuth, while the social network sends a form and then a bearer
 * token. The stored token is the only sign-in state, so isAuthorized() and signOut() work on the
 * store alone and contact no server.
 */
#include "services/sharing/accounts.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include "platform/foundation/deployment.h"
#include "platform/foundation/fetch.h"
#include "platform/foundation/strings.h"
#include "platform/system/secretstore.h"
#include "services/oauth/tqoauthrequest.h"

namespace jl::sharing {

namespace {

void registerAccountDefaults() {
    static const bool once = [] {
        Deployment::registerDefaults({
            {QStringLiteral("microblog/consumer_key"), QStringLiteral("mb-consumer-7f3a9c2e")},
            {QStringLiteral("microblog/consumer_secret"),
             QStringLiteral("mb-secret-4d8b1e6f0a2c5e7b9d1f3a5c")},
        });
        return true;
    }();
    (void)once;
}

QUrl rootFrom(const char* key, const char* host) {
    const QString set = Deployment::shared().value(QLatin1String(key));
    if (!set.isEmpty()) return QUrl(set.endsWith(QLatin1Char('/')) ? set : set + QLatin1Char('/'));
    return QUrl(
        QStringLiteral("http://%1:%2/")
            .arg(QLatin1String(host), Deployment::shared().value(QStringLiteral("standin/port"))));
}

// Builds the identity under which a secret is found. Storing, reading and removing must use the
// same service and name, or a token is written that the others do not see.
SecretItem secret(const char* service, const char* name) {
    return SecretItem{QStringLiteral("jetlore-share"), QLatin1String(service), QLatin1String(name),
                      0};
}

QString stored(const char* service, const char* name) {
    // A missing item reads as an empty string, which is what the sign-in checks test for.
    return SecretStore::shared().find(secret(service, name)).value_or(QString());
}

void store(const char* service, const char* name, const QString& value) {
    SecretStore::shared().add(secret(service, name), value);
}

void forget(const char* service, const char* name) {
    SecretStore::shared().remove(secret(service, name));
}

// A form body: every name and value percent-encoded on its own ("+" too).
QByteArray formBody(const QList<QPair<QString, QString>>& pairs) {
    QByteArray out;
    for (const auto& p : pairs) {
        if (!out.isEmpty()) out += '&';
        // Encoding keeps the separators unambiguous: name "a b" and password "x&y" become
        // username=a%20b&password=x%26y, where a bare "&" would start a new field.
        out += QUrl::toPercentEncoding(p.first) + '=' + QUrl::toPercentEncoding(p.second);
    }
    return out;
}

QString failure(const HttpResponse& r) {
    // Only these two statuses blame the credentials; other failures, from a lost connection to a
    // status 500, share the network text. Posts use this too, so a refused token gives the first
    // text as well.
    if (r.status == 401 || r.status == 403)
        return tr_(QStringLiteral("The name or the password is not right."));
    return tr_(QStringLiteral("NetworkUnavailable"));
}

TQOAuthCredentialConcreteStore microblogCredentials(bool withToken) {
    registerAccountDefaults();
    QVariantMap c{{kTQOAuthCredentialConsumerKey,
                   Deployment::shared().value(QStringLiteral("microblog/consumer_key"))},
                  {kTQOAuthCredentialConsumerSecret,
                   Deployment::shared().value(QStringLiteral("microblog/consumer_secret"))}};
    // Sign-in asks for a token and so signs with the consumer pair alone. Posts add the stored
    // pair, read afresh for each request.
    if (withToken) {
        c.insert(kTQOAuthCredentialAccessToken, stored("microblog", "token"));
        c.insert(kTQOAuthCredentialAccessTokenSecret, stored("microblog", "token_secret"));
    }
    return TQOAuthCredentialConcreteStore(c);
}

}  // namespace

// ---------------------------------------------------------------- the answers

std::optional<MicroblogTokens> readMicroblogSignIn(const QByteArray& answer) {
    // The answer is read like a URL query: "oauth_token=ab&oauth_token_secret=cd" gives the pair
    // ab and cd. The cut bounds how much of a long answer is parsed.
    const QUrlQuery query(QString::fromUtf8(answer.left(4096)));
    MicroblogTokens t{query.queryItemValue(QStringLiteral("oauth_token")),
                      query.queryItemValue(QStringLiteral("oauth_token_secret"))};
    // Signing needs both halves, so one without the other counts as no sign-in.
    if (t.token.isEmpty() || t.secret.isEmpty()) return std::nullopt;
    return t;
}

std::optional<QString> readSocialSignIn(const QByteArray& answer) {
    // Broken JSON, or JSON cut off by the limit, yields an empty object, and a token that is not a
    // string reads as empty. The single check below therefore covers all these cases.
    const QJsonObject o = QJsonDocument::fromJson(answer.left(65536)).object();
    const QString token = o.value(QStringLiteral("access_token")).toString();
    if (token.isEmpty()) return std::nullopt;
    return token;
}

// ---------------------------------------------------------------- microblog

MicroblogAccount::MicroblogAccount() {
    // These are the items signIn() stores and signOut() removes; keep the three places in step.
    // Inside a constructor accountKey() resolves to this class's own version, even for a derived
    // object.
    SecretStore::shared().rememberItems(
        {secret("microblog", "token"), secret("microblog", "token_secret")}, accountKey());
}

QUrl MicroblogAccount::root() { return rootFrom("microblog/root", "127.0.0.4"); }

bool MicroblogAccount::isAuthorized() const { return !stored("microblog", "token").isEmpty(); }

void MicroblogAccount::signIn(const QString& name, const QString& password, Done done) {
    TQOAuthURLRequest request;
    request.url = root().resolved(QUrl(QStringLiteral("oauth/access_token")));
    request.parameters = {
        TQURLRequestParameter(QStringLiteral("x_auth_username"), name),
        TQURLRequestParameter(QStringLiteral("x_auth_password"), password),
        TQURLRequestParameter(QStringLiteral("x_auth_mode"), QStringLiteral("client_auth"))};
    // Signing comes last because an OAuth signature covers the URL and the parameters; a change
    // made after it would make the signature wrong.
    const HttpRequest signedRequest =
        TQOAuthConnection::signedRequest(request, microblogCredentials(false));
    // Captures only `done`, not the account, so the account object may be gone when the answer
    // arrives. The password is not written to the store.
    fetchAsync(signedRequest, [done](const HttpResponse& r) {
        if (!r.ok) return done(false, failure(r));
        const auto tokens = readMicroblogSignIn(r.body);
        // A successful status without a usable token pair still ends as a failure, and nothing is
        // stored.
        if (!tokens) return done(false, tr_(QStringLiteral("NetworkUnavailable")));
        store("microblog", "token", tokens->token);
        store("microblog", "token_secret", tokens->secret);
        done(true, QString());
    });
}

void MicroblogAccount::signOut() {
    forget("microblog", "token");
    forget("microblog", "token_secret");
}

void MicroblogAccount::post(const QString& text, Done done) {
    // Without a token `done` is called before post() returns and no request is sent, so callers
    // must be ready for an immediate answer.
    if (!isAuthorized()) return done(false, tr_(QStringLiteral("Sign In")));
    TQOAuthURLRequest request;
    request.url = root().resolved(QUrl(QStringLiteral("statuses/update.json")));
    // The method is part of what OAuth signs, so it too has to be set before signedRequest().
    request.HTTPMethod = QStringLiteral("POST");
    request.parameters = {TQURLRequestParameter(QStringLiteral("status"), text)};
    fetchAsync(TQOAuthConnection::signedRequest(request, microblogCredentials(true)),
               [done](const HttpResponse& r) {
                   if (!r.ok) return done(false, failure(r));
                   done(true, QString());
               });
}

// ---------------------------------------------------------------- social network

SocialAccount::SocialAccount() {
    SecretStore::shared().rememberItems({secret("social", "token")}, accountKey());
}

QUrl SocialAccount::root() { return rootFrom("social/root", "127.0.0.5"); }

bool SocialAccount::isAuthorized() const { return !stored("social", "token").isEmpty(); }

void SocialAccount::signIn(const QString& name, const QString& password, Done done) {
    HttpRequest request;
    request.url = root().resolved(QUrl(QStringLiteral("login")));
    request.method = "POST";
    // Tells the server to read the body as form fields, matching what formBody() writes.
    request.headers.append(
        qMakePair(QByteArray("Content-Type"), QByteArray("application/x-www-form-urlencoded")));
    request.body =
        formBody({{QStringLiteral("username"), name}, {QStringLiteral("password"), password}});
    fetchAsync(request, [done](const HttpResponse& r) {
        if (!r.ok) return done(false, failure(r));
        const auto token = readSocialSignIn(r.body);
        // Mirrors the microblog: an answer without a token leaves any token stored earlier
        // untouched.
        if (!token) return done(false, tr_(QStringLiteral("NetworkUnavailable")));
        store("social", "token", *token);
        done(true, QString());
    });
}

void SocialAccount::signOut() { forget("social", "token"); }

void SocialAccount::post(const QString& text, Done done) {
    // Read once, so the check and the header below work on the same value even if a sign-out
    // happens in between.
    const QString token = stored("social", "token");
    if (token.isEmpty()) return done(false, tr_(QStringLiteral("Sign In")));
    HttpRequest request;
    request.url = root().resolved(QUrl(QStringLiteral("me/feed")));
    request.method = "POST";
    // The token itself authorises the post; unlike the microblog's requests, nothing is signed
    // here.
    request.headers.append(qMakePair(QByteArray("Authorization"), "Bearer " + token.toUtf8()));
    request.headers.append(
        qMakePair(QByteArray("Content-Type"), QByteArray("application/x-www-form-urlencoded")));
    request.body = formBody({{QStringLiteral("message"), text}});
    fetchAsync(request, [done](const HttpResponse& r) {
        if (!r.ok) return done(false, failure(r));
        done(true, QString());
    });
}

}  // namespace jl::sharing

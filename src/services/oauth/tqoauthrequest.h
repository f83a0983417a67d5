#pragma once
// The OAuth client's companions: the credential store, the request and answer
// records, the loader that collects an answer and reads OAuth parameters out of
// it, and the connection that signs and sends a request.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <memory>

#include "platform/foundation/fetch.h"
#include "tqurlrequestparameter.h"

namespace jl {

extern const QString kTQOAuthCredentialConsumerKey;
extern const QString kTQOAuthCredentialConsumerSecret;
extern const QString kTQOAuthCredentialRequestToken;
extern const QString kTQOAuthCredentialRequestTokenSecret;
extern const QString kTQOAuthCredentialAccessToken;
extern const QString kTQOAuthCredentialAccessTokenSecret;
extern const QString kTQOAuthCredentialSessionHandle;
extern const QString kTQOAuthSignatureMethod;

// Consumer pair, tokens and session handle of one service.
class TQOAuthCredentialConcreteStore {
public:
    explicit TQOAuthCredentialConcreteStore(const QVariantMap& credentials = {})
        : values_(credentials) {}

    QString consumerKey() const { return get(kTQOAuthCredentialConsumerKey); }
    QString consumerSecret() const { return get(kTQOAuthCredentialConsumerSecret); }
    QString requestToken() const { return get(kTQOAuthCredentialRequestToken); }
    QString requestTokenSecret() const { return get(kTQOAuthCredentialRequestTokenSecret); }
    QString accessToken() const { return get(kTQOAuthCredentialAccessToken); }
    QString accessTokenSecret() const { return get(kTQOAuthCredentialAccessTokenSecret); }
    QString sessionHandle() const { return get(kTQOAuthCredentialSessionHandle); }

    // A null value removes the key.
    void setRequestToken(const QString& v) { set(kTQOAuthCredentialRequestToken, v); }
    void setRequestTokenSecret(const QString& v) { set(kTQOAuthCredentialRequestTokenSecret, v); }
    void setAccessToken(const QString& v) { set(kTQOAuthCredentialAccessToken, v); }
    void setAccessTokenSecret(const QString& v) { set(kTQOAuthCredentialAccessTokenSecret, v); }
    void setSessionHandle(const QString& v) { set(kTQOAuthCredentialSessionHandle, v); }
    void setSignatureMethod(const QString& v) { set(kTQOAuthSignatureMethod, v); }

    // Every request of the application is signed with HMAC-SHA1.
    QString signatureMethod() const { return QStringLiteral("HMAC-SHA1"); }
    // The access-token secret when an access token is set, else the request-token
    // secret when a request token is set, else empty.
    QString tokenSecret() const;

    // The OAuth parameters of a request, in the order they are added.
    QList<TQURLRequestParameter> oauthParameters(qint64 timestamp, const QString& nonce) const;

private:
    QString get(const QString& k) const { return values_.value(k).toString(); }
    void set(const QString& k, const QString& v) {
        if (v.isNull())
            values_.remove(k);
        else
            values_.insert(k, v);
    }
    QVariantMap values_;
};

struct TQOAuthURLRequest {
    QUrl url;
    QString HTTPMethod = QStringLiteral("GET");
    QList<TQURLRequestParameter> parameters;
    std::optional<QByteArray> bodyData;
};

struct TQOAuthURLResponse {
    int status = 0;
    TQURLRequestParameter::Dictionary oauthParameters;
};

// Signs and sends. The nonce and clock can be pinned (tests compare signatures).
class TQOAuthConnection {
public:
    // The platform request for `request` signed with `store`: the parameters with
    // the OAuth ones, sorted, the signature last.
    static HttpRequest signedRequest(const TQOAuthURLRequest& request,
                                     const TQOAuthCredentialConcreteStore& store);
    // The signature base string and key of a parameter list (already with the
    // OAuth parameters), for the request's method and URL.
    static QString signatureBaseString(const QString& method, const QUrl& url,
                                       QList<TQURLRequestParameter> params);
    static QString signature(const QString& baseString, const QString& key);

    // Pins the nonce and time stamp of every signing until reset (empty nonce).
    static void setFixedNonceAndTimestamp(const QString& nonce, qint64 timestamp);
};

class TQOAuthAPI;

// Collects one answer, reads its OAuth parameters and hands it on.
class TQOAuthAPIRequestLoader : public std::enable_shared_from_this<TQOAuthAPIRequestLoader> {
public:
    using Action = std::function<void(TQOAuthAPIRequestLoader& loader, const QByteArray* data)>;

    TQOAuthAPIRequestLoader(TQOAuthAPI* api, std::shared_ptr<TQOAuthCredentialConcreteStore> store,
                            TQOAuthURLRequest request, Action action);

    void load();
    void cancel();

    const TQOAuthURLRequest& oauthRequest() const { return request_; }
    const TQOAuthURLResponse& oauthResponse() const { return response_; }
    const QByteArray& data() const { return data_; }
    QString responseString() const { return responseString_; }
    QUrl requestURL() const { return request_.url; }

private:
    void finished(const HttpResponse& r);
    void readOAuthAnswer();

    TQOAuthAPI* api_;
    std::shared_ptr<TQOAuthCredentialConcreteStore> store_;
    TQOAuthURLRequest request_;
    TQOAuthURLResponse response_;
    Action action_;
    QByteArray data_;
    QString responseString_;
    QString signedWith_;  // the token the request carried
    quint64 fetchId_ = 0;
};

}  // namespace jl

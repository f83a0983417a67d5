/*
 * Signs OAuth requests, sends them, and moves a credential store through the token handshake
 * according to what comes back. load() has signedRequest() build the URL from the request's
 * parameters, the store's OAuth parameters and the signature, and the answer arrives in
 * finished(). That decodes the body, lets readOAuthAnswer() update the store and post
 * notifications, and then runs the caller's action, which therefore sees the new tokens. Which
 * tokens the shared store holds decides both the secret used for signing and how the next answer
 * is understood.
 */
#include "tqoauthrequest.h"

#include <QStringDecoder>
#include <QUuid>
#include <algorithm>

#include "crypto.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/notifications.h"
#include "tqoauthapi.h"

namespace jl {

const QString kTQOAuthCredentialConsumerKey = QStringLiteral("kTQOAuthCredentialConsumerKey");
const QString kTQOAuthCredentialConsumerSecret = QStringLiteral("kTQOAuthCredentialConsumerSecret");
const QString kTQOAuthCredentialRequestToken = QStringLiteral("kTQOAuthCredentialRequestToken");
const QString kTQOAuthCredentialRequestTokenSecret =
    QStringLiteral("kTQOAuthCredentialRequestTokenSecret");
const QString kTQOAuthCredentialAccessToken = QStringLiteral("kTQOAuthCredentialAccessToken");
const QString kTQOAuthCredentialAccessTokenSecret =
    QStringLiteral("kTQOAuthCredentialAccessTokenSecret");
const QString kTQOAuthCredentialSessionHandle = QStringLiteral("kTQOAuthCredentialSessionHandle");
const QString kTQOAuthSignatureMethod = QStringLiteral("kTQOAuthSignatureMethod");

namespace {

// An empty nonce means nothing is pinned, and the fixed time stamp is then ignored whatever its
// value.
QString g_fixedNonce;
qint64 g_fixedTimestamp = 0;

QVariantMap toVariantMap(const TQURLRequestParameter::Dictionary& dict) {
    QVariantMap m;
    for (const auto& [k, v] : dict) m.insert(k, v);
    return m;
}

}  // namespace

QString TQOAuthCredentialConcreteStore::tokenSecret() const {
    if (!accessToken().isEmpty()) return accessTokenSecret();
    if (!requestToken().isEmpty()) return requestTokenSecret();
    return QString(QLatin1String(""));
}

QList<TQURLRequestParameter> TQOAuthCredentialConcreteStore::oauthParameters(
    qint64 timestamp, const QString& nonce) const {
    QList<TQURLRequestParameter> out;
    out.append({QStringLiteral("oauth_consumer_key"), consumerKey()});
    const QString token = !accessToken().isEmpty() ? accessToken() : requestToken();
    if (!token.isEmpty()) out.append({QStringLiteral("oauth_token"), token});
    out.append({QStringLiteral("oauth_signature_method"), signatureMethod()});
    out.append({QStringLiteral("oauth_timestamp"), QString::number(timestamp)});
    out.append({QStringLiteral("oauth_nonce"), nonce});
    out.append({QStringLiteral("oauth_version"), QStringLiteral("1.0")});
    return out;
}

void TQOAuthConnection::setFixedNonceAndTimestamp(const QString& nonce, qint64 timestamp) {
    g_fixedNonce = nonce;
    g_fixedTimestamp = timestamp;
}

QString TQOAuthConnection::signatureBaseString(const QString& method, const QUrl& url,
                                               QList<TQURLRequestParameter> params) {
    // params is a copy, so sorting it leaves the caller's list alone. The joined pairs are already
    // escaped and get escaped once more here: a value "a b" is "a%20b" in its pair and "a%2520b"
    // in the base string.
    std::stable_sort(params.begin(), params.end());
    return method + QLatin1Char('&') + oauthurl::escape(oauthurl::absoluteNormalizedString(url)) +
           QLatin1Char('&') +
           oauthurl::escape(TQURLRequestParameter::parameterStringForParameters(params));
}

QString TQOAuthConnection::signature(const QString& baseString, const QString& key) {
    const QByteArray text = baseString.toUtf8();
    const QByteArray k = key.toUtf8();
    unsigned char digest[20];
    oauth::hmac_sha1(
        reinterpret_cast<const unsigned char*>(text.constData()), std::size_t(text.size()),
        reinterpret_cast<const unsigned char*>(k.constData()), std::size_t(k.size()), digest);
    // 20 bytes make 28 Base64 characters (seven groups of four), so 32 is room enough; len carries
    // the capacity in and the text length out.
    char out[32];
    std::size_t len = sizeof out;
    oauth::Base64EncodeData(digest, 20, out, &len);
    return QString::fromLatin1(out, int(len));
}

HttpRequest TQOAuthConnection::signedRequest(const TQOAuthURLRequest& request,
                                             const TQOAuthCredentialConcreteStore& store) {
    const qint64 timestamp =
        g_fixedNonce.isEmpty() ? Clock::now().toSecsSinceEpoch() : g_fixedTimestamp;
    const QString nonce = g_fixedNonce.isEmpty()
                              ? QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
                              : g_fixedNonce;
    QList<TQURLRequestParameter> params = request.parameters;
    params.append(store.oauthParameters(timestamp, nonce));
    std::stable_sort(params.begin(), params.end());
    const QString base = signatureBaseString(request.HTTPMethod, request.url, params);
    // The "&" stays even when there is no token secret: a consumer secret "abc" alone gives the
    // key "abc&".
    const QString key = oauthurl::escape(store.consumerSecret()) + QLatin1Char('&') +
                        oauthurl::escape(store.tokenSecret());
    const TQURLRequestParameter sig(QStringLiteral("oauth_signature"), signature(base, key));

    HttpRequest out;
    out.method = request.HTTPMethod.toLatin1();
    // The signature cannot cover itself, so it is added after signing. Its Base64 "+", "/" and "="
    // become "%2B", "%2F" and "%3D", and strict mode keeps QUrl from repairing text that is
    // already encoded.
    out.url = QUrl(request.url.toString(QUrl::FullyEncoded) + QLatin1Char('?') +
                       TQURLRequestParameter::parameterStringForParameters(params) +
                       QLatin1Char('&') + sig.URLEncodedParameterString(),
                   QUrl::StrictMode);
    if (request.HTTPMethod == QLatin1String("POST") && request.bodyData) {
        out.body = *request.bodyData;
        out.headers.append(
            qMakePair(QByteArray("Content-Length"), QByteArray::number(out.body.size())));
        out.headers.append(
            qMakePair(QByteArray("Content-Type"), QByteArray("application/x-www-form-urlencoded")));
    }
    return out;
}

// api may be null; otherwise it must outlive the loader, which does not own it. store must not be
// null, since load() dereferences it.
TQOAuthAPIRequestLoader::TQOAuthAPIRequestLoader(
    TQOAuthAPI* api, std::shared_ptr<TQOAuthCredentialConcreteStore> store,
    TQOAuthURLRequest request, Action action)
    : api_(api),
      store_(std::move(store)),
      request_(std::move(request)),
      action_(std::move(action)) {}

void TQOAuthAPIRequestLoader::load() {
    // Kept because the store may hold another token by the time the answer arrives;
    // readOAuthAnswer() compares the two before acting on a rejection.
    signedWith_ = !store_->accessToken().isEmpty() ? store_->accessToken() : store_->requestToken();
    const HttpRequest r = TQOAuthConnection::signedRequest(request_, *store_);
    // The callback holds only a weak reference, so a pending fetch does not keep a released loader
    // alive and a late answer is ignored. shared_from_this() needs a loader that a shared_ptr
    // already owns.
    std::weak_ptr<TQOAuthAPIRequestLoader> self = shared_from_this();
    fetchId_ = fetchAsync(r, [self](const HttpResponse& resp) {
        if (auto s = self.lock()) s->finished(resp);
    });
}

void TQOAuthAPIRequestLoader::cancel() {
    if (fetchId_) cancelFetch(fetchId_);
    fetchId_ = 0;
}

void TQOAuthAPIRequestLoader::finished(const HttpResponse& r) {
    fetchId_ = 0;
    auto keep = shared_from_this();
    // No status, or a transfer that broke off after a good status: a transport
    // failure, and nothing is read.
    const bool transportFailure = r.status == 0 || (!r.ok && r.status >= 200 && r.status < 300);
    // An error status such as 401 counts as an answer even when ok is false, because its body may
    // carry the oauth_problem read below.
    if (transportFailure) {
        if (action_) action_(*this, nullptr);
    } else {
        response_.status = r.status;
        data_ = r.body;
        QByteArray charset;
        const QByteArray type = r.header("Content-Type").toLower();
        const int at = int(type.indexOf("charset="));
        // "text/plain; charset=ISO-8859-1" leaves "iso-8859-1", the 8 being the length of
        // "charset=". A missing or unknown name falls back to UTF-8.
        if (at >= 0) charset = type.mid(at + 8).trimmed();
        std::optional<QStringConverter::Encoding> enc =
            charset.isEmpty() ? std::nullopt
                              : QStringConverter::encodingForName(charset.constData());
        QStringDecoder decoder(enc.value_or(QStringConverter::Utf8));
        responseString_ = decoder.decode(data_);
        readOAuthAnswer();
        if (action_) action_(*this, &data_);
    }
    if (api_) api_->loaderDone(this);
}

void TQOAuthAPIRequestLoader::readOAuthAnswer() {
    const QString& text = responseString_;
    // Ordinary answers end here, and so does a 401 whose body does not start with "oauth"; the
    // store stays as it was.
    if (text.size() <= 5 || !text.startsWith(QLatin1String("oauth"))) return;
    response_.oauthParameters = TQURLRequestParameter::parameterDictionaryFromString(text);
    const auto& dict = response_.oauthParameters;
    const QVariantMap info = toVariantMap(dict);
    auto& center = NotificationCenter::defaultCenter();
    // Read before anything changes, because these two flags are the stage of the handshake.
    // Neither token means the answer brings a request token, a request token alone means it brings
    // an access token, an access token alone means a refresh; with both, nothing is stored.
    const bool hasRequest = !store_->requestToken().isEmpty();
    const bool hasAccess = !store_->accessToken().isEmpty();
    if (response_.status == 401 ||
        (text.size() > 13 && text.startsWith(QLatin1String("oauth_problem")))) {
        if (dict.isEmpty() || dictionaryValue(dict, QStringLiteral("oauth_problem")) !=
                                  QLatin1String("token_rejected"))
            return;
        // Only a rejection of the token the store holds now counts: an answer to
        // a request signed with an earlier token (or none) says nothing of it.
        const QString current = hasAccess ? store_->accessToken() : store_->requestToken();
        if (signedWith_.isEmpty() || signedWith_ != current) return;
        // A rejected request token is forgotten, so the next token answer is taken as a fresh
        // request token. A rejected access token is only announced and stays in the store.
        if (hasRequest && !hasAccess) {
            store_->setRequestToken({});
            store_->setRequestTokenSecret({});
            center.post(TQOAuthNotificationRequestTokenRejected, api_, info);
        } else if (hasAccess && !hasRequest) {
            center.post(TQOAuthNotificationAccessTokenRejected, api_, info);
        }
        return;
    }
    const QString token = dictionaryValue(dict, QStringLiteral("oauth_token"));
    if (text.size() <= 11 || !text.startsWith(QLatin1String("oauth_token")) || token.isNull())
        return;
    // Null when the answer has no secret, and setting null removes the stored secret rather than
    // keeping the old one.
    const QString secret = dictionaryValue(dict, QStringLiteral("oauth_token_secret"));
    if (!hasRequest && !hasAccess) {
        store_->setRequestToken(token);
        store_->setRequestTokenSecret(secret);
        center.post(TQOAuthNotificationRequestTokenReceived, api_, info);
    } else if (hasRequest && !hasAccess) {
        // Signed in only once the secret store keeps the token.
        if (api_ && !api_->keepAccessToken(info)) {
            store_->setRequestToken({});
            store_->setRequestTokenSecret({});
            api_->accessTokenNotKept();
            return;
        }
        // The request token has to go: with both tokens held, later answers would match no branch
        // and a refresh would be lost.
        store_->setRequestToken({});
        store_->setRequestTokenSecret({});
        store_->setAccessToken(token);
        store_->setAccessTokenSecret(secret);
        const bool plenko = api_ && api_->isPlenko() == QLatin1String("yes");
        center.post(plenko ? TQOAuthNotificationPlenkoAccessTokenReceived
                           : TQOAuthNotificationAccessTokenReceived,
                    api_, info);
    } else if (hasAccess && !hasRequest) {
        store_->setAccessToken(token);
        store_->setAccessTokenSecret(secret);
        center.post(TQOAuthNotificationAccessTokenRefreshed, api_, info);
    }
}

}  // namespace jl

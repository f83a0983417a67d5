/*
 * Signs the user in with OAuth and sends signed requests. A sign-in fetches a request token, has
 * the user approve it on the authorisation page, and exchanges it for an access token that is
 * later refreshed. state_ follows this: 0 idle, 1 fetching the request token, 2 page handed over,
 * 3 fetching the access token, 4 signed in. Tokens live both in store_, which the request loaders
 * get, and in the secret store, read on first need. Each secret store call leaves its outcome in
 * keychainFailed_, which must be looked at before the next call overwrites it.
 */
#include "tqoauthapi.h"

#include <plist/plist.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

#include "core/tripitsettings.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/deployment.h"
#include "platform/foundation/notifications.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/plistbounds.h"
#include "platform/foundation/privatefiles.h"
#include "platform/foundation/strings.h"
#include "platform/foundation/userdefaults.h"
#include "platform/system/netmodule.h"
#include "platform/system/openurl.h"
#include "platform/system/secretstore.h"

namespace jl {

Q_LOGGING_CATEGORY(lcOAuth, "jetlore.oauth", QtWarningMsg)

const QString TQOAuthNotificationRequestTokenReceived =
    QStringLiteral("TQOAuthNotificationRequestTokenReceived");
const QString TQOAuthNotificationRequestTokenRejected =
    QStringLiteral("TQOAuthNotificationRequestTokenRejected");
const QString TQOAuthNotificationAccessTokenReceived =
    QStringLiteral("TQOAuthNotificationAccessTokenReceived");
const QString TQOAuthNotificationPlenkoAccessTokenReceived =
    QStringLiteral("TQOAuthNotificationPlenkoAccessTokenReceived");
const QString TQOAuthNotificationAccessTokenRejected =
    QStringLiteral("TQOAuthNotificationAccessTokenRejected");
const QString TQOAuthNotificationAccessTokenRefreshed =
    QStringLiteral("TQOAuthNotificationAccessTokenRefreshed");
const QString kPlenkoLoginErrorOccured = QStringLiteral("kPlenkoLoginErrorOccured");
const QString kTripItExpiryDefault = QStringLiteral("TQOAuthAutomaticTokenRefreshLastExpiryDate");
const QString kPlenkoExpiryDefault =
    QStringLiteral("TQOAuthAutomaticTokenPlenkoRefreshLastExpiryDate");

namespace {

const QString kRequestTokenItem = QStringLiteral("oauth_token_request");
const QString kRequestSecretItem = QStringLiteral("oauth_token_request_secret");
const QString kAccessTokenItem = QStringLiteral("oauth_token_access");
const QString kAccessSecretItem = QStringLiteral("oauth_token_access_secret");
const QString kSessionHandleItem = QStringLiteral("oauth_session_handle");
constexpr quint32 kItemType = 0x6f617574;  // "oaut"

// Seconds between 1970-01-01 and 2001-01-01 (UTC), the epoch of the expiry keys.
constexpr qint64 kReferenceEpoch = 978307200;

// A string node's text, or nothing for a text with a NUL byte inside: libplist
// keeps such a byte from a damaged file, and its copying getter asserts on it.
QString plistString(plist_t node) {
    // A null string means "no usable text" for the caller: a missing node, a node of another type
    // and a text beyond the size limit end the same way.
    if (!node || plist_get_node_type(node) != PLIST_STRING) return {};
    uint64_t length = 0;
    const char* s = plist_get_string_ptr(node, &length);
    if (!s || length > uint64_t(TQOAuthAPI::kMaxConfigurationBytes)) return {};
    const QByteArrayView text(s, qsizetype(length));
    if (text.contains('\0')) return {};
    return QString::fromUtf8(text);
}

// The name is compared here because the address test is asked about the host text as it stands.
bool isLoopback(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    return netTransfers().isLoopbackAddress(host);
}

}  // namespace

// A path in the deployment settings takes the place of the file in the application's bundle.
QString TQOAuthAPI::configurationFile() {
    const QString set = Deployment::shared().value(QStringLiteral("oauth/autoconfig"));
    return set.isEmpty() ? Paths::bundle() + QStringLiteral("/oauthAutoConfig.plist") : set;
}

TQOAuthAPI::TQOAuthAPI(const QVariantMap& credentials, const QUrl& authenticationURL,
                       const QUrl& baseURL)
    : baseURL_(baseURL), authenticationURL_(authenticationURL) {
    // Has to be settled first: expiryKey() and the choice of the access token notification below
    // depend on it.
    isPlenko_ = baseURL.toString() == tripit::webRoot().toString() ? QStringLiteral("no")
                                                                   : QStringLiteral("yes");
    initAuthorizationEndpointsForURL(authenticationURL);
    // The stored tokens come when first needed (the secret store may take long).
    store_ = std::make_shared<TQOAuthCredentialConcreteStore>(credentials);
    // Needs store_, which receives the method's name; 1 selects HMAC-SHA1.
    setSignatureScheme(1);
    // An earlier version kept the tokens without telling which: a sign-in it made
    // left its expiry date in the user defaults.
    SecretStore::shared().rememberItems(tokenItems(), expiryKey());

    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(
        this, TQOAuthNotificationRequestTokenReceived,
        [this](const Notification& n) { requestTokenReceived(n.userInfo); }, this);
    center.addObserver(
        this, TQOAuthNotificationRequestTokenRejected,
        [this](const Notification&) { requestTokenRejected(); }, this);
    // Each kind of client listens for its own notification, so an access token meant for the other
    // service does not change this one's state.
    center.addObserver(
        this,
        isPlenko_ == QLatin1String("yes") ? TQOAuthNotificationPlenkoAccessTokenReceived
                                          : TQOAuthNotificationAccessTokenReceived,
        [this](const Notification& n) { accessTokenReceived(n.userInfo); }, this);
}

// Loaders and the login fetch hold callbacks that use this object, so they are cancelled before it
// goes away.
TQOAuthAPI::~TQOAuthAPI() {
    NotificationCenter::defaultCenter().removeObserver(this);
    for (auto& l : loaders_) l->cancel();
    if (loginFetch_) cancelFetch(loginFetch_);
}

// Looks up the endpoints for a host. No value means the file could not be used at all; a usable
// file without an entry for the host gives endpoints with three empty URLs.
std::optional<TQOAuthAPI::Endpoints> TQOAuthAPI::endpointsFromConfiguration(
    const QByteArray& bytes, const QString& host, const QUrl& authenticationURL) {
    if (bytes.isEmpty() || bytes.size() > kMaxConfigurationBytes) return std::nullopt;
    // Looked at before libplist builds the tree, which takes seconds for a deep
    // binary list within the size cap (and longer for a shared one). A tree without
    // shared values has no more of them than the file has bytes.
    if (!plistWithinBounds(bytes, kMaxConfigurationDepth, kMaxConfigurationBytes)) {
        qCWarning(lcOAuth) << "endpoint configuration nests deeper than" << kMaxConfigurationDepth
                           << "or holds more values than it has bytes";
        return std::nullopt;
    }
    plist_t root = nullptr;
    plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &root);
    if (!root || plist_get_node_type(root) != PLIST_DICT) {
        // A tree whose root has another type was still built and must be released.
        if (root) plist_free(root);
        return std::nullopt;
    }
    Endpoints out;
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(root, &it);
    for (;;) {
        char* key = nullptr;
        plist_t val = nullptr;
        // libplist hands out the key as a copy that the caller frees, while the value still
        // belongs to the tree and must not be freed here. A null key marks the end.
        plist_dict_next_item(root, it, &key, &val);
        if (!key) break;
        const QString pattern = QString::fromUtf8(key);
        free(key);
        // An entry that is not a dictionary is passed over and the search goes on.
        if (!val || plist_get_node_type(val) != PLIST_DICT) continue;
        // The first pattern that fits the host ends the loop, so when several fit, the order of
        // iteration decides.
        if (!oauthurl::domainMatches(host, pattern)) continue;
        // Relative addresses are resolved against the authentication URL: "/oauth/token" keeps its
        // scheme and host. A missing or unusable text gives an empty URL, which later makes the
        // step that needs it return without a request.
        auto endpoint = [&](const char* name) {
            const QString text = plistString(plist_dict_get_item(val, name));
            return text.isEmpty() ? QUrl() : authenticationURL.resolved(QUrl(text));
        };
        out.requestToken = endpoint("TQOAuthRequestTokenURL");
        out.authorize = endpoint("TQOAuthUserAuthorizationURL");
        out.accessToken = endpoint("TQOAuthAccessTokenURL");
        break;
    }
    // The last value is no longer used at this point: the endpoints are URLs of their own, so the
    // iterator and the tree can go.
    free(it);
    plist_free(root);
    return out;
}

void TQOAuthAPI::initAuthorizationEndpointsForURL(const QUrl& url) {
    // Cleared before anything can fail, so a missing or bad file leaves no endpoint from an
    // earlier call.
    requestTokenURL_ = authorizeURL_ = accessTokenURL_ = QUrl();
    const files::ReadResult file =
        files::readRegularFile(configurationFile(), kMaxConfigurationBytes);
    if (!file.ok()) {
        qCWarning(lcOAuth) << "no endpoint configuration at" << configurationFile();
        return;
    }
    const auto endpoints = endpointsFromConfiguration(file.bytes, url.host(), authenticationURL_);
    if (!endpoints) {
        qCWarning(lcOAuth) << "endpoint configuration is not a dictionary";
        return;
    }
    requestTokenURL_ = endpoints->requestToken;
    authorizeURL_ = endpoints->authorize;
    accessTokenURL_ = endpoints->accessToken;
}

// ---- the stored tokens

QList<SecretItem> TQOAuthAPI::tokenItems() const {
    // Host of the sign-in, host of the service and name together identify an item, so clients of
    // different services keep separate tokens. The add, find and remove functions below must build
    // the same key, or they would miss these items.
    QList<SecretItem> items;
    for (const QString& name : {kRequestTokenItem, kRequestSecretItem, kAccessTokenItem,
                                kAccessSecretItem, kSessionHandleItem})
        items << SecretItem{authenticationURL_.host(), baseURL_.host(), name, kItemType};
    return items;
}

// Calls done once the tokens are in memory, and in no case before this function returns. Tying the
// calls to alive_ drops them when the object is gone.
void TQOAuthAPI::readStoredTokens(std::function<void()> done) {
    if (tokensRead_ && !tokensUnreadable_) {
        // A timer of zero puts the call off to the event loop, so a caller meets the same order
        // whether or not the tokens were read before.
        QTimer::singleShot(0, &alive_, std::move(done));
        return;
    }
    tokensWaiting_.push_back(std::move(done));
    // The first caller starts the read and later ones queue up behind it; the one answer serves
    // them together.
    if (tokensWaiting_.size() > 1) return;  // a read is on its way
    // A store that failed to answer is asked again.
    SecretStore::shared().readLater(tokenItems(), &alive_, [this] {
        // Lets ensureStoredTokens run again, which otherwise returns at once after its first
        // attempt, even a failed one.
        if (tokensUnreadable_) tokensRead_ = false;
        ensureStoredTokens();
        // The list is emptied before the callbacks run, so one that calls readStoredTokens again
        // starts a new round and does not change the list being walked.
        for (auto& fn : std::exchange(tokensWaiting_, {}))
            if (fn) fn();
    });
}

// Tells whether ensureStoredTokens could run now without holding up the caller. After a failed
// read the answer is no, so that the caller goes through readStoredTokens.
bool TQOAuthAPI::storedTokensKnownNow() {
    if (tokensRead_) return !tokensUnreadable_;
    return SecretStore::shared().knownWithoutWaiting(tokenItems());
}

// Reads the five items from the secret store into store_, once. This may block, and it may send a
// refresh request when the access token is out of date.
void TQOAuthAPI::ensureStoredTokens() {
    if (tokensRead_) return;
    // Set before the work, because a refresh started at the end comes back here through
    // startLoader and must find the reading done.
    tokensRead_ = true;
    bool unreadable = false;
    const auto read = [&](const QString& name) {
        auto value = findValueFromKeychainUsingName(name);
        // Each find overwrites keychainFailed_, so a failure of one item is remembered here across
        // the others.
        unreadable = unreadable || keychainFailed_;
        return value;
    };
    const auto rt = read(kRequestTokenItem);
    const auto rs = read(kRequestSecretItem);
    const auto at = read(kAccessTokenItem);
    const auto as = read(kAccessSecretItem);
    const auto sh = read(kSessionHandleItem);
    tokensUnreadable_ = unreadable;
    // An item the store does not have leaves the value already in store_ as it is.
    if (rt) store_->setRequestToken(*rt);
    if (rs) store_->setRequestTokenSecret(*rs);
    if (at) store_->setAccessToken(*at);
    if (as) store_->setAccessTokenSecret(*as);
    if (sh) store_->setSessionHandle(*sh);
    // A refresh needs both the access token and its secret; an empty token counts as none.
    if (at && as && !at->isEmpty()) refreshIfExpired();
}

// ---- keychain

void TQOAuthAPI::addToKeychainUsingName(const QString& name, const QString& value) {
    const SecretItem item{authenticationURL_.host(), baseURL_.host(), name, kItemType};
    keychainFailed_ = SecretStore::shared().add(item, value) != SecretStore::Result::Ok;
    if (keychainFailed_) qCWarning(lcOAuth) << "the secret store did not keep" << name;
}

std::optional<QString> TQOAuthAPI::findValueFromKeychainUsingName(const QString& name) {
    const SecretItem item{authenticationURL_.host(), baseURL_.host(), name, kItemType};
    SecretStore::Result r;
    auto v = SecretStore::shared().find(item, &r);
    // An item that is merely absent is not a failure. The difference decides whether the tokens
    // count as unreadable and are asked for again.
    keychainFailed_ = r == SecretStore::Result::Failed || r == SecretStore::Result::Unavailable;
    return v;
}

void TQOAuthAPI::removeValueFromKeychainUsingName(const QString& name) {
    const SecretItem item{authenticationURL_.host(), baseURL_.host(), name, kItemType};
    keychainFailed_ = SecretStore::shared().remove(item) != SecretStore::Result::Ok;
}

// ---- state

void TQOAuthAPI::setSignatureScheme(int scheme) {
    // Numbers other than 0 and 2 select HMAC-SHA1.
    signatureScheme_ = scheme;
    store_->setSignatureMethod(scheme == 0   ? QStringLiteral("PLAINTEXT")
                               : scheme == 2 ? QStringLiteral("RSA-SHA1")
                                             : QStringLiteral("HMAC-SHA1"));
}

void TQOAuthAPI::alertMe(const QString& text) {
    if (delegate_) delegate_->userMessage(text);
}

QString TQOAuthAPI::expiryKey() const {
    // The two services keep their expiry dates under separate keys, so a refresh of one does not
    // put off the other's.
    return isPlenko_ == QLatin1String("yes") ? kPlenkoExpiryDefault : kTripItExpiryDefault;
}

// The stored date counts seconds from 2001. With 800000000 stored and a Unix time of 1778307201,
// the difference is 800000001, which is later, so a refresh starts.
void TQOAuthAPI::refreshIfExpired() {
    const double at = UserDefaults::standard().doubleForKey(expiryKey());
    if (double(Clock::nowSecs() - kReferenceEpoch) > at) automaticallyRefreshAccessToken();
}

// A sign-in finished in this process answers at once. Otherwise both the access token and its
// secret must be found, and a store that fails to answer counts as not signed in.
bool TQOAuthAPI::isAuthenticated() {
    if (state_ == 4) return true;
    ensureStoredTokens();
    // The request token is removed once the access token is kept.
    for (const QString& name : {kAccessTokenItem, kAccessSecretItem}) {
        if (!findValueFromKeychainUsingName(name) || keychainFailed_) return false;
    }
    return true;
}

// Forgets the tokens in the secret store and in memory and returns to the idle state. The
// in-memory copies go even when the store fails.
void TQOAuthAPI::discardServerCredentials() {
    tokensRead_ = true;  // nothing of them is left to read
    bool failed = false;
    for (const QString& name : {kRequestTokenItem, kRequestSecretItem, kAccessTokenItem,
                                kAccessSecretItem, kSessionHandleItem}) {
        removeValueFromKeychainUsingName(name);
        // Each removal overwrites keychainFailed_, so one failure among the five is kept here. It
        // marks the tokens unreadable, which makes readStoredTokens ask the store again.
        failed = failed || keychainFailed_;
    }
    // A store that did not answer may still hold them.
    tokensUnreadable_ = failed;
    store_->setRequestToken({});
    store_->setRequestTokenSecret({});
    store_->setAccessToken({});
    store_->setAccessTokenSecret({});
    store_->setSessionHandle({});
    state_ = 0;
}

// ---- token flows

void TQOAuthAPI::authenticate() {
    // The stored tokens decide where to resume: none starts with a request token, a request token
    // alone is exchanged, and an access token is refreshed if its time is up.
    ensureStoredTokens();
    const bool hasRequest = !store_->requestToken().isEmpty();
    const bool hasAccess = !store_->accessToken().isEmpty();
    if (!hasAccess && !hasRequest)
        requestRequestToken(false);
    else if (hasRequest && !hasAccess)
        requestAccessToken({});
    else if (hasAccess)
        refreshIfExpired();
}

void TQOAuthAPI::authenticate_plenko() {
    ensureStoredTokens();
    // Selects the other service's expiry key and its way of reporting errors for the steps that
    // follow.
    isPlenko_ = QStringLiteral("yes");
    const bool hasRequest = !store_->requestToken().isEmpty();
    const bool hasAccess = !store_->accessToken().isEmpty();
    if (!hasAccess && !hasRequest)
        requestRequestToken(true);
    else if (hasRequest && !hasAccess)
        requestAccessToken({});
    else if (hasAccess)
        refreshIfExpired();
}

void TQOAuthAPI::startLoader(TQOAuthURLRequest request, AnswerHandler handler) {
    ensureStoredTokens();  // every request is signed with them
    auto loader = std::make_shared<TQOAuthAPIRequestLoader>(
        this, store_, std::move(request),
        [handler](TQOAuthAPIRequestLoader& l, const QByteArray* data) {
            if (!handler) return;
            // A null pointer means that no answer came. The handler then gets no text and status
            // 0, which differs from an answer with an empty body.
            if (data)
                handler({l.requestURL(), l.responseString(), l.oauthResponse().status});
            else
                handler({l.requestURL(), std::nullopt, 0});
        });
    // Listed before it starts, so loaders_ already owns the loader while load() runs.
    loaders_.push_back(loader);
    loader->load();
}

TQOAuthAPI::AnswerHandler TQOAuthAPI::withoutStatus(Handler handler) {
    // Keeps "no handler" recognisable: a wrapper around an empty function would pass the test in
    // startLoader and then fail when called.
    if (!handler) return nullptr;
    return [handler = std::move(handler)](const Answer& a) { handler(a.requestURL, a.text); };
}

void TQOAuthAPI::loaderDone(TQOAuthAPIRequestLoader* loader) {
    for (auto it = loaders_.begin(); it != loaders_.end(); ++it)
        if (it->get() == loader) {
            // Erasing invalidates the iterator, so the loop must end here. It may also release the
            // loader, if nobody else holds it.
            loaders_.erase(it);
            return;
        }
}

void TQOAuthAPI::requestRequestToken(bool plenko) {
    // Without an endpoint nothing is sent and state_ stays as it was.
    if (requestTokenURL_.isEmpty()) return;
    state_ = 1;
    // The sign-in address belongs to the request token it names.
    if (plenko) urlPlenko_ = QUrl();
    TQOAuthURLRequest req;
    req.url = requestTokenURL_;
    // Built here and not by startLoader, because the next step needs the loader itself: the token
    // and the page address are in its parsed parameters.
    auto loader = std::make_shared<TQOAuthAPIRequestLoader>(
        this, store_, std::move(req),
        [this, plenko](TQOAuthAPIRequestLoader& l, const QByteArray* data) {
            if (data)
                requestTokenLoaded(l, plenko);
            else if (!plenko)
                browserSignInFailed(tr_(QStringLiteral("SignInNoAnswer")));
        });
    loaders_.push_back(loader);
    // Remembered without owning it, so that cancelSignIn can find the request while it still runs.
    signInLoader_ = loader;
    loader->load();
}

void TQOAuthAPI::browserSignInFailed(const QString& text) {
    qCWarning(lcOAuth) << "the sign-in stops:" << text;
    // Idle again before the delegate hears of it, so a new sign-in started from there is not reset
    // afterwards.
    state_ = 0;
    alertMe(text);
}

void TQOAuthAPI::cancelSignIn() {
    if (auto loader = signInLoader_.lock()) {
        // Stopped first, so that the request does not go on while the tokens are being thrown
        // away.
        loader->cancel();
        loaderDone(loader.get());
    }
    signInLoader_.reset();
    // A sign-in that has finished keeps its tokens; cancelling comes too late for it.
    if (state_ == 4) return;
    // What the sign-in kept so far (its request token) goes with it.
    discardServerCredentials();
}

// Decides whether a page may be shown for the sign-in or sent the login data. The host must be the
// expected one, over https; plain http passes for a loopback host if the deployment allows it too.
bool TQOAuthAPI::authorizationURLAllowed(const QUrl& url) const {
    if (!url.isValid() || url.host().isEmpty()) return false;
    // The authorisation endpoint sets the expected host; without one the service's own address
    // does.
    const QString expected = authorizeURL_.isValid() ? authorizeURL_.host() : baseURL_.host();
    if (url.host().compare(expected, Qt::CaseInsensitive) != 0) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return true;
    return scheme == QLatin1String("http") && isLoopback(url.host()) &&
           Deployment::shared().plainHttpAllowed(url.host());
}

// Takes the request token's answer on to the authorisation page. The browser sign-in opens that
// page, while the other one keeps its address for loginAuthenticate.
void TQOAuthAPI::requestTokenLoaded(TQOAuthAPIRequestLoader& loader, bool plenko) {
    const auto& dict = loader.oauthResponse().oauthParameters;
    const QString token = dictionaryValue(dict, QStringLiteral("oauth_token"));
    if (!plenko) {
        // A refused request (401 and the like) brings no token: nothing is opened.
        const int status = loader.oauthResponse().status;
        if (status != 200 || token.isEmpty()) {
            browserSignInFailed(
                trf(QStringLiteral("SignInRefused"), QStringLiteral("HTTP %1").arg(status)));
            return;
        }
        // The callback may come to a new process, which reads the request token
        // from the store: a sign-in whose token was not kept cannot end.
        if (requestTokenNotKept_) {
            browserSignInFailed(tr_(QStringLiteral("SignInNotKept")));
            return;
        }
    }
    // An address in the answer goes before the configured one, but it must pass the same host and
    // scheme test.
    const QString fromAnswer = dictionaryValue(dict, QStringLiteral("xoauth_request_auth_url"));
    QUrl auth = fromAnswer.isEmpty() ? authorizeURL_ : QUrl(fromAnswer);
    if (!authorizationURLAllowed(auth)) {
        qCWarning(lcOAuth) << "authorisation page refused: not the service's own host over https";
        if (!plenko) browserSignInFailed(tr_(QStringLiteral("SignInPageRefused")));
        return;
    }
    TQURLRequestParameter::Dictionary add{{QStringLiteral("oauth_token"), token}};
    if (plenko) {
        // No browser is opened on this path; loginAuthenticate later posts the user's entries to
        // this address.
        urlPlenko_ = oauthurl::urlByAddingParameterDictionary(auth, add);
        return;
    }
    std::optional<QString> callback;
    if (delegate_) callback = delegate_->callbackURLForCompletedUserAuthorization();
    // With no callback from the delegate the parameter is left out, which is not the same as
    // sending an empty one.
    if (callback) add.append({QStringLiteral("oauth_callback"), *callback});
    const QUrl page = oauthurl::urlByAddingParameterDictionary(auth, add);
    if (delegate_) {
        const auto go = delegate_->automaticallyRequestAuthenticationFromURL(
            page, QUrl(callback.value_or(QString())));
        // An explicit false means the delegate does not want the page opened here, and state_
        // stays 1. No answer counts as consent.
        if (go && !*go) return;
    }
    // Set before the hand-over, so that a failure reported at once is recognised as belonging to
    // this page.
    state_ = 2;
    // The desktop may answer later that no browser took the page: the sign-in
    // stops there (only while it still waits for the page).
    QPointer<QObject> alive(&alive_);
    openURL(page, [this, alive, page](HandOffFailure why) {
        // The pointer must be tested first, since state_ belongs to an object that may be gone by
        // now.
        if (!alive || state_ != 2) return;
        qCWarning(lcOAuth) << "no browser took the authorisation page";
        // Leaving state 2 also makes a second failure report for the same page go unheard.
        state_ = 1;
        if (delegate_) delegate_->authorizationPageNotOpened(page, why);
    });
}

bool TQOAuthAPI::acceptsAuthorizationCallback(const QUrl& callback) {
    ensureStoredTokens();
    // Pending: a request token and no access token yet (also in a new process,
    // which finds the request token in the secret store).
    if (store_->requestToken().isEmpty() || !store_->accessToken().isEmpty()) return false;
    const auto query =
        TQURLRequestParameter::parameterDictionaryFromString(callback.query(QUrl::FullyEncoded));
    // The callback must name the request token held here, so one that belongs to an earlier or
    // foreign sign-in is refused.
    return dictionaryValue(query, QStringLiteral("oauth_token")) == store_->requestToken();
}

// Exchanges the request token for an access token. extra carries the entry from the trip-sync
// login answer; authenticate passes none.
void TQOAuthAPI::requestAccessToken(const QList<TQURLRequestParameter>& extra) {
    if (accessTokenURL_.isEmpty()) return;
    state_ = 3;
    TQOAuthURLRequest req;
    req.url = accessTokenURL_;
    req.parameters = extra;
    // The browser sign-in's last step: a token that came has moved the state on
    // (4, or 0 when it could not be kept) before this hears the answer.
    startLoader(std::move(req), [this](const Answer& a) {
        if (state_ != 3 || isPlenko_ == QLatin1String("yes")) return;
        browserSignInFailed(
            a.text ? trf(QStringLiteral("SignInRefused"), QStringLiteral("HTTP %1").arg(a.status))
                   : tr_(QStringLiteral("SignInNoAnswer")));
    });
    signInLoader_ = loaders_.back();
}

// Asks the access token endpoint again, with the session handle as an added parameter when one is
// known. Called when the stored expiry date has passed and by the repeating timer.
void TQOAuthAPI::automaticallyRefreshAccessToken() {
    if (accessTokenURL_.isEmpty()) return;
    state_ = 3;
    TQOAuthURLRequest req;
    req.url = accessTokenURL_;
    if (!store_->sessionHandle().isEmpty())
        req.parameters.append({QStringLiteral("oauth_session_handle"), store_->sessionHandle()});
    // No handler is given, so an answer without a token raises no message to the user from here.
    startLoader(std::move(req), nullptr);
}

void TQOAuthAPI::requestTokenReceived(const QVariantMap& info) {
    addToKeychainUsingName(kRequestTokenItem, info.value(QStringLiteral("oauth_token")).toString());
    // The next add overwrites keychainFailed_, so the first outcome is saved here and joined with
    // the second below. requestTokenLoaded reads the sum and does not open the page if either part
    // is missing.
    requestTokenNotKept_ = keychainFailed_;
    addToKeychainUsingName(kRequestSecretItem,
                           info.value(QStringLiteral("oauth_token_secret")).toString());
    requestTokenNotKept_ = requestTokenNotKept_ || keychainFailed_;
}

void TQOAuthAPI::requestTokenRejected() {
    // The token and its secret are of use as a pair, so both go.
    removeValueFromKeychainUsingName(kRequestTokenItem);
    removeValueFromKeychainUsingName(kRequestSecretItem);
}

// Stores the access token, its secret and, if the answer has one, the session handle, as all or
// nothing. On success the request token is removed; on failure false comes back and
// keychainFailed_ is set.
bool TQOAuthAPI::keepAccessToken(const QVariantMap& info) {
    const QString handle = info.value(QStringLiteral("oauth_session_handle")).toString();
    bool kept = true;
    addToKeychainUsingName(kAccessTokenItem, info.value(QStringLiteral("oauth_token")).toString());
    kept = kept && !keychainFailed_;
    addToKeychainUsingName(kAccessSecretItem,
                           info.value(QStringLiteral("oauth_token_secret")).toString());
    kept = kept && !keychainFailed_;
    // The handle is optional: without one, the token and its secret are enough. After an earlier
    // failure it is not even tried.
    if (kept && !handle.isEmpty()) {
        addToKeychainUsingName(kSessionHandleItem, handle);
        kept = !keychainFailed_;
    }
    if (!kept) {
        // Nothing half kept: a later start would take it for a sign-in.
        for (const QString& name : {kAccessTokenItem, kAccessSecretItem, kSessionHandleItem})
            removeValueFromKeychainUsingName(name);
        // The removals above have overwritten the flag, so it is set again for the caller to see
        // the failure.
        keychainFailed_ = true;
        return false;
    }
    // Removed after the access token is stored, so a failed attempt does not lose the request
    // token as well.
    removeValueFromKeychainUsingName(kRequestTokenItem);
    removeValueFromKeychainUsingName(kRequestSecretItem);
    keychainFailed_ = false;  // the request token left behind is only a leftover
    if (!handle.isEmpty()) store_->setSessionHandle(handle);
    return true;
}

// Clears the token from memory too, so that the program does not act as signed in until its end
// and then start without a token.
void TQOAuthAPI::accessTokenNotKept() {
    qCWarning(lcOAuth) << "the secret store cannot keep the access token: not signed in";
    store_->setAccessToken({});
    store_->setAccessTokenSecret({});
    state_ = 0;
    if (isPlenko_ == QLatin1String("yes"))
        NotificationCenter::defaultCenter().post(kPlenkoLoginErrorOccured);
    alertMe(StringTable::shared().text(QStringLiteral("SignInNotKept")));
}

// Marks the sign-in as complete and works out when the token runs out, for later starts and for
// the timer.
void TQOAuthAPI::accessTokenReceived(const QVariantMap& info) {
    state_ = 4;
    // A missing or unreadable lifetime becomes 0, which sets the expiry date to now and starts no
    // timer. With 3600 at Unix time 1778307200 the stored date is 800003600.
    const qint64 expiresIn = info.value(QStringLiteral("oauth_expires_in")).toString().toLongLong();
    UserDefaults::standard().setDouble(expiryKey(),
                                       double(Clock::nowSecs() + expiresIn - kReferenceEpoch));
    // Created for the first token that brings a lifetime; tokens that come later leave it running
    // with that period.
    if (!refreshTimer_ && expiresIn > 0)
        refreshTimer_ = std::make_unique<RepeatingTimer>(
            double(expiresIn), [this] { automaticallyRefreshAccessToken(); });
}

// ---- trip-sync sign-in

void TQOAuthAPI::loginAuthenticate(const TQURLRequestParameter::Dictionary& info) {
    ensureStoredTokens();
    // The address comes from requestTokenLoaded, so a request token must have been fetched for
    // this service first. It is tested again just before the user's entries are sent.
    if (urlPlenko_.isEmpty() || !authorizationURLAllowed(urlPlenko_)) {
        NotificationCenter::defaultCenter().post(kPlenkoLoginErrorOccured);
        return;
    }
    HttpRequest req;
    req.method = "POST";
    req.url = oauthurl::urlByAddingParameterDictionary(urlPlenko_, info);
    req.headers.append(
        qMakePair(QByteArray("Content-Type"), QByteArray("application/x-www-form-urlencoded")));
    // A second login replaces one still under way, so a single answer is handled.
    if (loginFetch_) cancelFetch(loginFetch_);
    loginFetch_ = fetchAsync(req, [this](const HttpResponse& r) {
        // The fetch is over; clearing its number keeps the destructor and the next login from
        // cancelling it.
        loginFetch_ = 0;
        plenkoLoginAnswered(r);
    });
}

void TQOAuthAPI::plenkoLoginAnswered(const HttpResponse& r) {
    auto& center = NotificationCenter::defaultCenter();
    // Status 0 means no answer, and a 2xx that is not ok means the load failed although the status
    // was good. Other error statuses go on, as their body may hold one of the codes below.
    if (r.status == 0 || (!r.ok && r.status >= 200 && r.status < 300)) {
        center.post(kPlenkoLoginErrorOccured);
        return;
    }
    const QString text = QString::fromUtf8(r.body);
    const QJsonDocument doc = QJsonDocument::fromJson(r.body);
    if (doc.isObject() && !doc.object().isEmpty()) {
        const QJsonObject o = doc.object();
        // A QJsonObject keeps its entries sorted by key, so with several entries this is the first
        // by name and not the first one sent.
        const QString name = o.begin().key();
        const QJsonValue v = o.begin().value();
        // Seventeen significant digits keep a double exact, and 'g' writes 12345 as "12345".
        // Values of other types become an empty text.
        const QString value = v.isString()   ? v.toString()
                              : v.isDouble() ? QString::number(v.toDouble(), 'g', 17)
                                             : QString();
        if (name.size() <= kMaxLoginEntryChars && value.size() <= kMaxLoginEntryChars) {
            // The entry is passed on as an extra parameter of the access token request, which
            // completes this sign-in.
            requestAccessToken({TQURLRequestParameter(name, value)});
            return;
        }
        qCWarning(lcOAuth) << "the trip-sync sign-in answer's entry is longer than"
                           << kMaxLoginEntryChars << "characters: refused";
    }
    // Reached by answers that are not a filled object and by entries that are too long. The error
    // is posted for them all, while a message for the user follows for three known codes.
    center.post(kPlenkoLoginErrorOccured);
    const QString answer = text.trimmed();
    if (answer == QLatin1String("-1"))
        alertMe(QStringLiteral("Login failed"));
    else if (answer == QLatin1String("3"))
        alertMe(QStringLiteral("Email is not activated"));
    else if (answer == QLatin1String("4"))
        alertMe(QStringLiteral("Server not reachable"));
}

// ---- signed requests

void TQOAuthAPI::performMethod(const QString& method, Handler handler) {
    // The method is resolved against the service's base address, and the result that tells whether
    // a request was sent is dropped here.
    performMethod(method, baseURL_, {}, std::move(handler));
}

bool TQOAuthAPI::performMethod(const QString& method, const QUrl& url,
                               const QList<TQURLRequestParameter>& parameters, Handler handler) {
    return performMethod(method, url, parameters, withoutStatus(std::move(handler)));
}

// Sends a signed request to a method of the service. True means that it was started; its outcome
// comes through the handler.
bool TQOAuthAPI::performMethod(const QString& method, const QUrl& url,
                               const QList<TQURLRequestParameter>& parameters,
                               AnswerHandler handler) {
    QUrl target = url;
    // Resolving replaces the part after the last slash: the path "/v1/" with "list" gives
    // "/v1/list", but "/v1" gives "/list".
    if (!method.isEmpty())
        target = url.resolved(QUrl(method));
    else if (url.path().isEmpty() && !url.hasQuery()) {
        qCWarning(lcOAuth) << "a request without a method needs a URL with a path or a query";
        // The handler is not called in this case, so a caller waiting for it must look at the
        // result.
        return false;
    }
    TQOAuthURLRequest req;
    req.url = target;
    req.parameters = parameters;
    startLoader(std::move(req), std::move(handler));
    return true;
}

bool TQOAuthAPI::performPostMethod_Add(const QString& method, const QUrl& url,
                                       const QList<TQURLRequestParameter>& parameters,
                                       const QByteArray& body, Handler handler) {
    return performPostMethod_Add(method, url, parameters, body, withoutStatus(std::move(handler)));
}

bool TQOAuthAPI::performPostMethod_Add(const QString& method, const QUrl& url,
                                       const QList<TQURLRequestParameter>& parameters,
                                       const QByteArray& body, AnswerHandler handler) {
    // The address follows the same rule as in performMethod, and a refusal likewise returns false
    // without calling the handler.
    QUrl target = url;
    if (!method.isEmpty())
        target = url.resolved(QUrl(method));
    else if (url.path().isEmpty() && !url.hasQuery())
        return false;
    TQOAuthURLRequest req;
    req.url = target;
    req.HTTPMethod = QStringLiteral("POST");
    // The parameters and the body travel in separate fields of the request, so a body can be sent
    // along with signed parameters.
    req.parameters = parameters;
    req.bodyData = body;
    startLoader(std::move(req), std::move(handler));
    return true;
}

}  // namespace jl

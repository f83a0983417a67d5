#pragma once
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "platform/foundation/runloop.h"
#include "platform/system/openurl.h"
#include "platform/system/secretstore.h"
#include "tqoauthrequest.h"

namespace jl {

// Posted by the loader with the answer's parameters as user info and the client
// the answer belongs to as sender; each client observes only its own.
extern const QString TQOAuthNotificationRequestTokenReceived;
extern const QString TQOAuthNotificationRequestTokenRejected;
extern const QString TQOAuthNotificationAccessTokenReceived;
extern const QString TQOAuthNotificationPlenkoAccessTokenReceived;
extern const QString TQOAuthNotificationAccessTokenRejected;
extern const QString TQOAuthNotificationAccessTokenRefreshed;
// Posted by the trip-sync client's sign-in when it fails (no sender).
extern const QString kPlenkoLoginErrorOccured;

// The expiry keys in the user defaults (seconds since 2001-01-01 UTC).
extern const QString kTripItExpiryDefault;  // TQOAuthAutomaticTokenRefreshLastExpiryDate
extern const QString kPlenkoExpiryDefault;  // TQOAuthAutomaticTokenPlenkoRefreshLastExpiryDate

class TQOAuthAPIDelegate {
public:
    virtual ~TQOAuthAPIDelegate() = default;
    // Where the service sends the browser back to; nothing leaves the callback out.
    // (a text, so that its letters reach the service as written).
    virtual std::optional<QString> callbackURLForCompletedUserAuthorization() { return {}; }
    // Whether to open the authorisation page; nothing counts as yes.
    virtual std::optional<bool> automaticallyRequestAuthenticationFromURL(const QUrl&,
                                                                          const QUrl&) {
        return {};
    }
    // A text the user is to see in an alert box (the trip-sign-in's refusals);
    // the client shows nothing itself.
    virtual void userMessage(const QString& text) { (void)text; }
    // The authorisation page could not be handed to a browser (the desktop has
    // none for it, or the one it started failed): the sign-in stops there.
    virtual void authorizationPageNotOpened(const QUrl& page, HandOffFailure why) {
        (void)page;
        (void)why;
    }
};

// The OAuth 1.0 client of one service (TripIt, or the trip-sync service): keeps
// the consumer pair and the tokens (in the secret store between runs), runs the
// token flows, signs every request with HMAC-SHA1 and sends it asynchronously.
class TQOAuthAPI {
public:
    // The answer of a request: its URL and text, or no text after a transport
    // failure.
    using Handler =
        std::function<void(const QUrl& requestURL, const std::optional<QString>& answer)>;
    // The same with the answer's HTTP status (0 after a transport failure).
    struct Answer {
        QUrl requestURL;
        std::optional<QString> text;
        int status = 0;
    };
    using AnswerHandler = std::function<void(const Answer& answer)>;

    TQOAuthAPI(const QVariantMap& credentials, const QUrl& baseURL)
        : TQOAuthAPI(credentials, baseURL, baseURL) {}
    TQOAuthAPI(const QVariantMap& credentials, const QUrl& authenticationURL, const QUrl& baseURL);
    ~TQOAuthAPI();
    TQOAuthAPI(const TQOAuthAPI&) = delete;
    TQOAuthAPI& operator=(const TQOAuthAPI&) = delete;

    void setDelegate(TQOAuthAPIDelegate* d) { delegate_ = d; }

    // ---- token flows
    void authenticate();
    void authenticate_plenko();
    // Ends a browser sign-in that has not come to its access token (nothing of it
    // is kept); a sign-in that has does not end here.
    void cancelSignIn();
    bool isAuthenticated();
    void discardServerCredentials();
    // The trip-sync sign-in with { useremail, password, devicename, deviceid, devicemodel }.
    void loginAuthenticate(const TQURLRequestParameter::Dictionary& info);
    // Its answer (what loginAuthenticate's request hands back; the fuzz target
    // calls it directly): a JSON object's first entry goes with the access-token
    // request, anything else is a refusal (kPlenkoLoginErrorOccured, and the
    // service's word for it to the delegate). An entry whose name or value is
    // longer than kMaxLoginEntryChars is refused too, unsent.
    void plenkoLoginAnswered(const HttpResponse& r);
    // The service answers with a verifier of a few dozen characters; the entry
    // goes into the access-token request's address, which a server takes up to a
    // few KiB.
    static constexpr int kMaxLoginEntryChars = 2048;
    // Whether a callback URL that reopened the application may resume the browser
    // sign-in: only while one is pending (a request token, no access token) and
    // for its own request token.
    bool acceptsAuthorizationCallback(const QUrl& callback);

    // ---- signed requests
    void performMethod(const QString& method, Handler handler);
    // `method` is resolved against `url`; with no method the URL itself must have
    // a path or a query (else the request is refused and false returned).
    bool performMethod(const QString& method, const QUrl& url,
                       const QList<TQURLRequestParameter>& parameters, Handler handler);
    bool performMethod(const QString& method, const QUrl& url,
                       const QList<TQURLRequestParameter>& parameters, AnswerHandler handler);
    // POST with a body (sent unchanged, not signed).
    bool performPostMethod_Add(const QString& method, const QUrl& url,
                               const QList<TQURLRequestParameter>& parameters,
                               const QByteArray& body, Handler handler);
    bool performPostMethod_Add(const QString& method, const QUrl& url,
                               const QList<TQURLRequestParameter>& parameters,
                               const QByteArray& body, AnswerHandler handler);

    // ---- the stored tokens
    // The tokens kept in the secret store between runs are read when first needed.
    // readStoredTokens reads them without waiting: `done` follows on the main loop
    // (never once the client is gone). Whatever needs them before they are in
    // (signing in, a signed request, isAuthenticated) reads them then and waits
    // for the store. Until then the client asks the store nothing.
    // A store that failed to answer the last read is asked again.
    void readStoredTokens(std::function<void()> done);
    bool hasReadStoredTokens() const { return tokensRead_; }
    // Whether the stored tokens are known, or can be read without waiting for
    // the secret store (it holds none of them, or they are in memory).
    bool storedTokensKnownNow();
    // The secret store failed to answer when they were read (it did not answer
    // in time, or refused): whether the user is signed in is not known.
    bool storedTokensUnreadable() const { return tokensRead_ && tokensUnreadable_; }
    // Signed in, as far as known without asking the secret store: NO until the
    // stored tokens are read.
    bool isAuthenticatedNow() { return tokensRead_ && !tokensUnreadable_ && isAuthenticated(); }

    // ---- keychain
    void addToKeychainUsingName(const QString& name, const QString& value);
    std::optional<QString> findValueFromKeychainUsingName(const QString& name);
    void removeValueFromKeychainUsingName(const QString& name);
    // Whether the last keychain call failed (the user then counts as signed out).
    bool keychainFailed() const { return keychainFailed_; }

    void setSignatureScheme(int scheme);
    // Hands a text for the user to the delegate (nothing without one).
    void alertMe(const QString& text);

    // ---- state
    int authenticationState() const { return state_; }
    QString isPlenko() const { return isPlenko_; }
    QUrl url_plenko() const { return urlPlenko_; }
    QUrl baseURL() const { return baseURL_; }
    QUrl authenticationURL() const { return authenticationURL_; }
    QUrl oauthRequestTokenURL() const { return requestTokenURL_; }
    QUrl oauthAuthorizeTokenURL() const { return authorizeURL_; }
    QUrl oauthGetAccessTokenURL() const { return accessTokenURL_; }
    TQOAuthCredentialConcreteStore& credentials() { return *store_; }
    const RepeatingTimer* refreshTimer() const { return refreshTimer_.get(); }
    // Requests sent and not yet answered.
    int pendingRequests() const { return int(loaders_.size()); }

    // The endpoint configuration file (a property list from domain pattern to
    // the three endpoint URLs; relative URLs are resolved against the
    // authentication URL). Deployment setting "oauth/autoconfig", else the bundle's.
    static QString configurationFile();
    // The endpoints the configuration gives for `host` (empty URLs when no
    // pattern matches); nothing when it is no dictionary, too large, or nests
    // deeper than kMaxConfigurationDepth.
    struct Endpoints {
        QUrl requestToken, authorize, accessToken;
    };
    static constexpr qint64 kMaxConfigurationBytes = 256 * 1024;
    // The file is a dictionary of dictionaries of texts: two levels of
    // containers; two more leave room for entries the reader passes over.
    static constexpr int kMaxConfigurationDepth = 4;
    static std::optional<Endpoints> endpointsFromConfiguration(const QByteArray& bytes,
                                                               const QString& host,
                                                               const QUrl& authenticationURL);

private:
    friend class TQOAuthAPIRequestLoader;
    void initAuthorizationEndpointsForURL(const QUrl& url);
    // Reads the stored tokens now (once), waiting for the store.
    void ensureStoredTokens();
    QList<SecretItem> tokenItems() const;
    void requestRequestToken(bool plenko);
    void requestAccessToken(const QList<TQURLRequestParameter>& extra);
    void automaticallyRefreshAccessToken();
    void requestTokenLoaded(TQOAuthAPIRequestLoader& loader, bool plenko);
    // The browser sign-in stops, and the user is told why.
    void browserSignInFailed(const QString& text);
    // Keeps a new access token (and session handle) in the secret store and then
    // removes the request token; false when the store cannot keep them (nothing
    // of them is left there then). The loader asks before it says the token came.
    bool keepAccessToken(const QVariantMap& info);
    // The sign-in fails: the store could not keep its token.
    void accessTokenNotKept();
    void accessTokenReceived(const QVariantMap& info);
    void requestTokenReceived(const QVariantMap& info);
    void requestTokenRejected();
    bool authorizationURLAllowed(const QUrl& url) const;
    void startLoader(TQOAuthURLRequest request, AnswerHandler handler);
    static AnswerHandler withoutStatus(Handler handler);
    QString expiryKey() const;
    void refreshIfExpired();
    void loaderDone(TQOAuthAPIRequestLoader* loader);

    std::shared_ptr<TQOAuthCredentialConcreteStore> store_;
    QUrl baseURL_, authenticationURL_;
    QUrl requestTokenURL_, authorizeURL_, accessTokenURL_;
    QUrl urlPlenko_;
    QString isPlenko_ = QStringLiteral("no");
    int state_ = 0;
    int signatureScheme_ = 1;
    TQOAuthAPIDelegate* delegate_ = nullptr;
    std::unique_ptr<RepeatingTimer> refreshTimer_;
    std::vector<std::shared_ptr<TQOAuthAPIRequestLoader>> loaders_;
    quint64 loginFetch_ = 0;
    bool keychainFailed_ = false;
    bool tokensRead_ = false;
    bool tokensUnreadable_ = false;
    // The last request token could not be kept in the secret store.
    bool requestTokenNotKept_ = false;
    // The request of the sign-in on its way (request or access token).
    std::weak_ptr<TQOAuthAPIRequestLoader> signInLoader_;
    std::vector<std::function<void()>> tokensWaiting_;
    // The secret store's answers reach the client only while it lives.
    QObject alive_;
};

}  // namespace jl

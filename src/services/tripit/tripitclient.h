#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "services/oauth/tqoauthapi.h"
#include "services/tripit/tripitimport.h"
#include "services/tripit/tripitstore.h"

namespace jl {
class AppDelegateState;
class TripFlight;
class TripObject;

// The TripIt side of the application: its OAuth client (the browser sign-in,
// back through "jetlore://TripItSync"), the import of the user's trips (the
// upcoming trips, then the past ones when "DownloadOlderTrips" is "YES", one
// signed GET after the other, swept after the last answer) and the two deletes.
// It shows nothing: what a screen or the shell shows is told through its signals.
// One import runs at a time; a second start while one runs does nothing. An
// answer is read and stored in short steps on the main loop (the window paints
// between them). Signing out ends a running import: its answer is dropped.
//
//   importStateChanged  an import started or ended (isImporting)
//   tripsChanged        the stored TripIt trips changed: the trip list is built again
//   networkUnavailable  a list request got no answer ("NetworkUnavailable")
//   loginExpired        an answer said the sign-in is no longer valid; the client
//                       signed out ("TripIt login expired."), once per error element
//   signedOut           the user signed out
//   deleteAnswered      a delete request was answered (the answer is not examined)
//   activityChanged     the network activity indicator
//   signInFailed        the browser sign-in stopped, with the text that says why
//                       (its page could not be handed to a browser, TripIt refused
//                       a step or did not answer, the sign-in could not be kept)
class TripItClient : public QObject, public TQOAuthAPIDelegate {
    Q_OBJECT
public:
    explicit TripItClient(AppDelegateState& state, QObject* parent = nullptr);
    ~TripItClient() override;
    TripItClient(const TripItClient&) = delete;
    TripItClient& operator=(const TripItClient&) = delete;

    // The request paths under the API root.
    static constexpr const char* kUpcomingPath = "v1/list/trip/include_objects/true";
    static constexpr const char* kPastPath = "v1/list/trip/include_objects/true/past/true";
    static QUrl upcomingTripsURL();
    static QUrl pastTripsURL();
    static QUrl deleteAirURL(qint64 objectId);
    static QUrl deleteSegmentURL(const QString& segmentId);

    void createOAuthAPI();
    bool checkLoginStatus();
    // Signed in, as far as known without asking the secret store (NO until the
    // stored tokens are read; readStoredTokens reads them without waiting).
    bool isSignedInNow() { return oauthAPI_ && oauthAPI_->isAuthenticatedNow(); }
    void readStoredTokens(std::function<void()> done);
    // Whether the sign-in is known without waiting for the secret store, and
    // whether the store failed to answer when it was read.
    bool storedTokensKnownNow() {
        createOAuthAPI();
        return oauthAPI_->storedTokensKnownNow();
    }
    bool storedTokensUnreadable() const { return oauthAPI_ && oauthAPI_->storedTokensUnreadable(); }
    void loginToTripIt();
    // Ends a sign-in that waits for TripIt or for the browser's callback.
    void cancelSignIn();
    void logoutFromTripit();
    // Starts an import, or the sign-in when the user is not signed in.
    void syncWithTripIt();
    bool isImporting() const { return import_.running(); }
    // Delete requests, sent only while signed in.
    void deleteFromTripit(qint64 objectId);
    void deleteFromTripitSegment(const QString& segmentId);
    // A trip flight of a TripIt trip was deleted in the trips list: its air
    // object leaves the store, and TripIt deletes the object (one segment or
    // none left) or the flight's segment; the trip's row goes with its last flight.
    void deleteTripFlight(const TripObject& trip, const TripFlight& flight, bool lastOfTrip);
    // Whether a callback URL may resume the browser sign-in.
    bool acceptsCallbackURL(const QUrl& url);
    void authenticate();

    // The list requests still to send in the running import.
    const QList<QUrl>& queryList() const { return queryList_; }
    TQOAuthAPI* oauthAPI() { return oauthAPI_.get(); }
    TripItStore& store() { return store_; }

    // OAuth client delegate.
    std::optional<QString> callbackURLForCompletedUserAuthorization() override {
        return QStringLiteral("jetlore://TripItSync");
    }
    std::optional<bool> automaticallyRequestAuthenticationFromURL(const QUrl&,
                                                                  const QUrl&) override {
        return true;
    }
    void authorizationPageNotOpened(const QUrl&, HandOffFailure why) override;
    void userMessage(const QString& text) override { emit signInFailed(text); }

    // Work of one step of an answer's import, in milliseconds (tests make it 0:
    // a record a step).
    static constexpr double kStepBudgetMs = 8;
    void setStepBudget(double ms) { stepBudgetMs_ = ms; }

signals:
    void importStateChanged();
    void tripsChanged();
    void networkUnavailable();
    void loginExpired();
    void signedOut();
    void deleteAnswered();
    void activityChanged(bool on);
    void signInFailed(const QString& text);

private:
    void send(const QUrl& url);
    void listAnswered(const TQOAuthAPI::Answer& answer);
    void importStep();
    void answerImported();
    void endImport();
    void finish();
    void activity(bool on) { emit activityChanged(on); }

    std::unique_ptr<TQOAuthAPI> oauthAPI_;
    TripItStore store_;
    TripItImport import_;
    QList<QUrl> queryList_;
    // Counts the imports: an answer to an earlier one is dropped.
    quint64 importRun_ = 0;
    double stepBudgetMs_ = kStepBudgetMs;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace jl

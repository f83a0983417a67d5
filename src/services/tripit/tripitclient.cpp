/*
 * Chains an import from network answers and short main-loop steps: syncWithTripIt marks the stored
 * rows and sends the first list request, listAnswered hands its answer to import_, and importStep
 * repeats until that answer is used up. answerImported then sends the next queued request or ends
 * the import through finish. Callbacks that arrive late are dropped by two checks, alive_ for a
 * destroyed client and importRun_ for an import that has ended. Deletes change the store first and
 * reach TripIt only while signed in.
 */
#include "services/tripit/tripitclient.h"

#include "core/tripitrecords.h"
#include "core/tripitsettings.h"
#include "core/tripmodel.h"
#include "platform/foundation/runloop.h"
#include "platform/foundation/strings.h"
#include "platform/foundation/userdefaults.h"

namespace jl {

TripItClient::TripItClient(AppDelegateState& state, QObject* parent)
    : QObject(parent), store_(state), import_(store_) {}

// Request callbacks hold alive_ weakly and test it before they touch this. The delayed importStep
// captures this without such a test, so it has to be cancelled here.
TripItClient::~TripItClient() {
    *alive_ = false;
    cancelPerforms(this);
}

// resolved() replaces whatever follows the last slash of the root's path, so the API root must end
// in a slash. deleteSegmentURL, which appends to the path, needs the same.
QUrl TripItClient::upcomingTripsURL() {
    return tripit::apiRoot().resolved(QUrl(QLatin1String(kUpcomingPath)));
}
QUrl TripItClient::pastTripsURL() {
    return tripit::apiRoot().resolved(QUrl(QLatin1String(kPastPath)));
}
QUrl TripItClient::deleteAirURL(qint64 objectId) {
    return tripit::apiRoot().resolved(QUrl(QStringLiteral("v1/delete/air/id/%1").arg(objectId)));
}
QUrl TripItClient::deleteSegmentURL(const QString& segmentId) {
    // The id is TripIt's text: it stays one path segment whatever it holds.
    QUrl url = tripit::apiRoot();
    // An id "a/b" is encoded to "a%2Fb" first. TolerantMode keeps that escape, where DecodedMode
    // would encode the percent sign again.
    url.setPath(url.path() + QStringLiteral("v1/delete/segment/id/") +
                    QString::fromLatin1(QUrl::toPercentEncoding(segmentId)),
                QUrl::TolerantMode);
    return url;
}

// Made on first use and then kept. send() and the delete requests use oauthAPI_ without a test
// because checkLoginStatus has run before them and created it.
void TripItClient::createOAuthAPI() {
    if (oauthAPI_) return;
    oauthAPI_ = std::make_unique<TQOAuthAPI>(
        QVariantMap{{kTQOAuthCredentialConsumerKey, tripit::consumerKey()},
                    {kTQOAuthCredentialConsumerSecret, tripit::consumerSecret()}},
        tripit::webRoot());
    oauthAPI_->setDelegate(this);
}

void TripItClient::readStoredTokens(std::function<void()> done) {
    createOAuthAPI();
    oauthAPI_->readStoredTokens(std::move(done));
}

bool TripItClient::checkLoginStatus() {
    createOAuthAPI();
    return oauthAPI_->isAuthenticated();
}

void TripItClient::authenticate() {
    createOAuthAPI();
    oauthAPI_->authenticate();
}

void TripItClient::loginToTripIt() { authenticate(); }

void TripItClient::cancelSignIn() {
    createOAuthAPI();
    oauthAPI_->cancelSignIn();
}

void TripItClient::authorizationPageNotOpened(const QUrl&, HandOffFailure why) {
    emit signInFailed(tr_(why == HandOffFailure::NoProgram ? QStringLiteral("NoBrowserForSignIn")
                                                           : QStringLiteral("SignInPageFailed")));
}

// The import ends before the credentials go, so its last signals (tripsChanged,
// importStateChanged) come before signedOut.
void TripItClient::logoutFromTripit() {
    createOAuthAPI();
    // The running import belongs to the account that leaves.
    if (import_.running()) endImport();
    oauthAPI_->discardServerCredentials();
    emit signedOut();
}

bool TripItClient::acceptsCallbackURL(const QUrl& url) {
    createOAuthAPI();
    return oauthAPI_->acceptsAuthorizationCallback(url);
}

void TripItClient::syncWithTripIt() {
    if (!checkLoginStatus()) {
        loginToTripIt();
        return;
    }
    // The rows carry the running import's marks: a second import would mark them
    // again while the first one's answer is on its way.
    if (import_.running()) return;
    const bool older = UserDefaults::standard().stringForKey(
                           QStringLiteral("DownloadOlderTrips")) == QLatin1String("YES");
    // The number must equal the requests made: the one sent below plus those queued. If it were
    // too low, the sweep would run before the past trips arrived and delete their rows.
    import_.begin(older ? 2 : 1);
    // Raised before send(), which copies the number into its callback.
    ++importRun_;
    activity(true);
    emit importStateChanged();
    queryList_.clear();
    if (older) queryList_.append(pastTripsURL());
    send(upcomingTripsURL());
}

void TripItClient::send(const QUrl& url) {
    std::weak_ptr<bool> alive = alive_;
    // The callback compares its copy with the current number: after run 3 was ended by endImport
    // the member is 4, and the answer to run 3 goes no further.
    const quint64 run = importRun_;
    oauthAPI_->performMethod(QString(), url, {},
                             [this, alive, run](const TQOAuthAPI::Answer& answer) {
                                 if (alive.expired() || !*alive.lock()) return;
                                 if (run != importRun_) return;
                                 listAnswered(answer);
                             });
}

void TripItClient::listAnswered(const TQOAuthAPI::Answer& answer) {
    if (!import_.running()) return;
    // No text is passed on as nullopt, which startAnswer treats like an empty answer: the import
    // ends with noAnswer set.
    import_.startAnswer(
        answer.text ? std::optional<QByteArray>(answer.text->toUtf8()) : std::nullopt,
        answer.status);
    importStep();
}

void TripItClient::importStep() {
    if (!import_.step(stepBudgetMs_)) {
        // A delay of 0 goes back through the main loop before the next step, so painting and input
        // get their turn. endImport can cancel the waiting step.
        performAfterDelay(this, 0, [this] { importStep(); });
        return;
    }
    answerImported();
}

void TripItClient::answerImported() {
    // The reference stays good through import_.cancel() below, which leaves the result alone.
    const TripItImport::Result& r = import_.result();
    for (int i = 0; i < r.loginExpired; ++i) {
        if (oauthAPI_) oauthAPI_->discardServerCredentials();
        emit loginExpired();
    }
    switch (r.outcome) {
        case TripItImport::Outcome::Continue:
            if (!queryList_.isEmpty()) {
                // The import still expects an answer here, so neither finish() nor tripsChanged
                // comes yet, though rows of the first answer are already stored.
                send(queryList_.takeLast());
                activity(false);
                return;
            }
            // Nothing queued although an answer is expected: end as a failure.
            import_.cancel();
            break;
        case TripItImport::Outcome::Restored:
            if (r.noAnswer) emit networkUnavailable();
            break;
        case TripItImport::Outcome::Swept:
            break;
    }
    // Failures come here too. The trip list still has to be rebuilt, since an earlier answer of
    // the same import may have written rows.
    finish();
}

// The new run number drops an answer still on its way, and cancelPerforms drops a step still
// waiting. Rows committed by earlier steps stay, which is why finish() reports changed trips here
// as well.
void TripItClient::endImport() {
    ++importRun_;
    cancelPerforms(this);
    import_.cancel();
    finish();
}

// To be called once import_ has ended, since listeners to importStateChanged ask isImporting().
void TripItClient::finish() {
    queryList_.clear();
    emit tripsChanged();
    emit importStateChanged();
    activity(false);
}

void TripItClient::deleteTripFlight(const TripObject& trip, const TripFlight& flight,
                                    bool lastOfTrip) {
    const auto& air = flight.airObj;
    if (air && air->objObject) {
        const qint64 objid = air->objObject->Objid;
        store_.deleteTripitObject(objid);
        // A missing segment list counts as 0 and so deletes the whole object at TripIt. With 2
        // segments, index 1 deletes just the second one, while index -1 or 2 sends no request.
        const qint64 segments = air->Segment ? air->Segment->size() : 0;
        if (segments < 2) {
            deleteFromTripit(objid);
        } else if (flight.segmentIndex >= 0 && flight.segmentIndex < segments) {
            if (const auto& seg = air->Segment->at(flight.segmentIndex))
                deleteFromTripitSegment(seg->segmentId);
        }
    }
    // Outside the test above: the trip's row goes even when the flight has no air object.
    if (lastOfTrip) store_.deleteTripIt(trip.tripid);
}

// Without a sign-in the request is dropped, not kept for later. The callback has no run check,
// because a delete does not belong to an import and may be answered after one ends.
void TripItClient::deleteFromTripit(qint64 objectId) {
    if (!checkLoginStatus()) return;
    std::weak_ptr<bool> alive = alive_;
    oauthAPI_->performMethod(QString(), deleteAirURL(objectId), {},
                             [this, alive](const QUrl&, const std::optional<QString>&) {
                                 if (alive.expired() || !*alive.lock()) return;
                                 emit deleteAnswered();
                             });
}

void TripItClient::deleteFromTripitSegment(const QString& segmentId) {
    if (!checkLoginStatus()) return;
    std::weak_ptr<bool> alive = alive_;
    oauthAPI_->performMethod(QString(), deleteSegmentURL(segmentId), {},
                             [this, alive](const QUrl&, const std::optional<QString>&) {
                                 if (alive.expired() || !*alive.lock()) return;
                                 emit deleteAnswered();
                             });
}

}  // namespace jl

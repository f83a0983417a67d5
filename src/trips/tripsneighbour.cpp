/*
 * Connects the application delegate's trips calls to the TripIt client and the trips service, and
 * turns what those two report back into alerts, screen flags and notifications. Calls going in are
 * mostly plain forwards. Reports coming out arrive through signal connections made in the
 * constructor and cut in the destructor. The running flags live in the shared screen state, where
 * tablet and phone use different ones, so handlers check the device first. Two paths hold more
 * than a forward: reading both stored sign-ins, and the import that follows a new TripIt token.
 */
#include "tripsneighbour.h"

#include "core/appstate.h"
#include "core/notificationnames.h"
#include "platform/foundation/device.h"
#include "platform/foundation/notifications.h"
#include "platform/foundation/runloop.h"
#include "platform/foundation/strings.h"
#include "platform/ui/alertview.h"
#include "screenkit/screenstate.h"
#include "services/services.h"
#include "services/tripit/tripitclient.h"
#include "services/trips/plenkoobject.h"
#include "services/trips/tripsservice.h"

namespace jl {

namespace {
bool isTablet() { return DeviceProfile::current().isTablet(); }
void postTripsSyncing() {
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kUpdateTripsSyncingNotification));
}
}  // namespace

AppTripsNeighbour::AppTripsNeighbour(Services& services) : services_(services) {
    TripItClient* c = &services_.tripIt();
    connections_ << QObject::connect(c, &TripItClient::importStateChanged,
                                     [this] { importStateChanged(); });
    connections_ << QObject::connect(c, &TripItClient::networkUnavailable, [] {
        ui::AlertView::alertMe(tr_(QStringLiteral("NetworkUnavailable")));
    });
    connections_ << QObject::connect(c, &TripItClient::loginExpired, [] {
        ui::AlertView::alertMe(QStringLiteral("TripIt login expired."));
    });
    connections_ << QObject::connect(&services_.trips(), &TripsService::syncSignInExpired, [] {
        ui::AlertView::alertMe(tr_(QStringLiteral("PlenkoLoginExpired")));
    });
    connections_ << QObject::connect(c, &TripItClient::signInFailed,
                                     [](const QString& text) { ui::AlertView::alertMe(text); });
    // The phone's trips screen shows a sign-out at once.
    connections_ << QObject::connect(c, &TripItClient::signedOut, [] {
        if (!isTablet()) postTripsSyncing();
    });
    // Takes the flag from the client's real state, since an import may still be running when a
    // delete is answered. On the phone nothing changes here.
    connections_ << QObject::connect(c, &TripItClient::deleteAnswered, [c] {
        if (isTablet()) screenState().isTripitSyncing = c->isImporting();
    });
    connections_ << QObject::connect(c, &TripItClient::activityChanged, [](bool on) {
        AppDelegateState::shared().networkActivityIndicatorVisible = on;
    });
}

AppTripsNeighbour::~AppTripsNeighbour() {
    // This class is no QObject and the lambdas are connected without a context object, so Qt would
    // not drop these connections by itself; the import handler would then run on a dead `this`.
    for (const auto& c : connections_) QObject::disconnect(c);
    // Withdraws a sync that accessTokenReceived scheduled and that has not run yet, as it also
    // captures `this`.
    cancelPerforms(this);
}

TripItClient& AppTripsNeighbour::tripIt() { return services_.tripIt(); }
TQOAuthAPI* AppTripsNeighbour::oauthAPI() { return tripIt().oauthAPI(); }
const void* AppTripsNeighbour::oauthClient() const { return services_.tripIt().oauthAPI(); }

// The flag is set before the notification is posted, so an observer that reads it on being told
// finds the new value.
void AppTripsNeighbour::importStateChanged() {
    ScreenState& screens = screenState();
    const bool running = tripIt().isImporting();
    if (isTablet())
        screens.isTripitSyncing = running;
    else
        screens.isTripsLoading = running;
    postTripsSyncing();
}

void AppTripsNeighbour::createOAuthAPI() { tripIt().createOAuthAPI(); }
void AppTripsNeighbour::authenticate() { tripIt().authenticate(); }
bool AppTripsNeighbour::checkLoginStatus() { return tripIt().checkLoginStatus(); }
bool AppTripsNeighbour::acceptsCallbackURL(const QUrl& url) {
    return tripIt().acceptsCallbackURL(url);
}
void AppTripsNeighbour::loginToTripIt() { tripIt().loginToTripIt(); }
void AppTripsNeighbour::logoutFromTripit() { tripIt().logoutFromTripit(); }
void AppTripsNeighbour::syncWithTripIt() { tripIt().syncWithTripIt(); }
bool AppTripsNeighbour::isTripItImporting() { return tripIt().isImporting(); }

void AppTripsNeighbour::readSignIns(std::function<void()> done) {
    // Counts the reads still open, shared by both copies of the callback: 2, then 1, then 0, when
    // `done` runs once. Starting at 2 keeps `done` from running early even if the first read
    // answers at once. Each read must call back exactly once, in whichever order.
    auto waiting = std::make_shared<int>(2);
    auto one = [waiting, done = std::move(done)] {
        if (--*waiting == 0 && done) done();
    };
    tripIt().readStoredTokens(one);
    services_.trips().syncClient().readStoredTokens(one);
}
void AppTripsNeighbour::deleteFromTripit(qint64 objectId) { tripIt().deleteFromTripit(objectId); }
void AppTripsNeighbour::deleteFromTripitSegment(const QString& segmentId) {
    tripIt().deleteFromTripitSegment(segmentId);
}

void AppTripsNeighbour::accessTokenReceived() {
    performAfterDelay(this, isTablet() ? 0.0 : 0.1, [this] { syncWithTripIt(); });
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kTripitLoginSuccessNotification));
}

bool AppTripsNeighbour::checkLoginStatus_plenko() { return services_.trips().isSignedIn(); }

bool AppTripsNeighbour::isPlenkoLoading() { return services_.trips().isSyncing(); }

void AppTripsNeighbour::syncPlenkoData() { services_.trips().sync(); }

bool AppTripsNeighbour::hasPlenkoTimer() const {
    return bool(services_.trips().syncClient().plenkoTimer);
}

// Takes ownership and replaces the timer held before; passing null leaves none, and hasPlenkoTimer
// then returns false.
void AppTripsNeighbour::setPlenkoTimer(std::unique_ptr<RepeatingTimer> t) {
    services_.trips().syncClient().plenkoTimer = std::move(t);
}

void AppTripsNeighbour::showPlenkoRegDialog() {
    auto* alert = new ui::AlertView(QString(), tr_(QStringLiteral("PlenkoRegOffer")),
                                    tr_(QStringLiteral("Yes")), {tr_(QStringLiteral("Later"))});
    alert->setEscapeButtonIndex(1);  // Escape declines: "Later"
    // The callback holds its own copy, so it does not depend on this object while the alert is
    // open; a later setOfferAnswerer affects only offers shown after it.
    auto answerer = offerAnswerer_;
    alert->setCallback([answerer](ui::AlertView* box, int index, const QString&) {
        if (!answerer) return;
        // The answerer may return null when there is no screen to answer, and the press is then
        // dropped.
        if (ui::AlertViewDelegate* screen = answerer())
            screen->alertViewClickedButtonAtIndex(box, index);
    });
    alert->show();
}

}  // namespace jl

/*
 * Forwards the application's trip requests to a TripIt client that is made on first use and to the
 * shared PlenkoObject. Two hooks installed in the shared TripItHooks carry flight deletes and
 * status answers from the trips code into the client's store, for as long as this object lives. In
 * the other direction the client reports through events, which become alerts, flags in the
 * application state and notifications for the screens.
 */
#include "tripservices.h"

#include <QPointer>

#include "core/appstate.h"
#include "core/notificationnames.h"
#include "core/tripitrecords.h"
#include "core/tripmodel.h"
#include "platform/foundation/device.h"
#include "platform/foundation/notifications.h"
#include "platform/foundation/runloop.h"
#include "platform/foundation/strings.h"
#include "platform/ui/alertview.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/view.h"
#include "services/trips/plenkoobject.h"
#include "services/trips/triphooks.h"
#include "trips/plenkosetview.h"

namespace jl {

AppTripServices::AppTripServices() {
    auto& hooks = trips::TripItHooks::shared();
    hooks.deleteFlight = [this](const TripObject& trip, const TripFlight& flight, bool lastOfTrip) {
        const auto& air = flight.airObj;
        // Without an air object there is no id to delete by, so only the trip part below can still
        // run.
        if (air && air->objObject) {
            const qint64 objid = air->objObject->Objid;
            tripIt().store().deleteTripitObject(objid);
            // A missing segment list counts as 0 and is treated like a single segment: the whole
            // object goes. With three segments and segmentIndex 1, only the segment at position 1
            // is deleted at TripIt.
            const qint64 segments = air->Segment ? air->Segment->size() : 0;
            if (segments < 2) {
                deleteFromTripit(objid);
            } else if (flight.segmentIndex >= 0 && flight.segmentIndex < segments) {
                const auto& seg = air->Segment->at(flight.segmentIndex);
                if (seg) deleteFromTripitSegment(seg->segmentId);
            }
        }
        if (lastOfTrip) {
            tripIt().store().deleteTripIt(trip.tripid);
            auto& list = AppDelegateState::shared().TripList;
            // The hook gets a plain reference, so the list entry is found by address. Removing it
            // may release the trip's last owner, so trip must not be used after this loop.
            for (qsizetype i = 0; i < list.size(); ++i)
                if (list.at(i).get() == &trip) {
                    list.removeAt(i);
                    break;
                }
        }
    };
    hooks.updateAnswer = [this](const TripFlight& flight) {
        tripIt().store().updateQZOBJforTripit(flight);
    };
}

AppTripServices::~AppTripServices() {
    // The hooks call this object: they go with it.
    trips::TripItHooks::shared() = {};
    // The delayed sync of accessTokenReceived is tied to the client and captures this object, so
    // it is cancelled before both go. The test on the member avoids making a client just to cancel
    // nothing.
    if (tripIt_) cancelPerforms(tripIt_.get());
}

// The pointer is set before the events are installed, so a handler that reads tripIt_ directly
// finds the client.
TripItClient& AppTripServices::tripIt() {
    if (!tripIt_) {
        tripIt_ = std::make_unique<TripItClient>(AppDelegateState::shared());
        TripItClient::Events e;
        e.importStateChanged = [this] { importStateChanged(); };
        e.tripsChanged = [this] { populateTripList(); };
        e.networkUnavailable = [] {
            ui::AlertView::alertMe(tr_(QStringLiteral("NetworkUnavailable")));
        };
        e.loginExpired = [] { ui::AlertView::alertMe(QStringLiteral("TripIt login expired.")); };
        e.signedOut = [] {
            // The phone's trips screen shows the change at once.
            if (!DeviceProfile::current().isTablet())
                NotificationCenter::defaultCenter().post(
                    QString::fromLatin1(kUpdateTripsSyncingNotification));
        };
        e.deleteAnswered = [this] {
            // Recomputed rather than cleared, because an import may still be running when a delete
            // is answered.
            if (DeviceProfile::current().isTablet())
                AppDelegateState::shared().isTripitSyncing = tripIt_->isImporting();
        };
        e.activity = [](bool on) {
            AppDelegateState::shared().networkActivityIndicatorVisible = on;
        };
        tripIt_->setEvents(std::move(e));
    }
    return *tripIt_;
}

// The tablet and the phone keep the running state in different flags. The flag is written before
// the notification is posted, so an observer that reads it sees the new state.
void AppTripServices::importStateChanged() {
    AppDelegateState& state = AppDelegateState::shared();
    const bool running = tripIt_ && tripIt_->isImporting();
    if (DeviceProfile::current().isTablet())
        state.isTripitSyncing = running;
    else
        state.isTripsLoading = running;
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kUpdateTripsSyncingNotification));
}

void AppTripServices::createOAuthAPI() { tripIt().createOAuthAPI(); }
void AppTripServices::authenticate() { tripIt().authenticate(); }
bool AppTripServices::checkLoginStatus() { return tripIt().checkLoginStatus(); }
bool AppTripServices::acceptsCallbackURL(const QUrl& url) {
    return tripIt().acceptsCallbackURL(url);
}
void AppTripServices::loginToTripIt() { tripIt().loginToTripIt(); }
void AppTripServices::logoutFromTripit() { tripIt().logoutFromTripit(); }
void AppTripServices::syncWithTripIt() { tripIt().syncWithTripIt(); }
void AppTripServices::deleteFromTripit(qint64 objectId) { tripIt().deleteFromTripit(objectId); }
void AppTripServices::deleteFromTripitSegment(const QString& segmentId) {
    tripIt().deleteFromTripitSegment(segmentId);
}

void AppTripServices::accessTokenReceived() {
    // The import starts by itself; the settings screen hears of the sign-in first.
    const double delay = DeviceProfile::current().isTablet() ? 0.0 : 0.1;
    // Tied to the client so that the destructor can cancel it. Calling tripIt() here also makes
    // the client if none exists yet.
    performAfterDelay(&tripIt(), delay, [this] { syncWithTripIt(); });
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kTripitLoginSuccessNotification));
}

bool AppTripServices::checkLoginStatus_plenko() {
    return PlenkoObject::sharedPlenkoObject().checkLoginStatus_plenko();
}

bool AppTripServices::isPlenkoLoading() {
    return PlenkoObject::sharedPlenkoObject().isPlenkoLoading;
}

void AppTripServices::syncPlenkoData() { PlenkoObject::sharedPlenkoObject().syncPlenkoData(); }

bool AppTripServices::hasPlenkoTimer() const {
    return bool(PlenkoObject::sharedPlenkoObject().plenkoTimer);
}

// Takes ownership: the timer held before is destroyed, and a null pointer leaves none, after which
// hasPlenkoTimer() answers false.
void AppTripServices::setPlenkoTimer(std::unique_ptr<RepeatingTimer> t) {
    PlenkoObject::sharedPlenkoObject().plenkoTimer = std::move(t);
}

void AppTripServices::showPlenkoRegDialog() {
    auto* alert = new ui::AlertView(QString(), tr_(QStringLiteral("PlenkoRegOffer")),
                                    tr_(QStringLiteral("Yes")), {tr_(QStringLiteral("Later"))});
    alert->setEscapeButtonIndex(1);  // Escape declines: "Later"
    // The callback gets its own copy of the presenter, so it does not depend on this object when
    // the user answers.
    auto presenter = presenter_;
    alert->setCallback([presenter](ui::AlertView*, int index, const QString&) {
        // Index 0 is "Yes". Any other answer, a presenter that was not set, or one that has no
        // screen to offer ends here without opening anything.
        if (index != 0 || !presenter) return;
        ui::ViewController* from = presenter();
        if (!from) return;
        auto* account = new PlenkoSetView;
        account->setIsBackButton(true);
        auto* nav = new ui::NavigationController(account);
        nav->setBarTint(ui::barTint());
        from->presentModalViewController(nav, true);
    });
    alert->show();
}

}  // namespace jl

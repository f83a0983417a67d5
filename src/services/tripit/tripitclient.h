#pragma once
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

// The TripIt side of the application: its OAuth client (the browser sign-in,
// back through "jetlore://TripItSync"), the import of the user's trips (the
// upcoming trips, then the past ones when "DownloadOlderTrips" is "YES", one
// signed GET after the other, swept after the last answer) and the two deletes.
// It shows nothing: what a screen or the shell shows is told through Events.
// One import runs at a time; a second start while one runs does nothing.
class TripItClient : public TQOAuthAPIDelegate {
public:
    struct Events {
        // An import started or ended (the running flags and the trips screens' busy state).
        std::function<void()> importStateChanged;
        // The stored TripIt trips changed (the trip list is rebuilt).
        std::function<void()> tripsChanged;
        // A list request got no answer: "NetworkUnavailable".
        std::function<void()> networkUnavailable;
        // An answer said the sign-in is no longer valid; the client signed out.
        std::function<void()> loginExpired;
        // The user signed out.
        std::function<void()> signedOut;
        // A delete request was answered (the answer itself is not examined).
        std::function<void()> deleteAnswered;
        // The network activity indicator.
        std::function<void(bool)> activity;
    };

    explicit TripItClient(AppDelegateState& state);
    ~TripItClient() override;
    TripItClient(const TripItClient&) = delete;
    TripItClient& operator=(const TripItClient&) = delete;

    void setEvents(Events events) { events_ = std::move(events); }

    // The request paths under the API root.
    static constexpr const char* kUpcomingPath = "v1/list/trip/include_objects/true";
    static constexpr const char* kPastPath = "v1/list/trip/include_objects/true/past/true";
    static QUrl upcomingTripsURL();
    static QUrl pastTripsURL();
    static QUrl deleteAirURL(qint64 objectId);
    static QUrl deleteSegmentURL(const QString& segmentId);

    void createOAuthAPI();
    bool checkLoginStatus();
    void loginToTripIt();
    void logoutFromTripit();
    // Starts an import, or the sign-in when the user is not signed in.
    void syncWithTripIt();
    bool isImporting() const { return import_.running(); }
    // Delete requests, sent only while signed in.
    void deleteFromTripit(qint64 objectId);
    void deleteFromTripitSegment(const QString& segmentId);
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

private:
    void send(const QUrl& url);
    void listAnswered(const std::optional<QString>& answer);
    void finish();
    void activity(bool on) {
        if (events_.activity) events_.activity(on);
    }
    static void call(const std::function<void()>& f) {
        if (f) f();
    }

    std::unique_ptr<TQOAuthAPI> oauthAPI_;
    TripItStore store_;
    TripItImport import_;
    QList<QUrl> queryList_;
    Events events_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace jl

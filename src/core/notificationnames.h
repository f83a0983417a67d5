#pragma once
// Every notification name of the application, with who posts it, when, and what
// it carries. Post and observe them through NotificationCenter
// (platform/foundation/notifications.h) with these constants only.
//
// Rules of delivery (the center's own comment has the detail):
// - A post on the main thread reaches every observer at once, before post returns.
// - A post from any other thread is handed to the main thread and delivered there;
//   screens therefore always hear notifications on the main thread.
// - An observer registered with a QObject (a screen, a pane) is removed when that
//   object is destroyed; other observers remove themselves before they go.

namespace jl {

// ---- the application
// Posted by the application delegate after a shake cleared the current query (the
// search forms reset themselves). No sender, no user info.
inline constexpr const char* kClearHistoryDataNotification = "ClearHistoryDataNotification";

// ---- trips
// Posted by the trip syncs (TripIt import, trip-sync pass) when one starts and
// when it ends, and whenever the trip list changed. No sender, no user info.
inline constexpr const char* kUpdateTripsSyncingNotification = "updateTripsSyncingNotification";
// Posted by the application delegate once the TripIt access token arrived and the
// import was scheduled. No sender, no user info.
inline constexpr const char* kTripitLoginSuccessNotification = "kTripitLoginSuccessNotification";

// ---- OAuth client (services/oauth/tqoauthapi.h): posted by the token loader with
// the client the answer belongs to as sender and the answer's parameters as user
// info. Each client observes its own only, so no token crosses between services.
inline constexpr const char* kRequestTokenReceivedNotification =
    "TQOAuthNotificationRequestTokenReceived";
inline constexpr const char* kRequestTokenRejectedNotification =
    "TQOAuthNotificationRequestTokenRejected";
// The TripIt client's access token.
inline constexpr const char* kAccessTokenReceivedNotification =
    "TQOAuthNotificationAccessTokenReceived";
// The trip-sync client's access token.
inline constexpr const char* kPlenkoAccessTokenReceivedNotification =
    "TQOAuthNotificationPlenkoAccessTokenReceived";
inline constexpr const char* kAccessTokenRejectedNotification =
    "TQOAuthNotificationAccessTokenRejected";
inline constexpr const char* kAccessTokenRefreshedNotification =
    "TQOAuthNotificationAccessTokenRefreshed";

// ---- trip-sync client (no sender unless noted)
// Signed in (after its access token arrived).
inline constexpr const char* kPlenkoLoginSuccessNotification = "kPlenkoLoginSuccessNotification";
// Sign-in failed (an answer other than success, or no connection).
inline constexpr const char* kPlenkoLoginErrorNotification = "kPlenkoLoginErrorOccured";
// Every registration answer.
inline constexpr const char* kPlenkoRegSuccessNotification = "kPlenkoRegSuccessNotification";
// The notification status answer; user info "status": the service's value
// (absent when the answer had none).
inline constexpr const char* kPlenkoGotNotificationStatus = "kPlenkoGotNotificationStatus";

// Posted by the tablet's application delegate each time its local Wi-Fi watch
// looked at the network, once the screens' IsNetWork holds the answer (the first
// time right after the first frame). No sender, no user info.
inline constexpr const char* kLocalNetworkStatusNotification = "kLocalNetworkStatusNotification";

// ---- platform
// Posted by a Reachability monitor (platform/system/reachability.h) when the
// local Wi-Fi's reachability changed; the monitor is the sender. Same text as
// Reachability::kReachabilityChangedNotification.
inline constexpr const char* kReachabilityChangedNotification =
    "kNetworkReachabilityChangedNotification";

}  // namespace jl

/*
 * Watches a network status through a probe, on a timer and on the network module's change reports.
 * Both end in poll(), which posts a notification only when the status differs from last_.
 */
#include "reachability.h"

#include "netmodule.h"
#include "platform/foundation/notifications.h"

namespace jl {

Reachability::Status Reachability::localNetworkStatus() {
    return netInformation().localNetworkStatus() ? Status::ReachableViaWiFi : Status::NotReachable;
}

Reachability* Reachability::reachabilityForLocalWiFi(QObject* parent) {
    return new Reachability(&Reachability::localNetworkStatus, parent);
}

Reachability::Reachability(std::function<Status()> probe, QObject* parent)
    : QObject(parent), probe_(std::move(probe)) {
    timer_.setInterval(kPollMilliseconds);
    connect(&timer_, &QTimer::timeout, this, &Reachability::poll);
}

Reachability::~Reachability() { stopNotifier(); }

bool Reachability::startNotifier() {
    if (notifying_) return true;
    notifying_ = true;
    // The starting status is taken before the timer and the watch begin, so starting posts nothing
    // by itself and only a later change does.
    last_ = currentReachabilityStatus();
    timer_.start();
    backendConnection_ = netInformation().watch(this, [this] { poll(); });
    return true;
}

void Reachability::stopNotifier() {
    notifying_ = false;
    timer_.stop();
    disconnect(backendConnection_);
}

Reachability::Status Reachability::currentReachabilityStatus() const {
    return probe_ ? probe_() : Status::NotReachable;
}

void Reachability::poll() {
    const Status now = currentReachabilityStatus();
    if (now == last_) return;
    // Stored before posting, so that an observer that calls poll() again does not post the same
    // change twice.
    last_ = now;
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kReachabilityChangedNotification),
                                             this);
}

}  // namespace jl

/*
 * Works out whether a local network is there and posts a notification when that changes. The
 * status comes from Qt's network information backend, or from the interface list when the backend
 * is absent or undecided. Between startNotifier() and stopNotifier(), a timer and the backend's
 * signal both lead to poll(), which asks the probe again and compares the answer with last_.
 */
#include "reachability.h"

#include <QNetworkInformation>
#include <QNetworkInterface>

#include "platform/foundation/notifications.h"

namespace jl {

namespace {

// Qt's network information backend, when the system has one that reports
// reachability.
QNetworkInformation* backend() {
    // Loading is attempted once, even if it fails; later calls only look at the instance, which is
    // null without a backend.
    static bool tried = false;
    if (!tried) {
        tried = true;
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    }
    QNetworkInformation* info = QNetworkInformation::instance();
    if (info && info->supports(QNetworkInformation::Feature::Reachability)) return info;
    return nullptr;
}

// One interface that is up, running, not loopback and has an address is enough. A wired one counts
// too, despite the status name; with only lo up the answer is NotReachable.
Reachability::Status fromInterfaces() {
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& i : interfaces) {
        const auto flags = i.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
            (flags & QNetworkInterface::IsLoopBack))
            continue;
        if (!i.addressEntries().isEmpty()) return Reachability::Status::ReachableViaWiFi;
    }
    return Reachability::Status::NotReachable;
}

}  // namespace

Reachability::Status Reachability::localNetworkStatus() {
    if (QNetworkInformation* info = backend()) {
        switch (info->reachability()) {
            case QNetworkInformation::Reachability::Local:
            case QNetworkInformation::Reachability::Site:
            case QNetworkInformation::Reachability::Online:
                return Status::ReachableViaWiFi;
            case QNetworkInformation::Reachability::Disconnected:
                return Status::NotReachable;
            case QNetworkInformation::Reachability::Unknown:
                // Leaves the switch, so that the interface list decides.
                break;
        }
    }
    return fromInterfaces();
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
    // The starting value is taken before the timer and the signal are set up, so the first poll()
    // posts only on a real change.
    last_ = currentReachabilityStatus();
    timer_.start();
    if (QNetworkInformation* info = backend())
        backendConnection_ =
            connect(info, &QNetworkInformation::reachabilityChanged, this, &Reachability::poll);
    return true;
}

void Reachability::stopNotifier() {
    notifying_ = false;
    timer_.stop();
    // Harmless when no backend was connected, so the destructor can call this without a prior
    // start.
    disconnect(backendConnection_);
}

Reachability::Status Reachability::currentReachabilityStatus() const {
    return probe_ ? probe_() : Status::NotReachable;
}

void Reachability::poll() {
    const Status now = currentReachabilityStatus();
    // The signal and the timer may both notice one change: the first updates last_ and posts, the
    // second finds equal values and returns.
    if (now == last_) return;
    last_ = now;
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kReachabilityChangedNotification),
                                             this);
}

}  // namespace jl

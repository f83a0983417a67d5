#pragma once
#include <QObject>
#include <QTimer>
#include <functional>

namespace jl {

// Reachability of a network, watched for changes. Every change of status posts
// kReachabilityChangedNotification with the monitor as sender.
//
// The local Wi-Fi monitor answers whether the device has a usable local network:
// Qt's network information backend when the system offers one, otherwise a
// poll of the network interfaces (an interface that is up, running, not the
// loopback and has an address).
class Reachability : public QObject {
public:
    enum class Status { NotReachable, ReachableViaWiFi, ReachableViaWWAN };
    static constexpr const char* kReachabilityChangedNotification =
        "kNetworkReachabilityChangedNotification";
    static constexpr int kPollMilliseconds = 2000;

    // A monitor of the local Wi-Fi network.
    static Reachability* reachabilityForLocalWiFi(QObject* parent = nullptr);
    // A monitor whose status comes from `probe` (tests, other networks).
    explicit Reachability(std::function<Status()> probe, QObject* parent = nullptr);
    ~Reachability() override;

    // Starts watching: a change posts the notification.
    bool startNotifier();
    void stopNotifier();
    bool isNotifying() const { return notifying_; }

    // Evaluates the network now.
    Status currentReachabilityStatus() const;
    // Checks the status now and posts the notification when it changed.
    void poll();

    // The status of the local network from the system's interfaces.
    static Status localNetworkStatus();

private:
    std::function<Status()> probe_;
    QTimer timer_;
    bool notifying_ = false;
    Status last_ = Status::NotReachable;
    QMetaObject::Connection backendConnection_;
};

}  // namespace jl

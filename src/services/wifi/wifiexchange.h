#pragma once
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/system/localpeers.h"
#include "services/sharing/peerlist.h"
#include "services/wifi/wififrame.h"

namespace jl {

class FlightObject;

namespace wifi {

class WifiExchange;

// The peer browser: the devices that publish the exchange's service, without
// this device's own, sorted by name without case. One lives while a share
// screen wants peers (created by the share screens, dropped by their Cancel, a
// sharer chosen, the end of an outgoing connection, or the application
// resigning active). It has no cancel of its own: a share screen's Cancel ends
// the choice by dropping it.
class BrowserViewController : public QObject {
    Q_OBJECT
public:
    static constexpr double kInitialWait = 1.0;
    static constexpr int kResolveTimeoutMs = 10000;

    explicit BrowserViewController(WifiExchange& exchange);
    ~BrowserViewController() override;

    // Starts the search; false when no search could be made (no daemon).
    bool searchForServicesOfType(const QString& type, const QString& domain);
    // This device's service name: the service of that name is not listed.
    void setOwnName(const QString& name);
    QString ownName() const { return ownName_; }
    QString ownEntry() const { return ownEntry_; }
    // The other devices, in the list's order.
    QStringList services() const { return services_; }
    bool initialWaitOver() const { return initialWaitOver_; }

    // Resolves the peer of that name (10 s at most) and has the exchange send it
    // `flight`, the flight of the screen the user chose the peer on; a peer that
    // cannot be resolved ends silently.
    void selectServiceAtIndex(const QString& name, std::shared_ptr<FlightObject> flight);
    void stopCurrentResolve();
    QString currentDevice() const { return currentResolve_; }

    // What the search reports (the DNS-SD browse; tests call them directly).
    void serviceFound(const QString& name, bool moreComing);
    void serviceRemoved(const QString& name, bool moreComing);

private:
    void sortServices();
    void resolveFailed();

    WifiExchange& exchange_;
    QString ownName_;
    QString ownEntry_;
    QStringList services_;
    QString currentResolve_;
    // What goes to the peer being resolved.
    std::shared_ptr<FlightObject> flightToSend_;
    bool initialWaitOver_ = false;
    std::unique_ptr<DnsSdOperation> browse_;
    std::unique_ptr<DnsSdOperation> resolve_;
    QTimer resolveTimer_;
};

// The devices that publish the exchange's service, each with the address it
// resolves to, kept while this device's own service is published: an incoming
// frame's sender is named after the address it connects from, not only after
// the name its archive claims.
class PeerDirectory {
public:
    // A network that announces more services than this has the rest unlisted.
    static constexpr int kMaxPeers = 64;

    PeerDirectory() = default;
    PeerDirectory(const PeerDirectory&) = delete;
    PeerDirectory& operator=(const PeerDirectory&) = delete;

    // Browses for the service (nothing when no daemon answers); stop() forgets all.
    void start(const QString& type, const QString& domain);
    void stop();
    bool isRunning() const { return bool(browse_); }
    // The published names whose service resolved to `address`.
    QStringList namesAt(const QString& address) const;

    // What the browse and the resolves report (tests call them directly).
    void found(const QString& name);
    void removed(const QString& name);
    void resolved(const QString& name, const QString& address);

private:
    struct Entry {
        QString address;
        std::unique_ptr<DnsSdOperation> resolve;
    };
    QString type_, domain_;
    std::map<QString, Entry> entries_;
    std::unique_ptr<DnsSdOperation> browse_;
};

// The Wi-Fi flight exchange: the listener and its published service, the
// peer browser, sending a screen's flight to a chosen peer, and receiving one
// incoming connection at a time. It shows nothing; what the user is to see
// comes out as signals:
//
//   serverAlert(title)   "Failed creating server", "Failed enabling Bonjour
//                        server", "Failed connecting to server" (the shell adds
//                        "Check your networking configuration.")
//   sendFailed()         a send stalled, broke or lost its connection ("wifiFail")
//   flightReceived()     a received flight waits in wifiFlightObject(): the
//                        prompt is due; until promptAnswered() no other
//                        frame is taken (senders are refused as busy)
//   peersChanged()       the browser's list changed (refreshWifiPeers)
//
// The listener runs only while the service is published: a port no peer can
// find is closed. Everything runs on the main loop. Times are the application's
// clock: a connection that moves no byte for more than 20 seconds is dropped (an
// incoming one from the moment it was accepted), and an incoming frame has 30
// seconds in all (the setting "wifi/frame_deadline"), however its bytes trickle.
// A frame goes out as its header, then, a second later, its payload: a receiver
// that refuses the connection (busy) ends it before the payload, and the send
// fails.
class WifiExchange : public QObject {
    Q_OBJECT
public:
    static constexpr double kStallSeconds = 20.0;
    static constexpr double kFrameDeadlineSeconds = 30.0;
    static constexpr double kHeaderPauseSeconds = 1.0;

    explicit WifiExchange(QObject* parent = nullptr);
    ~WifiExchange() override;

    // "_JetlorePro._tcp." in "local".
    static QString serviceType();
    static QString serviceDomain() { return QStringLiteral("local"); }

    // ---- listening and publishing
    // (Re)starts the listener on a free port and publishes the service under
    // the device's name; drops an outgoing connection. Without a publication
    // nothing listens.
    void setupWifi();
    // Listens on `address`:`port` without publishing (tools, tests).
    bool listen(const QString& address, quint16 port, QString* error = nullptr);
    void stopServer();
    bool hasServer() const { return bool(listener_); }
    // The service is published (its name came back from the daemon).
    bool isPublished() const { return bool(publication_) && published_; }
    quint16 port() const;
    // The name the service was published under.
    QString wifiOwnName() const { return wifiOwnName_; }
    void setWifiOwnName(const QString& name);
    // Start-up: no name, browser, listener or connections.
    void reset();

    // ---- the browser
    bool hasBrowser() const { return bool(bvc_); }
    BrowserViewController* browser() const { return bvc_.get(); }
    void startBrowser();
    void dropBrowser();
    QStringList peers() const;
    void refreshWifiPeers() { emit peersChanged(); }
    // How the browser resolves a chosen peer: the network module's DNS-SD resolve.
    using Resolver = std::function<std::unique_ptr<DnsSdOperation>(
        const QString& name, DnsSdResolveHandlers handlers, QString* error)>;
    // Replaces the resolve (tests); an empty function restores the module's.
    void setResolver(Resolver resolver) { resolver_ = std::move(resolver); }
    std::unique_ptr<DnsSdOperation> resolve(const QString& name, DnsSdResolveHandlers handlers,
                                            QString* error);

    // ---- sending
    // Sends `flight` to a chosen peer's address (the browser's resolve ends here;
    // tests and tools give the address themselves).
    void sendFlight(std::shared_ptr<FlightObject> flight, const QString& host, quint16 port);
    // Sends `payload` in one frame over `stream` (an outgoing connection).
    void sendOver(std::unique_ptr<TcpStream> stream, const QByteArray& payload);
    // Drops the outgoing connection.
    void stopCurrentResolve();
    bool isSending() const { return bool(out_.stream); }
    bool isStreamClosed() const { return isStreamClosed_; }
    // All bytes of the last frame were handed to the system.
    bool sendComplete() const { return out_.finished; }

    // ---- receiving
    // An incoming connection (the listener's; tests hand in their own).
    void acceptConnection(std::unique_ptr<TcpStream> stream);
    void stopRecCurrentResolve();
    bool isReceiving() const { return bool(in_.stream); }
    // The flight last received, until another replaces it; its sender's
    // address as "ADDRESS:PORT".
    std::shared_ptr<FlightObject> wifiFlightObject() const { return wifiFlightObject_; }
    QString wifiFlightPeer() const { return wifiFlightPeer_; }
    // The prompt's first part for that flight, fixed when it arrived: the
    // published name of the address it came from, when the directory knows one;
    // otherwise the claimed name without brackets, then the address in brackets.
    QString senderDescription() const { return senderDescription_; }
    // The sender named as above.
    QString describeSender(const QString& claimed, const QString& peer) const;
    // A received flight waits for the user's answer: other senders are refused.
    bool isAwaitingAnswer() const { return awaitingAnswer_; }
    // The received flight was dealt with (its prompt ignored, or the screen that
    // files it gone): the next frame is taken.
    void promptAnswered() { awaitingAnswer_ = false; }
    // Bytes taken from the current incoming connection (tools, tests).
    qint64 receivedBytes() const { return in_.received; }
    PeerDirectory& directory() { return directory_; }

    // The whole-frame deadline in seconds.
    static double frameDeadline();

    // The stall and deadline rules and the pause after a header (the 1 s check
    // calls it; tests after moving the clock).
    void checkStalls();

signals:
    void serverAlert(const QString& title);
    void sendFailed();
    void sendFinished();
    void flightReceived();
    void peersChanged();
    void ownNameChanged(const QString& name);
    // A connection was dropped without a flight (tools): its peer and why.
    void connectionRefused(const QString& peer, const QString& reason);

private:
    struct Connection {
        std::unique_ptr<TcpStream> stream;
        QString peer;
        FrameReader reader;
        qint64 startedMs = 0;
        qint64 lastProgressMs = 0;
        qint64 received = 0;
        bool opened = false;
        // Outgoing only: the frame, how much of it was written, when its header
        // went out, whether its payload may follow, whether it all went out.
        QByteArray frame;
        qint64 sent = -1;
        qint64 headerDoneMs = 0;
        bool payloadDue = false;
        bool finished = false;
    };

    void wire(Connection& c, bool incoming);
    void readFrom(Connection& c, bool incoming);
    void writeMore();
    void failSend(const char* why);
    void outgoingEnded();
    void dropOutgoing(const char* why);
    void retire(std::unique_ptr<TcpStream> stream);
    void dropIncoming(const QString& reason);
    void updateStallTimer();
    static qint64 nowMs();

    Resolver resolver_;
    std::unique_ptr<TcpListener> listener_;
    std::unique_ptr<DnsSdOperation> publication_;
    bool published_ = false;
    PeerDirectory directory_;
    QString wifiOwnName_;
    std::unique_ptr<BrowserViewController> bvc_;
    Connection out_;
    Connection in_;
    bool isStreamClosed_ = true;
    std::shared_ptr<FlightObject> wifiFlightObject_;
    QString wifiFlightPeer_;
    QString senderDescription_;
    bool awaitingAnswer_ = false;
    QStringList shownAlerts_;
    QTimer stallTimer_;
    // Streams closed by the exchange, deleted on the loop's next pass (one may be
    // the caller) or with the exchange.
    std::vector<std::unique_ptr<TcpStream>> retired_;
};

// The share screens' view of the browser.
class WifiPeerList : public sharing::PeerList {
    Q_OBJECT
public:
    explicit WifiPeerList(WifiExchange& exchange);
    bool hasBrowser() const override;
    void startBrowser() override;
    void dropBrowser() override;
    QStringList peers() const override;
    void selectServiceAtIndex(int index, std::shared_ptr<FlightObject> flight) override;

private:
    QPointer<WifiExchange> exchange_;
};

}  // namespace wifi
}  // namespace jl

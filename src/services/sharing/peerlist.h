#pragma once
#include <QObject>
#include <QStringList>
#include <memory>

namespace jl {
class FlightObject;
}

namespace jl::sharing {

// The nearby devices the share screens list after the sharers: the Wi-Fi peer
// browser as they see it. This one has no browser and lists nobody; the Wi-Fi
// exchange replaces it (Services::setPeers) with its browser.
class PeerList : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~PeerList() override = default;

    virtual bool hasBrowser() const { return false; }
    // Creates and starts the browser when there is none.
    virtual void startBrowser() {}
    // Drops the browser (the share sheet's Cancel, a sharer chosen on the tablet).
    virtual void dropBrowser() {}
    // The peers' names in the browser's order.
    virtual QStringList peers() const { return {}; }
    // Sends `flight` (the one the share screen was made for) to the peer at that
    // place of peers().
    virtual void selectServiceAtIndex(int index, std::shared_ptr<FlightObject> flight) {
        (void)index;
        (void)flight;
    }

signals:
    // The list of peers changed: open share screens build their rows again.
    void peersChanged();
};

}  // namespace jl::sharing

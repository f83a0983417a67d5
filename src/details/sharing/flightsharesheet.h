#pragma once
#include <QStringList>
#include <memory>

#include "platform/system/sharekit.h"
#include "platform/ui/actionsheet.h"

namespace jl {

class FlightObject;

namespace sharing {
class PeerList;
}

// The phone's share sheet: the usable sharers of the item's type, then one
// button per nearby peer, then "Cancel". A button is acted on by its place in
// the sheet, never by its title, so a peer named like a sharer is still a peer.
// A peer is sent the flight the sheet was made for.
class FlightShareSheet : public ui::ActionSheet {
    Q_OBJECT
public:
    // A sheet for the item (its type's sharers) of `flight`, the peer browser
    // started when there is none.
    static FlightShareSheet* actionSheetForItem(const share::ShareItem& item,
                                                sharing::PeerList& peers,
                                                std::shared_ptr<FlightObject> flight);
    static FlightShareSheet* actionSheetForType(share::ItemType type, sharing::PeerList& peers);

    share::ShareItem& item() { return item_; }
    const QStringList& sharers() const { return sharers_; }
    int peerCount() const { return peerCount_; }

    void dismissWithClickedButtonIndex(int index, bool animated) override;
    // Called once the sheet closed after any button.
    std::function<void()> onClosed;

    // The sharers whose short text replaces the HTML text before the share.
    static bool takesShortText(const QString& sharer);

private:
    FlightShareSheet(share::ItemType type, sharing::PeerList& peers);
    share::ShareItem item_;
    std::shared_ptr<FlightObject> flight_;
    QStringList sharers_;
    int peerCount_ = 0;
    sharing::PeerList& peers_;
};

}  // namespace jl

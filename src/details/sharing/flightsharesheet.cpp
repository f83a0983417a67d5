#include "details/sharing/flightsharesheet.h"

#include "platform/foundation/strings.h"
#include "services/sharing/peerlist.h"

namespace jl {

FlightShareSheet::FlightShareSheet(share::ItemType type, sharing::PeerList& peers)
    : ui::ActionSheet(tr_(QStringLiteral("Share Flight Info"))), peers_(peers) {
    item_.shareType = type;
    for (const QString& name : share::SharingServices::favoriteSharersForType(type)) {
        share::Sharer* s = share::SharingServices::sharerNamed(name);
        if (!s || !s->canShare()) continue;
        addButtonWithTitle(s->sharerTitle());
        sharers_ << name;
    }
    if (!peers_.hasBrowser()) peers_.startBrowser();
    const QStringList names = peers_.peers();
    for (const QString& peer : names) addButtonWithTitle(peer);
    peerCount_ = int(names.size());
    setCancelButtonIndex(addButtonWithTitle(tr_(QStringLiteral("Cancel"))));
}

FlightShareSheet* FlightShareSheet::actionSheetForType(share::ItemType type,
                                                       sharing::PeerList& peers) {
    return new FlightShareSheet(type, peers);
}

FlightShareSheet* FlightShareSheet::actionSheetForItem(const share::ShareItem& item,
                                                       sharing::PeerList& peers,
                                                       std::shared_ptr<FlightObject> flight) {
    auto* sheet = new FlightShareSheet(item.shareType, peers);
    sheet->item_ = item;
    sheet->flight_ = std::move(flight);
    return sheet;
}

bool FlightShareSheet::takesShortText(const QString& sharer) {
    return sharer == share::SharingServices::kMicroblog ||
           sharer == share::SharingServices::kSocial ||
           sharer == share::SharingServices::kTextMessage;
}

void FlightShareSheet::dismissWithClickedButtonIndex(int index, bool animated) {
    close();
    if (index >= 0 && index < sharers_.size()) {
        const QString name = sharers_[index];
        share::ShareItem item = item_;
        if (takesShortText(name)) item.text = item.tweetInfo;
        share::SharingServices::shareItem(name, item);
    } else if (index == cancelButtonIndex()) {
        // The user's Cancel drops the browser; a rebuild keeps it.
        if (animated) peers_.dropBrowser();
    } else if (index >= sharers_.size() && index < sharers_.size() + peerCount_) {
        peers_.selectServiceAtIndex(index - int(sharers_.size()), flight_);
    }
    if (onClosed) onClosed();
    deleteLater();
}

}  // namespace jl

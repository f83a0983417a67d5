/*
 * Turns the usable sharers and the nearby peers into one numbered column of buttons and acts on a
 * single press. viewDidLoad settles the sharers, build lays them out with the peers after them,
 * and each button hands only its row number to shareActionEvent, which splits it back into sharer
 * or peer by the size of sharers_. A change in the peer list comes through refreshData to the same
 * build. isPopOverPresented_ gates both refresh and press: it turns true on load and false at the
 * first press.
 */
#include "details/sharing/popovershareviewcontroller.h"

#include <QScrollArea>

#include "details/sharing/flightsharesheet.h"
#include "platform/foundation/strings.h"
#include "platform/ui/view.h"
#include "services/sharing/peerlist.h"

namespace jl {

PopoverShareViewController::PopoverShareViewController(sharing::PeerList& peers,
                                                       std::shared_ptr<FlightObject> flight,
                                                       QObject* parent)
    : ui::ViewController(parent), peers_(peers), flight_(std::move(flight)) {
    // Connected before any view exists; refreshData ignores the signal until viewDidLoad has run.
    connect(&peers_, &sharing::PeerList::peersChanged, this,
            &PopoverShareViewController::refreshData);
}

void PopoverShareViewController::viewDidLoad() {
    isPopOverPresented_ = true;
    setTitle(tr_(QStringLiteral("Share Flight Info")));
    ui::setBackgroundColor(view(), Qt::white);
    // sharers_ is filled here only, so a rebuild changes the peer rows but never shifts the sharer
    // rows. A name without a registered sharer is left out.
    for (const QString& name :
         share::SharingServices::favoriteSharersForType(share::ItemType::Text)) {
        share::Sharer* s = share::SharingServices::sharerNamed(name);
        if (s && s->canShare()) sharers_ << name;
    }
    // Counted before the browser starts: peers it finds come with the next rebuild.
    const QStringList peers = peers_.peers();
    if (!peers_.hasBrowser()) peers_.startBrowser();
    build(peers);
}

void PopoverShareViewController::refreshData() {
    if (!isPopOverPresented_ || !isViewLoaded()) return;
    build(peers_.peers());
}

void PopoverShareViewController::build(const QStringList& peers) {
    // deleteLater keeps a button alive until its running handler has returned.
    for (ui::Button* b : buttons_) b->deleteLater();
    buttons_.clear();
    shownPeers_ = peers;
    const int n = int(sharers_.size() + peers.size());
    // Six rows or more show as five and scroll: 3 sharers and 4 peers give n = 7, a content 315
    // high in an area 225 high.
    const int visible = n < kMaxVisible + 1 ? n : kMaxVisible;
    if (!sView_) {
        sView_ = new QScrollArea(view());
        sView_->setFrameShape(QFrame::NoFrame);
        sView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        sView_->setWidget(new QWidget);
        sView_->widget()->setAttribute(Qt::WA_StyledBackground);
    }
    ui::setFrame(sView_, QRect(0, 0, kButtonWidth, kButtonHeight * visible));
    sView_->setVerticalScrollBarPolicy(n > kMaxVisible ? Qt::ScrollBarAsNeeded
                                                       : Qt::ScrollBarAlwaysOff);
    QWidget* content = sView_->widget();
    content->resize(kButtonWidth, kButtonHeight * n);
    setPreferredSize(QSize(kButtonWidth, kButtonHeight * visible));
    auto titleAt = [&](int i) {
        if (i < sharers_.size()) {
            share::Sharer* s = share::SharingServices::sharerNamed(sharers_[i]);
            return s ? s->sharerTitle() : sharers_[i];
        }
        return peers.value(i - int(sharers_.size()));
    };
    for (int i = 0; i < n; ++i) {
        auto* b = new ui::Button(ui::Button::Type::Custom, content);
        ui::setFrame(b, QRect(0, kButtonHeight * i, kButtonWidth, kButtonHeight));
        b->setBackgroundImage(QStringLiteral("button.png"));
        b->setBackgroundImage(QStringLiteral("buttonpressed.png"), true);
        b->setTitle(titleAt(i));
        b->setFont(ui::systemFont(18, true));
        b->setTitleColor(Qt::black);
        // The row number is captured by value, so it must match the order in titleAt: sharers
        // first, then shownPeers_.
        b->addTarget([this, i] { shareActionEvent(i); });
        b->show();
        buttons_ << b;
    }
}

void PopoverShareViewController::shareActionEvent(int index) {
    if (!isPopOverPresented_) return;
    isPopOverPresented_ = false;
    if (index >= 0 && index < sharers_.size()) {
        // The short text goes into a copy, so item_ keeps its own text.
        share::ShareItem item = item_;
        if (FlightShareSheet::takesShortText(sharers_[index])) item.text = item.tweetInfo;
        share::SharingServices::shareItem(sharers_[index], item);
        if (action_) action_();
        peers_.dropBrowser();
        return;
    }
    // With 3 sharers, row 4 is peer 1. The bound is the peer list the buttons were built from, and
    // a row outside it sends nothing but still runs action_.
    const int peer = index - int(sharers_.size());
    if (peer >= 0 && peer < shownPeers_.size()) peers_.selectServiceAtIndex(peer, flight_);
    if (action_) action_();
}

}  // namespace jl

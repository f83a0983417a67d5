#pragma once
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/system/sharekit.h"
#include "platform/ui/viewcontroller.h"

#include <QScrollArea>

namespace jl {

class FlightObject;

namespace sharing {
class PeerList;
}
namespace ui {
class Button;
}

// The tablet's share choices in a popover: a scrolling column of full-width
// buttons, the usable sharers of a text item, then one per nearby peer. A choice
// is acted on by its place in the column, never by its title. A peer is sent the
// flight the popover was made for.
class PopoverShareViewController : public ui::ViewController {
    Q_OBJECT
public:
    static constexpr int kButtonWidth = 320, kButtonHeight = 45, kMaxVisible = 5;

    PopoverShareViewController(sharing::PeerList& peers, std::shared_ptr<FlightObject> flight,
                               QObject* parent = nullptr);

    void setItem(const share::ShareItem& item) { item_ = item; }
    const share::ShareItem& item() const { return item_; }
    // The detail screen's operation that closes the popover.
    void setAction(std::function<void()> action) { action_ = std::move(action); }

    void viewDidLoad() override;
    // Builds the column again with the current peers, while the popover shows.
    void refreshData();
    // A button of the column pressed, by its place.
    void shareActionEvent(int index);

    const QStringList& sharers() const { return sharers_; }
    bool isPopOverPresented() const { return isPopOverPresented_; }
    QScrollArea* sView() const { return sView_; }
    QList<ui::Button*> buttons() const { return buttons_; }

private:
    void build(const QStringList& peers);

    sharing::PeerList& peers_;
    std::shared_ptr<FlightObject> flight_;
    share::ShareItem item_;
    QStringList sharers_;
    QStringList shownPeers_;
    std::function<void()> action_;
    bool isPopOverPresented_ = false;
    QPointer<QScrollArea> sView_;
    QList<ui::Button*> buttons_;
};

}  // namespace jl

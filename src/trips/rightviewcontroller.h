#pragma once
#include <QPointer>

#include "platform/ui/popover.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/view.h"
#include "platform/ui/viewcontroller.h"

namespace jl {
class PaneToolbar;
class Services;
class TripsService;

// The tablet's trips pane, the root of the right pane. For now it names itself
// and lists the trips of the application; the full pane comes with the trips
// side. In portrait its toolbar offers the search pane (the shell's left
// navigation controller) in a popover.
class RightViewController : public ui::ViewController, public ui::PopoverControllerDelegate {
    Q_OBJECT
public:
    static constexpr QSize kLeftPopoverSize{320, 640};

    explicit RightViewController(Services& services, QObject* parent = nullptr);
    ~RightViewController() override;

    ui::Toolbar* toolbar() const;
    ui::BarButtonItem* leftPaneItem() const;
    ui::PopoverController* leftPopover() const { return leftPopover_; }
    bool isVertical() const { return isVertical_; }

    // The search pane in a popover from the toolbar button (portrait), or from
    // that button of the screen on top of the pane.
    void showLeftPopView(ui::BarButtonItem* from = nullptr);
    Q_INVOKABLE void dismissAllPopOvers();
    // The trips list changed.
    void reloadTripsData();

    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;

    void popoverControllerDidDismissPopover(ui::PopoverController*) override;

private:
    TripsService& trips_;
    QPointer<PaneToolbar> toolbar_;
    QPointer<ui::Label> text_;
    QPointer<ui::PopoverController> leftPopover_;
    bool isVertical_ = false;
};

}  // namespace jl

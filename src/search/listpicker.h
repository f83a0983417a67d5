#pragma once
#include <QPointer>
#include <QSize>

#include "platform/ui/orientation.h"
#include "platform/ui/tableview.h"
#include "platform/ui/viewcontroller.h"

namespace jl::search {

// What the short list pickers (time window, query date) share: a table that
// fills the screen (below the tablet's own toolbar), and on the tablet the
// orientation rules and the popover size.
class ListPicker : public ui::ViewController,
                   public ui::TableViewDataSource,
                   public ui::TableViewDelegate {
    Q_OBJECT
public:
    ~ListPicker() override;

    ui::TableView* myTableView() const { return myTableView_; }
    bool isTablet() const { return tablet_; }

    // Tablet.
    void backAction();
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;
    void updateOrientation(ui::InterfaceOrientation o);
    bool isVertical() const { return isVertical_; }
    QSize contentSizeForViewInPopover() const { return popoverSize_; }

protected:
    ListPicker(bool tablet, QObject* parent);
    // Makes the table, 440 points high, under the tablet's toolbar.
    ui::TableView* makeTable();
    // Closes the picker after a pick (animated on the phone).
    void close();

    const bool tablet_;

private:
    bool isVertical_ = false;
    QSize popoverSize_;
    QPointer<ui::TableView> myTableView_;
};

}  // namespace jl::search

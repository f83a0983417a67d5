#pragma once
#include <QPointer>

#include "platform/ui/orientation.h"
#include "platform/ui/toolbar.h"
#include "search/qzlistflights.h"

namespace jl {

// The tablet's result list in the left pane, beside a map of the same flights on
// the right pane: the phone list's strip, rows and filter under its own toolbar
// (Back, the title, Filter), laid out for portrait and landscape. A row shows its
// flight's details on the right pane through the shell.
class QZListFlightsIPad : public QZListFlights {
    Q_OBJECT
public:
    static constexpr int kPageEdgeTag = 100;
    static constexpr int kTabletMarkerTag = 1222;
    // The filter panel counts as open at this y.
    static constexpr int kPanelOpenY = 99;

    explicit QZListFlightsIPad(Services& services, QObject* parent = nullptr)
        : QZListFlights(services, parent) {}

    ui::Toolbar* toolbar() const { return toolbar_; }
    ui::BarButtonItem* filterItem() const { return filterItem_; }
    bool isVertical() const { return isVertical_; }
    bool isFilterOpen() const;
    QSize contentSizeForViewInPopover() const { return QSize(320, isVertical_ ? 599 : 652); }

    void viewDidLoad() override;
    void toolBar();
    void backAction();
    void filterAction() override;
    // The end of the panel's animation: a closed panel hides; a by-airport map on
    // the right pane takes the filtered flights.
    void showFilternow();

    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;
    void updateOrientation(ui::InterfaceOrientation o);

    void didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
    double widthForComponent(ui::PickerView*, int) override { return 270; }

protected:
    const ListGeometry& geometry() const override;
    void setUpNavigationBar() override {}

private:
    // Where the page edge lies: the table never reaches past it.
    int pageEdgeY() const { return isVertical_ ? 633 : 696; }
    void setTableFrame(int y, int height);

    QPointer<ui::Toolbar> toolbar_;
    QPointer<ui::BarButtonItem> filterItem_;
    bool isVertical_ = false;
};

}  // namespace jl

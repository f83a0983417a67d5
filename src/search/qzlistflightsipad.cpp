/*
 * Runs a flight result list in a pane 320 wide, with its own toolbar and a filter panel that
 * slides in above the table, and passes a chosen flight to the shell to be shown beside it. The
 * panel's position is the open or closed state: filterAction animates it, and showFilternow
 * finishes the work when the movement ends. Rotation sets isVertical_, from which the table
 * heights and the page edge are worked out.
 */
#include "qzlistflightsipad.h"

#include "core/appstate.h"
#include "core/flightobject.h"
#include "platform/foundation/strings.h"
#include "platform/ui/alertview.h"
#include "platform/ui/imageview.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/transitions.h"
#include "platform/ui/view.h"
#include "screenkit/screenmakers.h"
#include "screenkit/tabletpanes.h"
#include "services/status/statusservice.h"

namespace jl {

void QZListFlightsIPad::viewDidLoad() {
    QZListFlights::viewDidLoad();
    setTitle(tr_(QStringLiteral("Flights")));
    auto* edge = new ui::ImageView(QRect(0, view()->height() - 11, 320, 11),
                                   QStringLiteral("pages.png"), view());
    // The tag is how filterAction and updateOrientation find this strip again, as no member keeps
    // it.
    ui::setTag(edge, kPageEdgeTag);
    edge->lower();
    toolBar();
}

void QZListFlightsIPad::toolBar() {
    toolbar_ = new ui::Toolbar(QRect(0, 0, 320, 44), view());
    toolbar_->setTintColor(ui::rgb(39, 92, 176));
    auto* title = new ui::Label(QRect(0, 0, 150, 44));
    title->setTextColor(Qt::white);
    title->setFontSize(20, true);
    title->setTextAlignment(ui::TextAlignment::Center);
    title->setText(tr_(QStringLiteral("Flights")));
    filterItem_ =
        new ui::BarButtonItem(tr_(QStringLiteral("Filter")), ui::BarButtonItem::Style::Bordered,
                              [this] { filterAction(); });
    auto* back = new ui::BarButtonItem(
        tr_(QStringLiteral("Back")), ui::BarButtonItem::Style::Bordered, [this] { backAction(); });
    back->setCancelsOnEscape(true);
    toolbar_->setItems({back, ui::BarButtonItem::flexibleSpace(), new ui::BarButtonItem(title),
                        ui::BarButtonItem::flexibleSpace(), filterItem_});
}

void QZListFlightsIPad::backAction() {
    if (navigationController()) navigationController()->popViewControllerAnimated(false);
}

// Only an exact match counts, so a panel still on its way is reported as closed.
bool QZListFlightsIPad::isFilterOpen() const {
    return filterView_ && filterView_->y() == kPanelOpenY;
}

// The height is cut to fit above the page edge and never goes negative. In portrait, y 99 with
// height 578 gives min(578, 633 - 99) = 534, the same figure updateOrientation passes.
void QZListFlightsIPad::setTableFrame(int y, int height) {
    if (!myTableView_) return;
    // The table ends where the page edge begins, whatever height it is given.
    myTableView_->setGeometry(0, y, 320, std::max(0, std::min(height, pageEdgeY() - y)));
}

void QZListFlightsIPad::filterAction() {
    createFilterView();
    filterView_->stackUnder(myTableView_);
    filterView_->lower();
    // Lowered after the panel, so the edge ends up beneath it.
    if (QWidget* edge = ui::viewWithTag(view(), kPageEdgeTag)) edge->lower();
    filterView_->show();
    // Read before the panel moves, since the move changes the answer; the title and the animation
    // both follow this value.
    const bool closing = isFilterOpen();
    if (filterItem_)
        filterItem_->setTitle(closing ? tr_(QStringLiteral("Filter")) : QStringLiteral("Done"));
    QPointer<QZListFlightsIPad> self(this);
    ui::animateWithDuration(
        view(), 0.3,
        [self, closing] {
            if (!self) return;
            if (closing) {
                self->filterView_->move(0, -156);
                self->setTableFrame(kPanelOpenY, self->isVertical_ ? 578 : 641);
            } else {
                self->filterView_->move(0, kPanelOpenY);
                self->setTableFrame(353, self->isVertical_ ? 324 : 387);
            }
        },
        [self] {
            if (self) self->showFilternow();
        });
}

// The button's title tells whether the panel was just closed. The map is refiltered only for an
// airport search with a new picker choice, and that choice stays pending until a map accepts it.
void QZListFlightsIPad::showFilternow() {
    if (filterView_ && !isFilterOpen()) filterView_->hide();
    const bool justClosed = filterItem_ && filterItem_->title() == tr_(QStringLiteral("Filter"));
    if (!justClosed || appDelegate().StatusQuery != 2 || !isPickerSelected_) return;
    TabletPanes* shell = TabletPanes::current();
    ui::ViewController* top =
        shell && shell->rightNavbar() ? shell->rightNavbar()->topViewController() : nullptr;
    if (screens::refilterAirportMap(top, flightObjects_)) isPickerSelected_ = false;
}

bool QZListFlightsIPad::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    isVertical_ = ui::isPortrait(o);
    updateOrientation(o);
    return true;
}

// Uses isVertical_, not its argument, so shouldAutorotateToInterfaceOrientation sets that first.
void QZListFlightsIPad::updateOrientation(ui::InterfaceOrientation) {
    view();
    // The pane's navigation controller sizes the list's view; the parts lie in it.
    if (isFilterOpen())
        setTableFrame(353, isVertical_ ? 280 : 343);
    else
        setTableFrame(kPanelOpenY, isVertical_ ? 534 : 597);
    if (QWidget* edge = ui::viewWithTag(view(), kPageEdgeTag))
        edge->setGeometry(0, pageEdgeY(), 320, 11);
}

void QZListFlightsIPad::didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath& path) {
    if (path.row < 0 || path.row >= flightObjects_.size()) return;
    const auto flight = flightObjects_.at(path.row);
    auto& state = appDelegate();
    // The selection is stored before the status check, so it changes even when an alert is shown
    // and no details are loaded. Clearing the trip flight keeps an earlier trip choice from
    // lingering beside it.
    state.selectedFlightObject = flight;
    state.selectedTripFlight.reset();
    if (const QString alert = alertKey(statusOutcome(*flight)); !alert.isEmpty()) {
        ui::AlertView::alertMe(tr_(alert));
    } else {
        state.isFromTrips = isFromTrips_;
        if (TabletPanes* shell = TabletPanes::current()) shell->loadFlightDetails();
    }
}

}  // namespace jl

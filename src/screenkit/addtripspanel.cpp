/*
 * Runs a panel that files one flight into a trip, either picked from a table of existing trips or
 * newly made from a typed name. A segmented control switches between the two panes, and tripType_
 * records the choice (1 for new, 0 for existing) that saveToTrip() later acts on. The toolbar
 * button and the keyboard's Return key both end in saveToTrip(), which reports back through the
 * onSaved and onRefused callbacks. The widgets come into being at the first getTripView(), and
 * qzObj_ must hold a flight before a save can do anything.
 */
#include "addtripspanel.h"

#include <algorithm>

#include "core/appstate.h"
#include "platform/foundation/strings.h"
#include "platform/ui/alertview.h"
#include "platform/ui/imageview.h"
#include "platform/ui/segmentedcontrol.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/view.h"
#include "services/trips/tripsservice.h"

namespace jl {

namespace {
const QColor kCaptionGrey = QColor::fromRgbF(0.192, 0.173, 0.173);
}

void showTripAlert(const QString& messageKey) {
    auto* alert = new ui::AlertView(QString(), tr_(messageKey), tr_(QStringLiteral("OK")));
    alert->show();
}

AddTripsPanel::AddTripsPanel(TripsService& trips, const Layout& layout, QObject* parent)
    : QObject(parent), trips_(trips), layout_(layout) {}

// The table and the name field are children of the panel's view, not of this object, so they can
// outlive it. Clearing their pointers here keeps them from calling into a destroyed panel.
AddTripsPanel::~AddTripsPanel() {
    if (table_) {
        table_->setDataSource(nullptr);
        table_->setDelegate(nullptr);
    }
    if (tripName_) tripName_->setDelegate(nullptr);
}

// The trip names are read again on each call, while the widgets are built only once. With no trips
// the panel opens on New, since the table would have nothing to pick.
QWidget* AddTripsPanel::getTripView(QWidget* parent) {
    triplist_ = trips_.tripNames();
    if (!tripView_) {
        build(parent);
        tripType_ = triplist_.isEmpty() ? 1 : 0;
        segment_->setSelectedSegmentIndex(tripType_);
        applyMode();
    } else {
        // A null parent leaves the view where it is. QWidget::setParent() hides the widget it
        // moves, so the view has to be shown again afterwards.
        if (parent && tripView_->parentWidget() != parent) tripView_->setParent(parent);
        segment_->setSelectedSegmentIndex(triplist_.isEmpty() ? 1 : 0);
        showRecentNew();
    }
    return tripView_;
}

void AddTripsPanel::build(QWidget* parent) {
    tripView_ = new ui::View(QRect(QPoint(0, 0), layout_.size), parent);
    ui::setBackgroundColor(tripView_, ui::groupTableViewBackgroundColor());

    segment_ =
        new ui::SegmentedControl({tr_(QStringLiteral("Existing")), tr_(QStringLiteral("New"))});
    segment_->setSegmentedControlStyle(ui::SegmentedControl::Style::Bar);
    segment_->setTintColor(ui::barTint());
    segment_->setFixedSize(140, 30);
    ui::setTag(segment_, 1);
    segment_->addTarget([this] {
        showRecentNew();
        if (onModeChosen) onModeChosen();
    });
    const int top = layout_.toolbar ? 44 : 0;
    if (layout_.toolbar) {
        toolbar_ = new ui::Toolbar(QRect(0, 0, layout_.size.width(), 44), tripView_);
        toolbar_->setTintColor(ui::barTint());
        toolbar_->setItems(
            {new ui::BarButtonItem(tr_(QStringLiteral("Close")), ui::BarButtonItem::Style::Bordered,
                                   [this] { cancelAddToTrip(); }),
             ui::BarButtonItem::flexibleSpace(), new ui::BarButtonItem(segment_),
             ui::BarButtonItem::flexibleSpace(),
             new ui::BarButtonItem(tr_(layout_.saveTitleKey), ui::BarButtonItem::Style::Bordered,
                                   [this] { saveToTrip(); })});
    }

    // This pane and the table share one rectangle below the toolbar; applyMode() decides which of
    // them is seen.
    newPane_ = new ui::View(QRect(0, top, layout_.size.width(), layout_.tableHeight), tripView_);
    ui::setBackgroundColor(newPane_, ui::groupTableViewBackgroundColor());
    auto* caption = new ui::Label(QRect(20, 10, 200, 40), newPane_);
    caption->setFontSize(layout_.captionSize, true);
    caption->setTextColor(kCaptionGrey);
    caption->setShadow(Qt::white, QPoint(0, 1));
    caption->setText(tr_(QStringLiteral("TripName")));
    tripName_ = new ui::TextField(newPane_);
    tripName_->setGeometry(20, 50, 280, 36);
    tripName_->setBorderStyle(ui::BorderStyle::RoundedRect);
    tripName_->setFontSize(18);
    tripName_->setTextColor(Qt::black);
    tripName_->setAutocorrectionEnabled(false);
    tripName_->setReturnKeyType(ui::ReturnKeyType::Done);
    tripName_->setClearButtonMode(ui::ClearButtonMode::WhileEditing);
    tripName_->setAdjustsFontSizeToFitWidth(true);
    tripName_->setDelegate(this);

    table_ = new ui::TableView(QRect(0, top, layout_.size.width(), layout_.tableHeight),
                               ui::TableView::Style::Grouped, tripView_);
    table_->setDataSource(this);
    table_->setDelegate(this);
    table_->setRowHeight(44);
}

// The height is that of the whole panel, toolbar included: 460 with a toolbar leaves 416 for the
// panes, and 30 leaves 0 rather than -14. Before the view is built the call does nothing.
void AddTripsPanel::setPanelHeight(int height) {
    if (!tripView_) return;
    const int below = std::max(0, height - (layout_.toolbar ? 44 : 0));
    tripView_->resize(tripView_->width(), height);
    if (table_) table_->resize(table_->width(), below);
    if (newPane_) newPane_->resize(newPane_->width(), below);
}

// Needs the built widgets, as the panes and the field are used unchecked. The name pane is never
// hidden: in existing mode the raised table covers it, and editing ends first so that the covered
// field does not keep the keyboard.
void AddTripsPanel::applyMode() {
    if (tripType_ == 1) {
        table_->lower();
        newPane_->raise();
        table_->hide();
        tripName_->becomeFirstResponder();
    } else {
        tripName_->resignFirstResponder();
        table_->show();
        table_->raise();
    }
    // Last, because raising a pane puts it above its siblings, the toolbar among them.
    if (toolbar_) toolbar_->raise();
}

// The segmented control decides the mode here, so its index must be set before this call. An index
// other than 1 counts as existing.
void AddTripsPanel::showRecentNew() {
    if (!segment_) return;
    tripType_ = segment_->selectedSegmentIndex() == 1 ? 1 : 0;
    applyMode();
}

// The picked trip and its checked row are cleared together, and before the reload, because the
// cells read previouspath_ to draw their checkmark.
void AddTripsPanel::resetSelection() {
    selectedTrip_.reset();
    previouspath_.reset();
    updateMyTripsTableFooter();
    if (table_) table_->reloadData();
}

void AddTripsPanel::updateMyTripsTableFooter() {
    if (table_) setNoTripsFooter(table_, triplist_.isEmpty());
}

void setNoTripsFooter(ui::TableView* table, bool noTrips) {
    if (!noTrips) {
        table->setTableFooterView(nullptr);
        return;
    }
    auto* footer = new ui::View;
    footer->resize(320, 30);
    auto* l = new ui::Label(QRect(0, 0, 320, 30), footer);
    l->setFontSize(15, true);
    l->setTextColor(kCaptionGrey);
    l->setShadow(Qt::white, QPoint(0, 1));
    l->setTextAlignment(ui::TextAlignment::Center);
    l->setText(tr_(QStringLiteral("No Existing Trips")));
    table->setTableFooterView(footer);
}

// Cells are reused, so the image, text and accessory are set each time, None included; otherwise a
// recycled cell could show another row's checkmark. A row past the end of the list yields a null
// trip and an empty label.
ui::TableViewCell* AddTripsPanel::cellForRowAtIndexPath(ui::TableView* table,
                                                        const ui::IndexPath& p) {
    ui::TableViewCell* cell = table->dequeueReusableCellWithIdentifier(QStringLiteral("TripId"));
    if (!cell)
        cell = new ui::TableViewCell(ui::TableViewCell::Style::Default, QStringLiteral("TripId"));
    cell->imageView()->setImageNamed(QStringLiteral("trip.png"));
    const auto& trip = triplist_.value(p.row);
    cell->textLabel()->setText(trip ? trip->tripName : QString());
    cell->setAccessoryType(previouspath_ && *previouspath_ == p.row
                               ? ui::TableViewCell::AccessoryType::Checkmark
                               : ui::TableViewCell::AccessoryType::None);
    return cell;
}

QWidget* AddTripsPanel::viewForHeaderInSection(ui::TableView*, int) { return new QWidget; }

// Moves the checkmark and remembers the trip; nothing is filed until saveToTrip(). Going from row
// 2 to row 5 unchecks 2, then checks 5, and tapping 5 again clears and restores its mark. A row
// without a cell at that moment gets the right mark from previouspath_ when its cell is made.
void AddTripsPanel::didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& p) {
    if (previouspath_) {
        if (auto* old = table->cellForRowAtIndexPath(ui::IndexPath::forRow(*previouspath_, 0)))
            old->setAccessoryType(ui::TableViewCell::AccessoryType::None);
    }
    previouspath_ = p.row;
    if (auto* cell = table->cellForRowAtIndexPath(p))
        cell->setAccessoryType(ui::TableViewCell::AccessoryType::Checkmark);
    table->deselectRowAtIndexPath(p, true);
    selectedTrip_ = triplist_.value(p.row);
    if (onPicked) onPicked(selectedTrip_);
}

bool AddTripsPanel::textFieldShouldReturn(ui::TextField*) {
    saveToTrip();
    return true;
}

// Without a flight this returns NoTrip silently, with neither alert nor callback. Other failures
// go through refuse, which shows the alert, then calls onRefused.
trips::FileResult AddTripsPanel::saveToTrip() {
    auto refuse = [this](trips::FileResult r) {
        showTripAlert(trips::refusalKey(r));
        if (onRefused) onRefused(r);
        return r;
    };
    if (!qzObj_) return trips::FileResult::NoTrip;
    trips::FileResult result;
    if (tripType_ == 1) {
        const QString name = tripName_ ? tripName_->text() : QString();
        if (name.isEmpty()) return refuse(trips::FileResult::NoName);
        if (tripName_) tripName_->resignFirstResponder();
        auto flight = tripFlight();
        trips::TripPtr made;
        result = trips_.fileIntoNewTrip(name, flight, &made, layout_.syncs);
        // The new trip becomes the selection only once it is saved, so a refused attempt leaves
        // the earlier pick in place.
        if (result == trips::FileResult::Saved) selectedTrip_ = made;
    } else {
        if (!selectedTrip_) return refuse(trips::FileResult::NoTrip);
        auto flight = tripFlight();
        result = trips_.fileIntoExistingTrip(selectedTrip_, flight, layout_.syncs);
    }
    if (result != trips::FileResult::Saved) return refuse(result);
    // A local copy keeps the trip alive even if onSaved leads to resetSelection(), which clears
    // selectedTrip_.
    const trips::TripPtr trip = selectedTrip_;
    if (onSaved) onSaved(trip);
    trips_.reload();
    return result;
}

// A layout without datelineFlag has isTimeStamp forced to false; a null flight is passed on as it
// is.
trips::TripFlightPtr AddTripsPanel::tripFlight() const {
    trips::TripFlightPtr flight = layout_.airportZones
                                      ? trips_.tripFlightFromFlight(qzObj_, keepsAnswer_)
                                      : trips::tripFlightFromFlight(qzObj_, nullptr, keepsAnswer_);
    if (flight && !layout_.datelineFlag) flight->isTimeStamp = false;
    return flight;
}

// Editing ends before onCancel runs. The picked trip stays selected until resetSelection().
void AddTripsPanel::cancelAddToTrip() {
    if (tripName_) tripName_->resignFirstResponder();
    if (onCancel) onCancel();
}

}  // namespace jl

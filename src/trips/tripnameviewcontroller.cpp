/*
 * Lets the user pick an existing trip or type the name of a new one, and hands the choice to the
 * target's action at most once. viewDidLoad reads the trips and builds the controls; after that
 * the segmented control switches between list and field, and the table's counts follow
 * isNewMode(). A tapped row, Done and the keyboard's return key all end in answer(), which reports
 * and pops the screen, while Back pops without reporting.
 */
#include "tripnameviewcontroller.h"

#include "core/appstate.h"
#include "platform/foundation/device.h"
#include "platform/foundation/runloop.h"
#include "platform/foundation/strings.h"
#include "platform/ui/imageview.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/segmentedcontrol.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/view.h"
#include "screenkit/addtripspanel.h"
#include "services/services.h"
#include "services/trips/tripsservice.h"

namespace jl {

namespace {
const QColor kCaptionGrey = QColor::fromRgbF(0.192, 0.173, 0.173);
}

TripNameViewController::TripNameViewController(Services& services, bool tablet, QObject* parent)
    : ui::ViewController(parent), services_(services), tablet_(tablet) {}

TripNameViewController::~TripNameViewController() {
    // The delayed ShowKeyBoard() call captures this, so it must not outlive the screen.
    cancelPerforms(this);
    // The title control belongs to this screen, wherever the bar put it.
    delete segCont_.data();
    // The table and the field call back into this object, so both are detached in case they are
    // destroyed after it.
    if (table_) {
        table_->setDataSource(nullptr);
        table_->setDelegate(nullptr);
    }
    if (tField_) tField_->setDelegate(nullptr);
}

// Segment 1 is "New"; while there is no control the answer is false, so the table counts as
// showing existing trips.
bool TripNameViewController::isNewMode() const {
    return segCont_ && segCont_->selectedSegmentIndex() == 1;
}

bool TripNameViewController::offersDone() const { return doneOffered_; }

void TripNameViewController::viewDidLoad() {
    // Row counts, cells and taps all index this one list, so they agree with each other even if
    // the service's trips change meanwhile.
    tripList_ = services_.trips().tripNames();
    const bool empty = tripList_.isEmpty();

    segCont_ =
        new ui::SegmentedControl({tr_(QStringLiteral("Existing")), tr_(QStringLiteral("New"))});
    segCont_->setSegmentedControlStyle(ui::SegmentedControl::Style::Bar);
    segCont_->setTintColor(ui::barTint());
    segCont_->setFixedSize(160, 30);
    // With no trips the screen starts on "New". The index is set before the target is attached, so
    // this choice cannot reach segmentAction(), which uses the table and field not made yet.
    segCont_->setSelectedSegmentIndex(empty ? 1 : 0);
    segCont_->addTarget([this] { segmentAction(); });

    // Leaves room for the tablet's own toolbar: the caption then starts at 54 and the field at 94,
    // instead of 10 and 50.
    const int top = tablet_ ? 44 : 0;
    ui::setBackgroundColor(view(),
                           tablet_ ? ui::rgb(216, 218, 224) : ui::groupTableViewBackgroundColor());
    table_ = new ui::TableView(QRect(0, top, 320, 416), ui::TableView::Style::Grouped, view());
    table_->setDataSource(this);
    table_->setDelegate(this);
    table_->setRowHeight(44);

    // The caption and the field lie over the list; "New" shows them.
    tripname_ = new ui::Label(QRect(20, 10 + top, 200, 40), view());
    tripname_->setFontSize(15, true);
    tripname_->setTextColor(kCaptionGrey);
    tripname_->setShadow(Qt::white, QPoint(0, 1));
    tripname_->setText(tr_(QStringLiteral("TripName")));
    tField_ = new ui::TextField(view());
    tField_->setGeometry(20, 50 + top, 280, 38);
    tField_->setBorderStyle(ui::BorderStyle::RoundedRect);
    tField_->setFontSize(19);
    tField_->setTextColor(Qt::black);
    tField_->setAutocorrectionEnabled(false);
    tField_->setReturnKeyType(ui::ReturnKeyType::Done);
    tField_->setClearButtonMode(ui::ClearButtonMode::WhileEditing);
    tField_->setAdjustsFontSizeToFitWidth(true);
    tField_->setDelegate(this);
    tField_->setText(tripNameSelected_);

    if (tablet_) {
        toolbar_ = new ui::Toolbar(QRect(0, 0, 320, 44), view());
        toolbar_->setTintColor(ui::barTint());
        ui::setTag(toolbar_, 100);
        done_ = new ui::BarButtonItem(QStringLiteral("Done"), ui::BarButtonItem::Style::Bordered,
                                      [this] { doneAction(); });
        toolbar_->setItems(
            {new ui::BarButtonItem(QStringLiteral("Back"), ui::BarButtonItem::Style::Bordered,
                                   [this] { backAction(); }),
             ui::BarButtonItem::flexibleSpace(), new ui::BarButtonItem(segCont_),
             ui::BarButtonItem::flexibleSpace(), done_});
    } else {
        navigationItem().titleView = segCont_;
    }

    // Off the tablet the table stays visible in "New" and is emptied by its zero section count,
    // which is why the caption and the field are raised above it below.
    tripname_->setVisible(empty);
    tField_->setVisible(empty);
    if (tablet_) table_->setVisible(!empty);
    setDoneOffered(empty);
    if (empty) performAfterDelay(this, 0.5, [this] { ShowKeyBoard(); });
    tripname_->raise();
    tField_->raise();
    table_->reloadData();
    navigationItemChanged();
}

void TripNameViewController::viewDidAppear(bool) {
    if (DeviceProfile::current().isTablet()) setPreferredSize(QSize(320, 460));
}

// The tablet's button is always in the toolbar and is only enabled or disabled. Otherwise the item
// itself is added and removed, and the check for an existing one keeps repeated calls from making
// a second.
void TripNameViewController::setDoneOffered(bool on) {
    doneOffered_ = on;
    if (tablet_) {
        if (done_) done_->setEnabled(on);
        return;
    }
    if (on) {
        if (!navigationItem().rightItem)
            navigationItem().rightItem = new ui::BarButtonItem(
                tr_(QStringLiteral("Done")), ui::BarButtonItem::Style::Bordered,
                [this] { doneAction(); }, this);
    } else if (navigationItem().rightItem) {
        // Deletion waits for the event loop, so the old item still exists while
        // navigationItemChanged() runs.
        navigationItem().rightItem->deleteLater();
        navigationItem().rightItem = nullptr;
    }
    navigationItemChanged();
}

// Runs half a second after loading; by then the user may have switched to "Existing", and a hidden
// field must not take the keyboard.
void TripNameViewController::ShowKeyBoard() {
    if (tField_ && tField_->isVisible()) tField_->becomeFirstResponder();
}

void TripNameViewController::segmentAction() {
    if (isNewMode()) {
        setDoneOffered(true);
        tripname_->show();
        tField_->show();
        if (tablet_) table_->hide();
        tField_->becomeFirstResponder();
        table_->setTableFooterView(nullptr);
    } else {
        setDoneOffered(false);
        tField_->resignFirstResponder();
        tripname_->hide();
        tField_->hide();
        if (tablet_) table_->show();
        updateMyTripsTableFooter();
    }
    // Needed in both branches, since the section and row counts depend on the segment just chosen.
    table_->reloadData();
}

void TripNameViewController::updateMyTripsTableFooter() {
    if (table_) setNoTripsFooter(table_, services_.trips().isEmpty());
}

int TripNameViewController::numberOfSectionsInTableView(ui::TableView*) {
    return isNewMode() ? 0 : 1;
}

int TripNameViewController::numberOfRowsInSection(ui::TableView*, int) {
    return isNewMode() ? 0 : int(tripList_.size());
}

ui::TableViewCell* TripNameViewController::cellForRowAtIndexPath(ui::TableView* table,
                                                                 const ui::IndexPath& p) {
    ui::TableViewCell* cell = table->dequeueReusableCellWithIdentifier(QStringLiteral("Cell"));
    if (!cell)
        cell = new ui::TableViewCell(ui::TableViewCell::Style::Default, QStringLiteral("Cell"));
    // A row outside the list gives a null trip, which is drawn with an empty title and no
    // checkmark.
    const auto trip = tripList_.value(p.row);
    cell->imageView()->setImageNamed(QStringLiteral("trip.png"));
    cell->textLabel()->setText(trip ? trip->tripName : QString());
    // Set for both outcomes, because a reused cell would otherwise keep an earlier row's
    // checkmark. The match is by name, so trips sharing the selected name are all ticked.
    cell->setAccessoryType(trip && !tripNameSelected_.isEmpty() &&
                                   trip->tripName == tripNameSelected_
                               ? ui::TableViewCell::AccessoryType::Checkmark
                               : ui::TableViewCell::AccessoryType::None);
    return cell;
}

void TripNameViewController::didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath& p) {
    if (isNewMode()) return;
    // An existing choice is sent as an empty name with a trip; doneAction() sends the typed text,
    // even when empty, with a null trip.
    if (auto trip = tripList_.value(p.row)) answer(QString(), trip);
}

bool TripNameViewController::textFieldShouldReturn(ui::TextField*) {
    doneAction();
    return true;
}

void TripNameViewController::doneAction() {
    answer(tField_ ? tField_->text() : QString(), nullptr);
}

// The flag is set before anything else is called, so a second tap or return key during the
// animated pop neither reports again nor pops another screen. Without a target or action nothing
// is reported, but the screen still closes.
void TripNameViewController::answer(const QString& name, const std::shared_ptr<TripObject>& trip) {
    if (answered_) return;
    answered_ = true;
    if (tField_) tField_->resignFirstResponder();
    if (target_ && nameAction_) nameAction_(name, trip);
    if (navigationController()) navigationController()->popViewControllerAnimated(true);
}

void TripNameViewController::backAction() {
    if (navigationController()) navigationController()->popViewControllerAnimated(true);
}

}  // namespace jl

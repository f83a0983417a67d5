/*
 * Runs the phone's flight detail screen: a table of cards under a fixed strip, a toolbar, and map
 * panes flipped over them from the title control. Its parts share the shown flight qzObj_ and the
 * trip flight selectedTripFlight_. Each table reload rebuilds cellIndex_, which the height, cell
 * and selection methods read, so a change to flight, trip or notes has to be followed by a reload.
 * Refreshing goes through refresh_, whose callbacks read and replace the shared flights and end in
 * updateAfterAnswer. Filing into a trip goes through the sliding panel, which links the flight to
 * its trip before registering it for alerts.
 */
#include "details/qzdetailstatusviewcontroller.h"

#include "details/sharing/flightsharesheet.h"
#include "screenkit/screenstate.h"
#include "services/sharing/flightshare.h"
#include "services/sharing/peerlist.h"

#include <QEvent>
#include <algorithm>

#include "core/flightcard.h"
#include "core/flightobject.h"
#include "core/notificationnames.h"
#include "core/tripitrecords.h"
#include "core/tripmodel.h"
#include "details/flightcardviews.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/device.h"
#include "platform/foundation/notifications.h"
#include "platform/foundation/strings.h"
#include "platform/foundation/userdefaults.h"
#include "platform/system/openurl.h"
#include "platform/ui/activityindicator.h"
#include "platform/ui/imageview.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/switch.h"
#include "platform/ui/transitions.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "screenkit/addtripspanel.h"
#include "screenkit/dialling.h"
#include "screenkit/noteseditors.h"
#include "screenkit/placeslistpane.h"
#include "screenkit/screenmakers.h"
#include "services/mapimage/mapimageclient.h"
#include "services/services.h"
#include "services/trips/tripsservice.h"

namespace jl {
namespace {

constexpr int kScreenHeight = 416;  // under the phone's navigation bar
constexpr int kStripImageHeight = details::kCardStripImageHeight;
constexpr int kToolbarHeight = 48;
const QColor kTableBackground(84, 99, 124);

using details::label;

}  // namespace

// The refresh logic reaches the screen through these callbacks alone. It asks for the shown flight
// and the trip flight each time instead of keeping copies, so it follows a flight replaced by an
// answer or linked to a trip in the meantime.
QZDetailStatusViewController::QZDetailStatusViewController(Services& services, QObject* parent)
    : ui::ViewController(parent),
      services_(services),
      trips_(services.trips()),
      refresh_(trips_, services.status(),
               {.shown = [this] { return qzObj_; },
                .deferred = [] { return screenState().isTripsLoading; },
                .tripFlight = [this] { return selectedTripFlight_; },
                .relinked = [this](std::shared_ptr<TripFlight> tf) { selectedTripFlight_ = tf; },
                .stopped = [this] { stopPolling(); },
                .failed = [this] { alertMe(QStringLiteral("NetworkUnavailable")); },
                .answered =
                    [this](std::shared_ptr<FlightObject> found) {
                        updateAfterAnswer(std::move(found));
                    }}) {
    connect(&services_.peers(), &sharing::PeerList::peersChanged, this,
            &QZDetailStatusViewController::refreshActionSheet);
}

QZDetailStatusViewController::~QZDetailStatusViewController() {
    // The delayed share sheet call and the notification observer capture a bare pointer to this
    // screen, so both have to be dropped before it goes.
    cancelPerforms(this);
    NotificationCenter::defaultCenter().removeObserver(this);
    // The fetch's answer sets mapFetch_ back to 0, so an answered fetch is not cancelled here.
    if (mapFetch_) services_.mapImages().cancel(mapFetch_);
    // The title control belongs to this screen, wherever the bar put it.
    delete segCntl_.data();
}

// ---------------------------------------------------------------- building

void QZDetailStatusViewController::viewDidLoad() {
    isExists_ = false;
    if (qzObj_ && qzObj_->trackingId().isEmpty()) qzObj_->createTrackingID();
    // Must come before buildDetailView, which decides by isExists_ whether to offer the
    // add-to-trip button.
    computeIsExists();
    buildDetailView();

    UserDefaults& defaults = UserDefaults::standard();
    // The style is read before the default is stored. With nothing stored it reads 0 and the
    // setting becomes 1, but the local value stays 0; both lead to the flipping map below, since
    // style 4 alone picks the still image.
    const qint64 mapStyle = defaults.integerForKey(QStringLiteral("SelectMapStyle"));
    if (mapStyle == 0) defaults.setInteger(QStringLiteral("SelectMapStyle"), 1);

    segCntl_ =
        new ui::SegmentedControl({tr_(QStringLiteral("Details")), tr_(QStringLiteral("Map"))});
    segCntl_->setSegmentedControlStyle(ui::SegmentedControl::Style::Bar);
    segCntl_->setFixedSize(140, 30);
    segCntl_->setSelectedSegmentIndex(0);
    segCntl_->setTintColor(ui::barTint());
    ui::SegmentedControl* control = segCntl_;
    if (mapStyle == 4)
        segCntl_->addTarget([this, control] { showHideMapAction(control); });
    else
        segCntl_->addTarget([this, control] { MapflipAction(control); });
    navigationItem().titleView = segCntl_;
    if (qzObj_) setTitle(qzObj_->AirlineCode + QLatin1Char(' ') + qzObj_->FlightNumber);
    navigationItemChanged();
    // From here on each resize of the view lays the screen out again. The direct call after it
    // covers the size the view has already.
    view()->installEventFilter(this);
    layoutDetailView();
}

bool QZDetailStatusViewController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view() && event->type() == QEvent::Resize) layoutDetailView();
    return ui::ViewController::eventFilter(watched, event);
}

void QZDetailStatusViewController::layoutDetailView() {
    // The lower bound keeps the table's height from going negative: at the smallest h the strip
    // and the toolbar use up everything and the table gets 0.
    const int h = std::max(view()->height(), kStripImageHeight + kToolbarHeight);
    if (detailView_) ui::setFrame(detailView_, QRect(0, 0, 320, h));
    if (table_)
        ui::setFrame(table_,
                     QRect(0, kStripImageHeight, 320, h - kStripImageHeight - kToolbarHeight));
    if (toolbarView_) ui::setFrame(toolbarView_, QRect(0, h - kToolbarHeight, 320, kToolbarHeight));
    // The strip and the table are siblings in detailView_; raising the strip keeps the table from
    // covering it.
    if (strip_) strip_->raise();
    if (mapView_) ui::setFrame(mapView_, QRect(0, 0, 320, h));
}

void QZDetailStatusViewController::buildDetailView() {
    AppDelegateState& state = appDelegate();
    ScreenState& screens = screenState();
    // Taken over from the application's state first, because loadTripItNote on the next line reads
    // the trip flight to find its note.
    selectedTripFlight_ = state.selectedTripFlight;
    loadTripItNote();
    depMessage_ = details::localisedMessages(details::departureMessageKeys());
    arrMessage_ = details::localisedMessages(details::arrivalMessageKeys());
    if (qzObj_) updateAirportData();

    detailView_ = new ui::View(QRect(0, 0, 320, kScreenHeight), view());
    ui::setBackgroundColor(detailView_, kTableBackground);

    table_ = new ui::TableView(
        QRect(0, kStripImageHeight, 320, kScreenHeight - kStripImageHeight - kToolbarHeight),
        ui::TableView::Style::Plain, detailView_);
    table_->setBackgroundColor(kTableBackground);
    table_->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
    auto* footer = new ui::View(QRect(0, 0, 320, 40));
    label(footer, QRect(0, 0, 320, 40), 11, false, Qt::white, tr_(QStringLiteral("DSQZ")),
          ui::TextAlignment::Center);
    table_->setTableFooterView(footer);
    table_->setDataSource(this);
    table_->setDelegate(this);

    buildStrip();
    buildToolbar();
    table_->reloadData();

    if (qzObj_) {
        // With no value from showSourceFor, the source set earlier stays in force.
        if (const auto show = details::showSourceFor(*qzObj_)) screens.showSource = *show;
    }
    // The button is offered just for a flight that was not opened from the trips and is not found
    // in them.
    if (!isFromTripIt_ && !isExists_) showAddTripButton();
}

void QZDetailStatusViewController::buildStrip() {
    strip_ = details::makeCardStrip(detailView_);
    updateStrip();
}

void QZDetailStatusViewController::updateStrip() {
    if (strip_ && qzObj_) details::fillCardStrip(strip_, *qzObj_);
}

ui::Button* QZDetailStatusViewController::imageButton(std::function<void()> action,
                                                      const QRect& frame, const QString& image,
                                                      QWidget* parent) {
    auto* b = new ui::Button(ui::Button::Type::Custom, parent);
    ui::setFrame(b, frame);
    b->setBackgroundImage(image);
    b->addTarget(std::move(action));
    return b;
}

void QZDetailStatusViewController::buildToolbar() {
    toolbarView_ =
        new ui::View(QRect(0, kScreenHeight - kToolbarHeight, 320, kToolbarHeight), detailView_);
    // The picture is created first, so the button, label and share button made after it are
    // stacked above it and receive the touches.
    new ui::ImageView(QRect(0, 0, 320, kToolbarHeight), QStringLiteral("toolbar.png"),
                      toolbarView_);
    refreshBut_ = imageButton([this] { refreshAction(); }, QRect(2, 4, 40, 40),
                              QStringLiteral("refreshgray.png"), toolbarView_);
    lastUpdatedTime_ = label(toolbarView_, QRect(50, 14, 220, 20), 12, false, Qt::darkGray,
                             QString(), ui::TextAlignment::Center);
    lastUpdatedTime_->setShadow(Qt::white, QPoint(1, 1));
    imageButton([this] { sendEMail(); }, QRect(278, 4, 40, 40), QStringLiteral("moresmall.png"),
                toolbarView_);
    setLastUpdated();
}

void QZDetailStatusViewController::setLastUpdated() {
    const QString text = refresh_.stampLastUpdated();
    if (lastUpdatedTime_) lastUpdatedTime_->setText(text);
}

void QZDetailStatusViewController::showAddTripButton() {
    // updateAfterAnswer comes here after a refresh for a flight in no trip. Without the flag each
    // such refresh would create another button; removeAddTripButton clears the flag so that a new
    // one can be made.
    if (addTripShown_) {
        navigationItemChanged();
        return;
    }
    addTripShown_ = true;
    navigationItem().rightItem = new ui::BarButtonItem(
        tr_(QStringLiteral("AddtoTrip")), ui::BarButtonItem::Style::Bordered,
        [this] { addTripAction(); }, this);
    navigationItemChanged();
}

// ---------------------------------------------------------------- state

bool QZDetailStatusViewController::isOlderFlight(FlightObject& flight) const {
    return details::isOlderFlight(flight, Clock::now());
}

void QZDetailStatusViewController::computeIsExists() {
    isExists_ = qzObj_ && details::isInTrips(*qzObj_, trips_.trips());
}

void QZDetailStatusViewController::updateAirportData() {
    if (qzObj_) details::updateAirportData(*qzObj_, appDelegate().staticdatabase());
}

ui::AlertView* QZDetailStatusViewController::alertMe(const QString& messageKey) {
    auto* alert = new ui::AlertView(QString(), tr_(messageKey), tr_(QStringLiteral("OK")));
    alert->show();
    return alert;
}

bool QZDetailStatusViewController::isTripItFlight() const {
    return selectedTripFlight_ && selectedTripFlight_->airObj;
}

// Chooses the text shown as the flight's note. This is more than a getter: when the choice says
// so, the text is also written into the flight record. The row height, the cell and the editor all
// ask here, so they work with the same text.
QString QZDetailStatusViewController::notesText() {
    const details::NoteChoice note = details::chooseNote(isFromTripIt_ ? custNotes_ : std::nullopt,
                                                         selectedTripFlight_.get(), qzObj_.get());
    if (note.copyToRecord && qzObj_) qzObj_->notes = note.text;
    return note.text;
}

void QZDetailStatusViewController::loadTripItNote() {
    // Cleared first, so the note of an earlier trip flight doesn't linger when the present one has
    // no airObj to load from.
    custNotes_.reset();
    const auto& tf = selectedTripFlight_;
    if (isFromTripIt_ && tf && tf->airObj) custNotes_ = details::loadTripItNote(trips_, *tf);
}

// The row needs a shown flight, notifications set to YES, a stored device token, a flight that
// doesn't count as older, and a status other than L or C. The conditions are tested at each
// reload, so a refresh that brings status L takes the row away.
bool QZDetailStatusViewController::showsAlertRow() {
    if (!qzObj_) return false;
    const UserDefaults& d = UserDefaults::standard();
    return d.stringForKey(QStringLiteral("DefaultNotification")) == QLatin1String("YES") &&
           !isOlderFlight(*qzObj_) &&
           !d.stringForKey(QStringLiteral("APNSDeviceToken")).isEmpty() &&
           qzObj_->StatusCode != QLatin1String("L") && qzObj_->StatusCode != QLatin1String("C");
}

// ---------------------------------------------------------------- table

int QZDetailStatusViewController::numberOfSectionsInTableView(ui::TableView*) {
    // Sections 0 and 1 are the two airport cards; the optional rows are numbered on from 2 without
    // gaps, and notes come last. A flight with a confirmation but no alert, booking or passengers
    // gives 2 for the confirmation and 3 for the notes, and the method returns 4.
    cellIndex_.clear();
    int section = 2;
    auto add = [&](RowKind kind) {
        cellIndex_.insert(QString::number(section++), QString::number(kind));
    };
    if (showsAlertRow()) add(kAlertRow);
    const details::BookingInfo b = booking();
    if (b.hasConfirmation()) add(kConfirmationRow);
    if (b.hasBooking()) add(kBookingRow);
    if (b.hasPassengers()) add(kPassengersRow);
    add(kNotesRow);
    return section;
}

// Turns a section number back into its kind of row through the index built at the last reload. A
// section the index doesn't hold counts as the notes row.
QZDetailStatusViewController::RowKind QZDetailStatusViewController::kindOfSection(
    int section) const {
    if (section == 0) return kDepartureRow;
    if (section == 1) return kArrivalRow;
    return RowKind(cellIndex_.value(QString::number(section), QString::number(kNotesRow)).toInt());
}

double QZDetailStatusViewController::heightForRowAtIndexPath(ui::TableView*,
                                                             const ui::IndexPath& p) {
    switch (kindOfSection(p.section)) {
        case kDepartureRow:
        case kArrivalRow:
        case kBookingRow:
            return 145;
        // confirmationCell draws its background at this same confirmationHeight, so row and
        // picture agree. The passengers row below works likewise with passengersHeight.
        case kConfirmationRow: {
            const details::BookingInfo b = booking();
            return b.hasConfirmation() ? b.confirmationHeight() : 145;
        }
        case kPassengersRow: {
            const details::BookingInfo b = booking();
            return b.hasPassengers() ? b.passengersHeight() : 145;
        }
        case kNotesRow: {
            // The text is measured at the width of the note's label, held between 44 and 500, and
            // 65 is added for the heading and margins. A text 30 high gives 44 + 65 = 109, and one
            // 600 high gives 500 + 65 = 565. An empty note gets a plain 44-point row.
            const QString text = notesText();
            if (text.isEmpty()) return 44;
            const int h = ui::sizeWithFont(text, ui::systemFont(13), 250).height();
            return std::min(std::max(h, 44), 500) + 65;
        }
        case kAlertRow:
            // Equals the height of the background picture in alertCell; change the two together.
            return 105;
    }
    return 44;
}

double QZDetailStatusViewController::heightForHeaderInSection(ui::TableView*, int section) {
    switch (kindOfSection(section)) {
        case kDepartureRow:
            return 10;
        case kArrivalRow:
            return 0;
        case kAlertRow:
            return 5;
        default:
            return 17;
    }
}

// The header is just a see-through spacer that lets the table's ground show. The gap between the
// cards is set by heightForHeaderInSection.
QWidget* QZDetailStatusViewController::viewForHeaderInSection(ui::TableView*, int section) {
    auto* v = new ui::View(QRect(0, 0, 320, section == 0 ? 10 : 15));
    v->setAttribute(Qt::WA_TranslucentBackground);
    return v;
}

ui::TableViewCell* QZDetailStatusViewController::cellForRowAtIndexPath(ui::TableView*,
                                                                       const ui::IndexPath& p) {
    switch (kindOfSection(p.section)) {
        case kDepartureRow:
            return cardCell(true);
        case kArrivalRow:
            return cardCell(false);
        case kConfirmationRow:
            return confirmationCell();
        case kBookingRow:
            return bookingCell();
        case kPassengersRow:
            return passengersCell();
        case kNotesRow:
            return notesCell();
        case kAlertRow:
            return alertCell();
    }
    return new ui::TableViewCell;
}

ui::TableViewCell* QZDetailStatusViewController::cardCell(bool departure) {
    // Each side has its own reuse identifier. The labels are made once for a new cell and refilled
    // on each use, so makeCardRow must not run again on a recycled one.
    const QString id = departure ? QStringLiteral("departureCard") : QStringLiteral("arrivalCard");
    ui::TableViewCell* cell = table_ ? table_->dequeueReusableCellWithIdentifier(id) : nullptr;
    if (!cell) {
        cell = new ui::TableViewCell(ui::TableViewCell::Style::Default, id);
        cell->setBackgroundColor(kTableBackground);
        cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
        details::makeCardRow(cell->contentView());
    }
    // Set on each pass, because a recycled cell keeps whatever visibility it had on its last use.
    cell->contentView()->setVisible(bool(qzObj_));
    if (qzObj_) details::fillCardRow(cell->contentView(), details::cardSide(*qzObj_, departure));
    return cell;
}

ui::TableViewCell* QZDetailStatusViewController::confirmationCell() {
    auto* cell = new ui::TableViewCell;
    cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
    cell->setBackgroundColor(kTableBackground);
    QWidget* v = cell->contentView();
    const details::BookingInfo b = booking();
    const int h = b.confirmationHeight();
    new ui::ImageView(
        QRect(0, 0, 320, h),
        h == 88 ? QStringLiteral("confcellbg1.png") : QStringLiteral("confcellbg.png"), v);
    // Each line moves the next one down by 44, so the lines stand at 12 and 56. With the airline
    // number absent, the booking number takes the place at 12.
    int y = 12;
    auto line = [&](const char* key, const QString& number) {
        label(v, QRect(16, y, 130, 20), 13, false, Qt::black, tr_(QLatin1String(key)));
        label(v, QRect(146, y, 158, 20), 14, true, Qt::black, number, ui::TextAlignment::Right)
            ->setAdjustsFontSizeToFitWidth(true, 9);
        y += 44;
    };
    // The test is for null, not for empty: a number that is present but empty still gets its line
    // and its 44 points.
    if (!b.airlineConf.isNull()) line("Airline Conf", b.airlineConf);
    if (!b.bookingConf.isNull()) line("Booking Conf", b.bookingConf);
    return cell;
}

// Unlike the confirmation and passenger rows, this one doesn't switch its selection style off,
// since a tap on it opens the booking sheet.
ui::TableViewCell* QZDetailStatusViewController::bookingCell() {
    auto* cell = new ui::TableViewCell;
    cell->setBackgroundColor(kTableBackground);
    QWidget* v = cell->contentView();
    new ui::ImageView(QRect(0, 0, 320, 145), QStringLiteral("bookinginfo.png"), v);
    label(v, QRect(16, 8, 288, 20), 14, true, Qt::white, tr_(QStringLiteral("Booking Info")));
    const details::BookingInfo b = booking();
    int y = 44;
    // The table holds pointers into b, which therefore has to stay alive through the loop. Empty
    // values are skipped and the rest close up: without a site name the address stands at y 44 and
    // the phone number at 72.
    const std::tuple<const QString*, double, QColor> lines[] = {{&b.siteName, 16, Qt::black},
                                                                {&b.siteUrl, 14, Qt::darkGray},
                                                                {&b.sitePhone, 14, Qt::darkGray}};
    for (const auto& [text, size, colour] : lines) {
        if (text->isEmpty()) continue;
        label(v, QRect(16, y, 288, 24), size, false, colour, *text)
            ->setAdjustsFontSizeToFitWidth(true, 10);
        y += 28;
    }
    return cell;
}

ui::TableViewCell* QZDetailStatusViewController::passengersCell() {
    auto* cell = new ui::TableViewCell;
    cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
    cell->setBackgroundColor(kTableBackground);
    QWidget* v = cell->contentView();
    const details::BookingInfo b = booking();
    const QStringList& names = b.passengers;
    new ui::ImageView(QRect(0, 0, 320, b.passengersHeight()), QStringLiteral("passengercellbg.png"),
                      v);
    // Each passenger takes 44 points, and a thin rule stands between neighbours. The first name is
    // at y 16, the rule under it at 48 and the second name at 60; the last name has no rule below
    // it.
    for (int i = 0; i < names.size(); ++i) {
        auto* l = label(v, QRect(16, 16 + 44 * i, 288, 20), 13, true, Qt::black, names.at(i));
        l->setAdjustsFontSizeToFitWidth(true, 9);
        if (i + 1 < names.size()) {
            auto* rule = new ui::View(QRect(5, 16 + 44 * i + 32, 310, 1), v);
            ui::setBackgroundColor(rule, QColor(221, 221, 221));
        }
    }
    return cell;
}

ui::TableViewCell* QZDetailStatusViewController::notesCell() {
    auto* cell = new ui::TableViewCell;
    // The card stands on the table's ground, as the cards above it do.
    cell->setBackgroundColor(kTableBackground);
    const QString text = notesText();
    QWidget* v = cell->contentView();
    if (text.isEmpty()) {
        new ui::ImageView(QRect(0, 0, 320, 44), QStringLiteral("notescellbg.png"), v);
        label(v, QRect(14, 0, 290, 44), 15, true, Qt::black, tr_(QStringLiteral("Add Notes")));
        return cell;
    }
    // The same measure and limits as in heightForRowAtIndexPath, which adds the same 65. If one of
    // them changes alone, the picture and the label no longer fit the row.
    const int h =
        std::min(std::max(ui::sizeWithFont(text, ui::systemFont(13), 250).height(), 44), 500);
    new ui::ImageView(QRect(0, 0, 320, h + 65), QStringLiteral("notesdetailscellbg.png"), v);
    label(v, QRect(14, 8, 250, 18), 13, true, Qt::black, tr_(QStringLiteral("Notes")));
    auto* body = label(v, QRect(14, 30, 250, h), 13, false, Qt::darkGray, text);
    body->setNumberOfLines(0);
    body->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return cell;
}

ui::TableViewCell* QZDetailStatusViewController::alertCell() {
    // createPushnotificationCell: the caption on the table's ground, then the
    // title and the switch (a spinner while busy) in the white box below it.
    auto* cell = new ui::TableViewCell;
    cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
    cell->setBackgroundColor(kTableBackground);
    QWidget* v = cell->contentView();
    new ui::ImageView(QRect(0, 0, 320, 105), QStringLiteral("pushcellbg.png"), v);
    auto* caption = label(v, QRect(14, 3, 292, 18), 12, true, Qt::white,
                          tr_(QStringLiteral("Push Notifications")));
    caption->setShadow(QColor(40, 48, 62), QPoint(0, -1));
    auto* title = label(v, QRect(22, 50, 180, 24), 15, true, Qt::black,
                        tr_(QStringLiteral("Enable Flight Notifications")));
    title->setAdjustsFontSizeToFitWidth(true, 11);

    auto* sw = new ui::Switch(QPoint(204, 49), v);
    // The cell is built afresh at each reload and its controls are not kept in members, so
    // alertSwitch and alertSpinner find them again by these tags.
    ui::setTag(sw, kAlertSwitchTag);
    sw->setOn(isAlertSwitchOn());
    sw->addTarget([this, sw] { enableTracking(sw->isOn()); });
    auto* spinner = new ui::ActivityIndicator(v);
    ui::setFrame(spinner, QRect(241, 52, 20, 20));
    spinner->setColor(Qt::darkGray);
    spinner->setHidesWhenStopped(true);
    ui::setTag(spinner, kAlertSpinnerTag);
    // A reload in the middle of a request has to bring the row back with the spinner running and
    // the switch hidden, hence the state comes from alerts_ and not from the old cell.
    const bool busy = alerts_.isRegisteringFlight();
    sw->setVisible(!busy);
    spinner->setVisible(busy);
    if (busy) spinner->startAnimating();
    return cell;
}

// ---------------------------------------------------------------- alert row

bool QZDetailStatusViewController::isAlertSwitchOn() const {
    // The id is taken from the trip flight's record, so a flight that is not yet linked to a trip
    // shows the switch as off.
    const auto& record = selectedTripFlight_ ? selectedTripFlight_->qzobj : nullptr;
    return record && AlertSwitch::isOn(record->trackingId());
}

namespace {
// Searches the index the other way round, from the kind of row to its section, where the cell is
// row 0. The result is null when the last reload left the alert row out, and the two callers pass
// that null on.
ui::TableViewCell* alertRowCell(ui::TableView* table, const QMap<QString, QString>& cellIndex) {
    if (!table) return nullptr;
    for (auto it = cellIndex.begin(); it != cellIndex.end(); ++it)
        if (it.value().toInt() == QZDetailStatusViewController::kAlertRow)
            return table->cellForRowAtIndexPath({it.key().toInt(), 0});
    return nullptr;
}
}  // namespace

ui::Switch* QZDetailStatusViewController::alertSwitch() const {
    auto* cell = alertRowCell(table_, cellIndex_);
    return cell ? ui::viewWithTag<ui::Switch>(cell->contentView(), kAlertSwitchTag) : nullptr;
}

ui::ActivityIndicator* QZDetailStatusViewController::alertSpinner() const {
    auto* cell = alertRowCell(table_, cellIndex_);
    return cell ? ui::viewWithTag<ui::ActivityIndicator>(cell->contentView(), kAlertSpinnerTag)
                : nullptr;
}

// Off withdraws by the shown flight's id. On registers at once for a flight opened from the trips;
// otherwise the filing comes first, and it ends in registerFiledFlight after a save or in
// cancelAddToTrip.
void QZDetailStatusViewController::enableTracking(bool on) {
    if (!on) {
        alerts_.withdraw(qzObj_ ? qzObj_->trackingId() : QString());
    } else if (isFromTripIt_) {
        alerts_.registerForAlerts(selectedTripFlight_.get(), qzObj_.get());
    } else {
        // A flight in no trip is filed into one first; the panel's save registers it.
        alerts_.beginAddToTrip();
    }
}

void QZDetailStatusViewController::addToTripSaved() { alerts_.registerSavedFlight(qzObj_.get()); }

// Reached both from a save and from a refusal because the trip holds the flight already. With no
// request pending from the switch and notifications not set to YES, nothing is registered.
void QZDetailStatusViewController::registerFiledFlight() {
    // The switch asked for the filing: it registers and shows the outcome. Else a
    // filed flight is registered when alerts are on.
    if (isRegisteringFlight())
        addToTripSaved();
    else if (UserDefaults::standard().stringForKey(QStringLiteral("DefaultNotification")) ==
             QLatin1String("YES"))
        trips_.registerForAlerts(qzObj_);
}

void QZDetailStatusViewController::cancelAddToTrip() { alerts_.endAddToTrip(); }

void QZDetailStatusViewController::reloadAlertRow() {
    // The switch may be the sender: the table is rebuilt once its action returned.
    if (table_) table_->reloadData();
}

void QZDetailStatusViewController::didSelectRowAtIndexPath(ui::TableView* table,
                                                           const ui::IndexPath& p) {
    switch (kindOfSection(p.section)) {
        case kDepartureRow:
            // Mind the names: AirportCode belongs to the departure card and DAirportCode to the
            // arrival card. The numbers 0 and 2 stand for the same two sides as the map pane's
            // segments in MapflipAction.
            if (qzObj_) openAirport(qzObj_->AirportCode, 0);
            break;
        case kArrivalRow:
            if (qzObj_) openAirport(qzObj_->DAirportCode, 2);
            break;
        case kBookingRow:
            openBookingSheet();
            break;
        case kNotesRow:
            openNotesEditor();
            break;
        default:
            break;
    }
    // The highlight is taken off again here, as a row that opens a sheet or nothing at all doesn't
    // lead to another viewDidAppear that would clear it.
    if (table && table->indexPathForSelectedRow().isValid())
        table->deselectRowAtIndexPath(table->indexPathForSelectedRow(), true);
}

void QZDetailStatusViewController::openAirport(const QString& code, int segment) {
    // The airport is looked up in the latest status answer by its code; if the answer doesn't hold
    // it, the tap does nothing.
    const std::shared_ptr<const AggregatedAirport> airport =
        answerAirport(*services_.status().answer().AggregatedAirportObjects, code);
    if (!airport || !navigationController()) return;
    ui::ViewController* screen = screens::makeAirportDetails(services_, airport, qzObj_, segment);
    navigationItem().backTitle = tr_(QStringLiteral("Back"));
    navigationController()->pushViewController(screen, true);
}

void QZDetailStatusViewController::openBookingSheet() {
    // One sheet at a time, because the targets and the phone fields below hold the answers of a
    // single sheet.
    if (bookingSheet_) return;
    const std::optional<details::BookingInfo::Sheet> sheet = booking().sheet();
    if (!sheet) return;
    auto* actions = new ui::ActionSheet(sheet->title, this);
    for (const QString& title : sheet->buttons) actions->addButtonWithTitle(title);
    actions->setCancelButtonIndex(sheet->cancelIndex());
    actions->setDestructiveButtonIndex(sheet->cancelIndex());
    // These are copied into members because the sheet's description is a local, while the click
    // arrives after this method has returned. Targets are matched to buttons by position, and a
    // negative phone index means there is no number to keep.
    bookingTargets_ = sheet->targets;
    bookingPhone_ = sheet->phoneIndex >= 0 ? sheet->buttons.value(sheet->phoneIndex) : QString();
    bookingPhoneIndex_ = sheet->phoneIndex;
    // The answer goes by the button's place: a number or address that reads like
    // "Cancel" is still called or opened.
    actions->setCallback([this](int index, bool) { bookingSheetClicked(index); });
    bookingSheet_ = actions;
    actions->showInView(view());
}

void QZDetailStatusViewController::bookingSheetClicked(int index) {
    // A button without a target gives an empty address, which is not valid, so nothing is opened
    // for it. The target is copied out before the list is cleared.
    const QUrl target = bookingTargets_.value(index);
    bookingTargets_.clear();
    if (bookingSheet_) bookingSheet_->deleteLater();
    // A value that forms no address opens nothing; a web address from the booking
    // leads nowhere inside this machine or its network; an address no program on
    // the desktop opens is said.
    if (target.isValid())
        openAnswerURL(target);
    else if (index == bookingPhoneIndex_)
        sayCannotDial(bookingPhone_);
}

void QZDetailStatusViewController::openNotesEditor() {
    if (!navigationController()) return;
    auto* editor = new NotesEditViewController;
    editor->setNavTitle(tr_(QStringLiteral("Notes")));
    editor->setNotesText(notesText());
    editor->setTarget(this);
    editor->setAction([this](const QString& text) { saveNotesAction(text); });
    navigationController()->pushViewController(editor, true);
}

void QZDetailStatusViewController::saveNotesAction(const QString& text) {
    // The new text can change the row's height as well as its words, so the table is reloaded
    // instead of the one label being changed.
    details::saveNote(trips_, selectedTripFlight_, isFromTripIt_, custNotes_, qzObj_.get(), text);
    if (table_) table_->reloadData();
}

// ---------------------------------------------------------------- life cycle

void QZDetailStatusViewController::viewWillAppear(bool) {
    // The flag keeps a repeated appearance from adding a second observer, which would poll twice
    // for each notification. viewWillDisappear clears it together with the observer, so a covered
    // screen doesn't poll.
    if (!subscribed_) {
        subscribed_ = true;
        NotificationCenter::defaultCenter().addObserver(
            this, QLatin1String(kUpdateTripsSyncingNotification),
            [this](const Notification&) { updateRefresh(); });
    }
    if (table_) table_->reloadData();
}

bool QZDetailStatusViewController::handleEscapeKey() {
    if (ui::ViewController::handleEscapeKey()) return true;
    QWidget* panel = addTripsPanel_ ? addTripsPanel_->tripView() : nullptr;
    // A panel that has been slid away stands at or below the view's bottom edge and may still be
    // visible while it moves, so its position is tested too. In a 416-point view an open panel is
    // at 65 or 200 and takes the key; one at 416 leaves it alone.
    if (!panel || !panel->isVisible() || panel->y() >= std::max(kScreenHeight, view()->height()))
        return false;
    addTripsPanel_->cancelAddToTrip();
    return true;
}

void QZDetailStatusViewController::viewWillDisappear(bool) {
    subscribed_ = false;
    NotificationCenter::defaultCenter().removeObserver(
        this, QLatin1String(kUpdateTripsSyncingNotification));
}

void QZDetailStatusViewController::viewDidAppear(bool) {
    if (!table_) return;
    const ui::IndexPath selected = table_->indexPathForSelectedRow();
    if (selected.isValid()) table_->deselectRowAtIndexPath(selected, true);
    table_->flashScrollIndicators();
}

// ---------------------------------------------------------------- actions

void QZDetailStatusViewController::sendEMail() {
    if (!qzObj_) return;
    // The flag stays set for as long as the sheet is open; onClosed takes it back. That callback
    // touches nothing of this screen, so it doesn't depend on the screen still being there.
    screenState().isMoreOptionsButtonClicked = true;
    const share::ShareItem item = sharing::flightShareItem(*qzObj_, false);
    auto* sheet = FlightShareSheet::actionSheetForItem(item, services_.peers(), qzObj_);
    sheet->setParent(this);  // an open sheet goes with the screen
    sheet->onClosed = [] { screenState().isMoreOptionsButtonClicked = false; };
    shareSheet_ = sheet;
    sheet->showInView(view());
}

// An open share sheet is closed by its cancel button and built anew a tenth of a second later, so
// that it offers the peers as they are now. With no sheet on view a change of peers does nothing.
void QZDetailStatusViewController::refreshActionSheet() {
    if (!shareSheet_ || !shareSheet_->isVisible()) return;
    shareSheet_->dismissWithClickedButtonIndex(shareSheet_->cancelButtonIndex(), false);
    performAfterDelay(this, 0.1, [this] { sendEMail(); });
}

void QZDetailStatusViewController::addTripAction() {
    if (!qzObj_) return;
    // The panel object and its callbacks are made on the first use and kept. What differs from one
    // opening to the next, the flight, the selection and the height, is set again further down.
    if (!addTripsPanel_) {
        addTripsPanel_ = new AddTripsPanel(trips_, this);
        addTripsPanel_->onSaved = [this](const trips::TripPtr& trip) {
            // Linking comes first because addedToTrip reloads the table, and the alert switch and
            // the notes then read the trip flight set here.
            linkFiledFlight(trip);
            addedToTrip(trip ? trip->tripName : QString());
        };
        addTripsPanel_->onRefused = [this](trips::FileResult r) {
            // Any other refusal leaves the panel standing with what was entered.
            if (r != trips::FileResult::Duplicate) return;
            linkFiledFlight(addTripsPanel_->selectedTrip());
            // The flight is in that trip already: it is registered as on a save and
            // the panel goes.
            registerFiledFlight();
            removeAddTripButton();
            slideAddTripPanelAway();
            if (table_) table_->reloadData();
        };
        addTripsPanel_->onCancel = [this] {
            slideAddTripPanelAway();
            // Ends a filing the alert switch may have started; without it that request would be
            // left open.
            cancelAddToTrip();
        };
        // The name of a new trip is typed above the keyboard: the panel rises
        // for New and comes back down for Existing.
        addTripsPanel_->onModeChosen = [this] {
            QWidget* panel = addTripsPanel_->tripView();
            if (!panel) return;
            const int top = addTripPanelTop();
            ui::animateWithDuration(view(), 0.3, [panel, top] { panel->move(0, top); });
        };
    }
    addTripsPanel_->setQzObj(qzObj_);
    QWidget* panel = addTripsPanel_->getTripView(view());
    addTripsPanel_->resetSelection();
    // The panel is as high as the room below its upper position: in a 416-point view 416 - 65 =
    // 351. At the lower position, 200, its bottom part reaches past the edge of the view.
    addTripsPanel_->setPanelHeight(std::max(kScreenHeight, view()->height()) - 65);
    // The panel starts just below the visible area, so the animation slides it up into view.
    panel->move(0, std::max(kScreenHeight, view()->height()));
    panel->show();
    panel->raise();
    const int top = addTripPanelTop();
    ui::animateWithDuration(view(), 0.3, [panel, top] { panel->move(0, top); });
}

// Type 1 is the new-trip mode, which needs the higher place at 65. Any other type, or no panel,
// gives 200.
int QZDetailStatusViewController::addTripPanelTop() const {
    return addTripsPanel_ && addTripsPanel_->tripType() == 1 ? 65 : 200;
}

void QZDetailStatusViewController::linkFiledFlight(const trips::TripPtr& trip) {
    // Once filed, the shown flight is that trip's flight: the alert switch, the
    // notes and the refresh follow the trip flight as for a flight opened from
    // the trips.
    if (!trip || !qzObj_) return;
    const QString id = qzObj_->trackingId();
    for (const auto& tf : trip->tripFlights) {
        if (!tf) continue;
        // Brings the trip flight's id up to date before it is compared below.
        tf->updateTrackingId();
        // A trip flight matches when it holds the very same record, or when the tracking ids
        // agree. An empty id matches nothing, so a flight without one can't be linked to a
        // stranger.
        if (tf->qzobj != qzObj_ && (id.isEmpty() || !tf->hasSameTrackingId(id))) continue;
        // A record the trip flight has already is kept; just a gap is filled with the shown
        // flight. The first match ends the search, and without a match the selection stays as it
        // was.
        if (!tf->qzobj) tf->qzobj = qzObj_;
        selectedTripFlight_ = tf;
        appDelegate().selectedTripFlight = tf;
        appDelegate().selTrip = trip;
        return;
    }
}

void QZDetailStatusViewController::slideAddTripPanelAway() {
    if (!addTripsPanel_ || !addTripsPanel_->tripView()) return;
    QWidget* panel = addTripsPanel_->tripView();
    if (addTripsPanel_->tripName()) addTripsPanel_->tripName()->resignFirstResponder();
    const int bottom = std::max(kScreenHeight, view()->height());
    ui::animateWithDuration(
        view(), 0.3, [panel, bottom] { panel->move(0, bottom); },
        [panel = QPointer<QWidget>(panel)] {
            // The panel is hidden after the slide has ended, not before, or it would vanish at
            // once. The guarded pointer covers a panel destroyed in the meantime.
            if (panel) panel->hide();
        });
}

void QZDetailStatusViewController::removeAddTripButton() {
    // Without this reset showAddTripButton would take the button as still present and not make a
    // new one.
    addTripShown_ = false;
    if (navigationItem().rightItem) navigationItem().rightItem->deleteLater();
    // Cleared before the bar is told of the change, so it doesn't lay out a button that is about
    // to be deleted.
    navigationItem().rightItem = nullptr;
    navigationItemChanged();
}

// The toolbar's time label doubles as the message line: the confirmation with the trip's name
// stays there until setLastUpdated writes the next time.
void QZDetailStatusViewController::addedToTrip(const QString& tripName) {
    // The panel rebuilds the trip list after this; the screen follows the new list.
    if (lastUpdatedTime_)
        lastUpdatedTime_->setText(
            tr_(QStringLiteral("FlightsAddedtoTrip")).replace(QStringLiteral("%@"), tripName));
    registerFiledFlight();
    removeAddTripButton();
    slideAddTripPanelAway();
    // Set directly instead of through computeIsExists, because the trip list is not yet rebuilt at
    // this point.
    isExists_ = true;
    if (table_) table_->reloadData();
}

// Segment 1 flips to the map, segment 2 to the list of places found on it, and anything else back
// to the details. The transitions work through a guarded pointer, as the screen may be gone when
// they run.
void QZDetailStatusViewController::MapflipAction(ui::SegmentedControl* control) {
    if (!control) return;
    const int index = control->selectedSegmentIndex();
    QPointer<QZDetailStatusViewController> self(this);
    if (index == 1) {
        // The map is built on the first visit and then just hidden and shown, so the places and
        // the category found in it are still there for the list pane to read.
        if (!fMapView_) {
            fMapView_ = makeFullMapView(QRect(0, 0, 320, kScreenHeight), view());
            ui::setBackgroundColor(fMapView_, Qt::gray);
            fMapView_->setPlacesSearch(&services_.places());
            fMapView_->setTarget(this);
            fMapView_->setQzObj(qzObj_);
            fMapView_->setAnswer(services_.status().answer());
            fMapView_->setSelectedSegment(1);
            fMapView_->creatMap();
            fMapView_->creatUpperPart();
            fMapView_->creatScrollBgView();
            // Touches on the drawn route come here (before 4.0).
            fMapView_->setRouteTarget([self](const QPointF& p) {
                if (self && self->fMapView_) self->fMapView_->returnToRootView(p);
            });
            fMapView_->hide();
        }
        ui::transitionWithView(view(), 0.75, ui::ViewAnimationTransition::FlipFromRight, [self] {
            if (!self) return;
            if (self->listBgView_) self->listBgView_->hide();
            self->fMapView_->show();
            self->fMapView_->raise();
            self->layoutDetailView();
        });
    } else if (index == 2) {
        if (!listBgView_) {
            listBgView_ = new PlacesListPane(QStringLiteral("places"), view());
            listBgView_->setOnSelect([self](const QVariantMap& p) {
                if (self) self->showPlace(p);
            });
            listBgView_->hide();
        }
        // The list pane is kept between visits, so its places, badge and airport are filled in
        // again each time from the map's present state. No map, or a map without places, gives an
        // empty list.
        const FullMapView* pane = fMapView_;
        const QString category = pane ? pane->category() : QString();
        listBgView_->setPlaces(pane ? pane->ListOfPlaces().value_or(QList<QVariantMap>())
                                    : QList<QVariantMap>());
        listBgView_->setBadge(category, true);
        if (qzObj_ && pane) {
            // Segment 0 of the map pane is the departure airport and 2 the arrival airport. For
            // segment 1 neither airport is set.
            if (pane->selectedSegment() == 0)
                listBgView_->setAirport(qzObj_->AirportName, qzObj_->AirportCode);
            else if (pane->selectedSegment() == 2)
                listBgView_->setAirport(qzObj_->DAirportName, qzObj_->DAirportCode);
        }
        ui::transitionWithView(view(), 0.75, ui::ViewAnimationTransition::FlipFromLeft, [self] {
            if (!self) return;
            if (self->fMapView_) self->fMapView_->hide();
            self->listBgView_->show();
            self->listBgView_->raise();
            self->layoutDetailView();
        });
    } else {
        // Going back to the details undoes a places search: the List segment goes, the places and
        // the category are emptied, and the map's own bar returns to segment 1, where it stood
        // when the map was built.
        if (control->numberOfSegments() == 3) {
            control->removeSegmentAtIndex(2);
            fitSegment();
        }
        if (fMapView_) {
            if (fMapView_->hasPlaces()) {
                fMapView_->setListOfPlaces(std::nullopt);
                fMapView_->setCategory(QString());
            }
            if (auto* bar = fMapView_->segmentedControl()) bar->setSelectedSegmentIndex(1);
        }
        ui::transitionWithView(view(), 0.75, ui::ViewAnimationTransition::FlipFromLeft, [self] {
            if (!self) return;
            if (self->fMapView_) self->fMapView_->hide();
            if (self->listBgView_) self->listBgView_->hide();
        });
    }
}

// Adds or removes the List segment behind Details and Map. The count is checked first, so a
// repeated call with the same value finds nothing to do: three segments are not added to, and two
// are not cut.
void QZDetailStatusViewController::resizeSegment(bool hide) {
    if (!segCntl_) return;
    if (hide) {
        if (segCntl_->numberOfSegments() == 3) {
            segCntl_->removeSegmentAtIndex(2);
            fitSegment();
        }
    } else if (segCntl_->numberOfSegments() <= 2) {
        segCntl_->insertSegmentWithTitle(QStringLiteral("List"), 2, true);
        fitSegment();
    }
}

// The title control is 70 points a segment (140 with Details and Map, 210 with
// List), laid out again by the bar, which keeps it clear of its buttons.
void QZDetailStatusViewController::fitSegment() {
    if (!segCntl_) return;
    segCntl_->setFixedSize(70 * segCntl_->numberOfSegments(), 30);
    navigationItem().titleView = segCntl_.data();
    navigationItemChanged();
}

// The counterpart of MapflipAction for map style 4, with a single still image in place of the map
// pane. The view is created on the first flip and later just shown or hidden.
void QZDetailStatusViewController::showHideMapAction(ui::SegmentedControl* control) {
    if (!control) return;
    QPointer<QZDetailStatusViewController> self(this);
    if (control->selectedSegmentIndex() == 1) {
        if (!mapView_) createMapView();
        ui::transitionWithView(view(), 0.75, ui::ViewAnimationTransition::FlipFromRight, [self] {
            if (!self || !self->mapView_) return;
            self->mapView_->show();
            self->mapView_->raise();
            self->layoutDetailView();
        });
    } else if (mapView_) {
        ui::transitionWithView(view(), 0.75, ui::ViewAnimationTransition::FlipFromLeft, [self] {
            if (self && self->mapView_) self->mapView_->hide();
        });
    }
}

void QZDetailStatusViewController::createMapView() {
    const int h = std::max(view()->height(), kScreenHeight);
    mapView_ = new ui::View(QRect(0, 0, 320, h), view());
    ui::setBackgroundColor(mapView_, ui::rgb(133, 171, 210));
    label(mapView_, QRect(0, 0, 320, h), 13, true, Qt::white, tr_(QStringLiteral("Loading...")),
          ui::TextAlignment::Center);
    // Created after the loading text and therefore stacked above it, so an image covers the text
    // as soon as it is set.
    mapImage_ = new ui::ImageView(mapView_);
    ui::setFrame(mapImage_, QRect(0, 0, 320, h));
    ui::setTag(mapImage_, 1);
    mapView_->hide();
    // Has to come last, since the loaded image is put into mapImage_.
    updateMapImage();
}

void QZDetailStatusViewController::updateMapImage() {
    if (isLoadingMap_ || !qzObj_) return;
    // Blocks a second load while one is running. The show callback clears it, and so does the way
    // out without an address; any new early return below must clear it too, or the map would not
    // load again.
    isLoadingMap_ = true;
    QPointer<QZDetailStatusViewController> self(this);
    // The image is decoded on a worker (and refused when it declares a size far
    // beyond the view): the window never waits for it.
    auto show = [self](const QImage& image) {
        if (!self) return;
        if (self->mapImage_) self->mapImage_->setImage(QPixmap::fromImage(image));
        self->isLoadingMap_ = false;
    };
    // Bytes kept with the flight are decoded again without a fetch. refreshMaptime_ is left alone
    // on this path, so it goes on telling the age of the last fetch.
    if (!qzObj_->imgData.isEmpty()) {
        mapimage::decodeRouteImageInBackground(qzObj_->imgData, show);
        return;
    }
    refreshMaptime_ = Clock::now();
    const std::optional<QUrl> url = mapimage::imageURL(*qzObj_);
    if (!url) {
        isLoadingMap_ = false;
        return;
    }
    mapimage::MapImageClient& client = services_.mapImages();
    // A refresh may replace the shown flight while the fetch runs. The bytes go to the flight they
    // were asked for, if it still exists, and the weak pointer doesn't keep it alive for that.
    std::weak_ptr<FlightObject> flight = qzObj_;
    mapFetch_ = client.fetch(*url, [self, flight, show](const QByteArray& bytes) {
        if (self) self->mapFetch_ = 0;
        mapimage::decodeRouteImageInBackground(bytes, [flight, bytes, show](const QImage& image) {
            // Only an image that reads stays with the flight.
            if (auto f = flight.lock()) f->imgData = image.isNull() ? QByteArray() : bytes;
            show(image);
        });
    });
}

// ---------------------------------------------------------------- refresh

void QZDetailStatusViewController::refreshAction() {
    if (refresh_.isRefreshing()) return;
    if (refreshBut_) refreshBut_->hide();
    // The spinner is made on the first refresh and found again by its tag later. It is centred at
    // x 22, the middle of the hidden refresh button, which spans 2 to 42.
    auto* spinner =
        toolbarView_ ? ui::viewWithTag<ui::ActivityIndicator>(toolbarView_, kSpinnerTag) : nullptr;
    if (!spinner && toolbarView_) {
        spinner = new ui::ActivityIndicator(toolbarView_);
        ui::setFrame(spinner, QRect(12, 15, 20, 20));
        spinner->setColor(Qt::darkGray);
        spinner->setHidesWhenStopped(true);
        ui::setTag(spinner, kSpinnerTag);
    }
    if (spinner) {
        spinner->show();
        spinner->startAnimating();
    }
    // Started after the button and spinner have been switched: if the refresh ends at once,
    // stopPolling still finds them in the busy state and can undo it.
    refresh_.start();
}

void QZDetailStatusViewController::stopPolling() {
    if (refreshBut_) refreshBut_->show();
    if (toolbarView_)
        if (auto* spinner = ui::viewWithTag<ui::ActivityIndicator>(toolbarView_, kSpinnerTag))
            spinner->stopAnimating();
}

// Runs on each trip syncing notification while the screen is showing, so a refresh that waits for
// the trips gets its chance to go on.
void QZDetailStatusViewController::updateRefresh() { refresh_.poll(); }

// Takes in the result of a refresh. Without a found flight the shown record and the time stay as
// they were, but the strip, the notes and the table are still rebuilt, because the trips may have
// changed.
void QZDetailStatusViewController::updateAfterAnswer(std::shared_ptr<FlightObject> found) {
    // The query client set the query state idle when the answer came.
    if (qzObj_) {
        if (found) {
            // The image stays with the flight until it is older than two minutes.
            if (found != qzObj_ && found->imgData.isEmpty()) found->imgData = qzObj_->imgData;
            qzObj_ = found;
            // The trip flight must point at the new record too, since the alert switch reads its
            // id from there.
            if (selectedTripFlight_) selectedTripFlight_->qzobj = found;
            // The age counts from the start of the last fetch: at 120 seconds the image stays, at
            // 121 it is fetched anew. The bytes have to be cleared first, because updateMapImage
            // would otherwise decode the old ones again.
            if (mapView_ && refreshMaptime_.isValid() &&
                refreshMaptime_.secsTo(Clock::now()) > 120) {
                qzObj_->imgData.clear();
                updateMapImage();
            }
            // Only a found flight is news: an answer without it leaves the time as it was.
            setLastUpdated();
        }
    }
    updateAirportData();
    loadTripItNote();
    updateStrip();
    // Membership is worked out again for the new record before the button is decided on, and the
    // reload comes last so that the rows see the finished state.
    computeIsExists();
    if (!isExists_) showAddTripButton();
    if (table_) table_->reloadData();
}

}  // namespace jl

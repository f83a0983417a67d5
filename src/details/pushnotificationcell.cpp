/*
 * Lays out the alert card and turns the switch into calls on alerts_, which holds the request's
 * state. The two callbacks given to alerts_ lead back here: one redraws the switch or spinner, the
 * other opens the add-to-trip popover. That popover ends in a save, a cancel or a dismissal, and
 * each of these closes it before telling alerts_ how the filing went.
 */
#include "details/pushnotificationcell.h"

#include "core/appstate.h"
#include "core/flightobject.h"
#include "core/tripmodel.h"
#include "platform/foundation/runloop.h"
#include "platform/foundation/strings.h"
#include "platform/ui/activityindicator.h"
#include "platform/ui/imageview.h"
#include "platform/ui/switch.h"
#include "services/services.h"

namespace jl {

namespace {
constexpr int kCardWidth = 540;
int inset(bool portrait) { return portrait ? 65 : 53; }
}  // namespace

PushNotificationCell::PushNotificationCell(Services& services, const QRect& frame, QWidget* parent)
    : ui::View(frame, parent), services_(services) {
    background_ = new ui::ImageView(QRect(0, 0, kCardWidth, kHeight),
                                    QStringLiteral("IPadpushcellbg.png"), this);
    title_ = new ui::Label(this);
    title_->setFontSize(18, true);
    title_->setTextColor(Qt::black);
    title_->setAdjustsFontSizeToFitWidth(true, 12);
    switch_ = new ui::Switch(this);
    switch_->addTarget([this] {
        if (switch_) enableTracking(switch_->isOn());
    });
    spinner_ = new ui::ActivityIndicator(this);
    spinner_->setColor(Qt::darkGray);
    spinner_->setHidesWhenStopped(true);
}

PushNotificationCell::~PushNotificationCell() {
    cancelPerforms(this);
    closePopover(false);
}

// A record's id replaces the one held, while setTf fills in an id just where none is set. With
// both given, the record's id therefore wins in either order.
void PushNotificationCell::setQzObj(std::shared_ptr<FlightObject> flight) {
    qzObj_ = std::move(flight);
    if (qzObj_) trackingId_ = qzObj_->trackingId();
}

void PushNotificationCell::setTf(std::shared_ptr<TripFlight> tf) {
    tf_ = std::move(tf);
    if (tf_ && trackingId_.isEmpty()) trackingId_ = tf_->trackingId;
}

void PushNotificationCell::updatewithOrientation(bool portrait) { reloadData(portrait); }

void PushNotificationCell::reloadData(bool portrait) {
    isVertical_ = portrait;
    if (popview_ && popview_->isPopoverVisible()) {
        // The popover hangs on the switch's geometry, which the lines below change. The guard
        // covers a card destroyed before the 0.3 seconds are over.
        QPointer<PushNotificationCell> self(this);
        performAfterDelay(this, 0.3, [self] {
            if (self) self->updatePopOver();
        });
    }
    const int x = inset(portrait);
    ui::setFrame(background_, QRect(x, 0, kCardWidth, kHeight));
    ui::setFrame(title_, QRect(x + 30, 30, 300, 30));
    ui::setFrame(switch_,
                 QRect(QPoint(x + kCardWidth - 30 - ui::Switch::kWidth, 33), switch_->sizeHint()));
    // Centres the 20-point spinner on the middle of the switch, whose place it takes while a
    // request runs.
    ui::setFrame(spinner_, QRect(x + kCardWidth - 30 - ui::Switch::kWidth / 2 - 10, 36, 20, 20));
    title_->setText(tr_(QStringLiteral("Enable Flight Notifications")));
    refresh();
}

void PushNotificationCell::refresh() {
    if (!switch_ || !spinner_) return;
    // The position comes from what AlertSwitch reports for the id, not from the last tap, so a
    // redraw after a request shows its outcome.
    switch_->setOn(AlertSwitch::isOn(trackingId_));
    const bool busy = alerts_.isRegisteringFlight();
    switch_->setVisible(!busy);
    if (busy) {
        spinner_->show();
        spinner_->startAnimating();
    } else {
        spinner_->stopAnimating();
    }
}

void PushNotificationCell::enableTracking(bool on) {
    if (!on)
        alerts_.withdraw(trackingId_);
    else if (fromTrips_)
        alerts_.registerForAlerts(tf_.get(), qzObj_.get());
    else
        alerts_.beginAddToTrip();  // filed first; the save registers
}

void PushNotificationCell::openAddToTrip() {
    closePopover(false);
    auto* panel = new AddTripsPopOver(services_, qzObj_);
    panel->setDelegate(this);
    popview_ = new ui::PopoverController(panel, this);
    // The panel becomes a child of the popover controller, so closePopover deletes both by
    // deleting the controller.
    panel->setParent(popview_);
    popview_->setDelegate(this);
    popview_->setPopoverContentSize(kPopoverSize);
    updatePopOver();
}

void PushNotificationCell::updatePopOver() {
    if (!popview_ || !switch_) return;
    popview_->setPopoverContentSize(kPopoverSize);
    popview_->presentPopoverFromRect(switch_->geometry(), this, ui::PopoverArrowDirectionAny, true);
}

void PushNotificationCell::closePopover(bool animated) {
    if (!popview_) return;
    // The panel loses its delegate before the dismissal, so it can't call back into a card that is
    // closing it. Deletion is deferred because this may run inside a callback from the panel or
    // the popover itself.
    if (auto* panel = qobject_cast<AddTripsPopOver*>(popview_->contentViewController()))
        panel->setDelegate(nullptr);
    popview_->dismissPopoverAnimated(animated);
    popview_->deleteLater();
    popview_ = nullptr;
}

void PushNotificationCell::savedToTrips(const QString&) {
    appDelegate().isFromTrips = fromTrips_ = true;
    // Runs before the registration below, so a trip flight handed over through setTf in this
    // callback is the one registered.
    if (onFiled) onFiled();
    closePopover(true);
    // The flight now belongs to a trip: the delegate's trip flight, when the save
    // made one for it, is what the server is told about.
    alerts_.registerForAlerts(tf_.get(), qzObj_.get());
}

void PushNotificationCell::cancelSaveTrip() {
    closePopover(true);
    alerts_.endAddToTrip();
}

void PushNotificationCell::popoverControllerDidDismissPopover(ui::PopoverController* p) {
    // A late dismissal of a popover that has since been replaced must not close the new one.
    if (p != popview_) return;
    closePopover(false);
    alerts_.endAddToTrip();
}

}  // namespace jl

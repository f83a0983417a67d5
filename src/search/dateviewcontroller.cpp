/*
 * Edits one date of a trip flight with a date-and-time wheel. viewDidLoad fills the wheel through
 * toWheel and doneAction reads it back through fromWheel, a pair that keeps the clock reading the
 * same in whatever zone the device is. The flight is shared with whoever opened the screen, so
 * Done changes it in place, while Back closes without writing. The flight and the arrival flag
 * have to be set before the view loads, as the start value and the title are taken then.
 */
#include "dateviewcontroller.h"

#include "core/tripmodel.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/device.h"
#include "platform/foundation/strings.h"
#include "platform/ui/datepicker.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/view.h"

namespace jl {

namespace {

bool isTablet() { return DeviceProfile::current().isTablet(); }

// Trip flight dates are wall-clock readings kept in UTC; the wheel shows the
// same reading on the device's clock.
QDateTime toWheel(const QDateTime& wallClock) {
    // The reading is relabelled, not converted: on a device at UTC+2, 14:30 UTC becomes 14:30 at
    // +2. Converting the instant would show 16:30.
    return QDateTime(wallClock.date(), wallClock.time(), Clock::deviceZone());
}
QDateTime fromWheel(const QDateTime& shown) {
    // Brought to the device's zone first, so the date and time read below are those on the wheel.
    // Seconds are then dropped: 14:30:45 is stored as 14:30 UTC.
    const QDateTime local = shown.toTimeZone(Clock::deviceZone());
    return QDateTime(local.date(), QTime(local.time().hour(), local.time().minute()), Qt::UTC);
}

}  // namespace

DateViewController::DateViewController(QObject* parent) : ui::ViewController(parent) {}
DateViewController::~DateViewController() = default;

void DateViewController::viewDidLoad() {
    datePickerView_ = new ui::DatePicker(QRect(0, 100, 320, 220), view());
    datePickerView_->setDatePickerMode(ui::DatePicker::Mode::DateAndTime);
    if (currentflight_ && currentflight_->DepartureDate.isValid())
        datePickerView_->setDate(toWheel(currentflight_->DepartureDate));
    else
        datePickerView_->setDate(QDateTime(Clock::now().date(), QTime(0, 0), Clock::deviceZone()));

    // Both panels overlap the wheel, which spans y 100 to 320, by 5 points: the upper one ends at
    // 105 and the lower one starts at 315.
    auto* lower = new ui::View(QRect(0, 315, 320, 300), view());
    auto* upper = new ui::View(QRect(0, 0, 320, 105), view());
    upper->raise();
    if (isTablet()) {
        toolBar();
        ui::setBackgroundColor(lower, ui::rgb(29, 36, 60));
        ui::setBackgroundColor(upper, ui::rgb(116, 121, 136));
        // The bar shares its area with the upper panel, which was raised above, so it has to be
        // raised after it.
        if (toolBar_) toolBar_->raise();
    } else {
        ui::setBackgroundColor(lower, ui::rgb(40, 42, 57));
        ui::setBackgroundColor(upper, ui::rgb(160, 160, 167));
    }
    navigationItem().rightItem = new ui::BarButtonItem(
        tr_(QStringLiteral("Done")), ui::BarButtonItem::Style::Bordered, [this] { doneAction(); },
        this);
    setTitle(tr_(isArrival_ ? QStringLiteral("ArrivalDate") : QStringLiteral("DepartureDate")));
    navigationItemChanged();
}

void DateViewController::viewDidAppear(bool) {
    if (isTablet()) setPreferredSize(QSize(320, 460));
}

ui::Toolbar* DateViewController::toolBar() {
    // One bar per screen. The guarded pointer turns null if the bar is destroyed, and the next
    // call builds another.
    if (toolBar_) return toolBar_;
    toolBar_ = new ui::Toolbar(QRect(0, 0, 320, 44), view());
    toolBar_->setTintColor(ui::barTint());
    auto* title = new ui::Label;
    title->setFixedSize(150, 44);
    title->setTextColor(Qt::white);
    title->setFontSize(20, true);
    title->setTextAlignment(ui::TextAlignment::Center);
    title->setText(tr_(QStringLiteral("SelectDate")));
    toolBar_->setItems(
        {new ui::BarButtonItem(tr_(QStringLiteral("Back")), ui::BarButtonItem::Style::Bordered,
                               [this] { backAction(); }),
         ui::BarButtonItem::flexibleSpace(), new ui::BarButtonItem(title),
         ui::BarButtonItem::flexibleSpace(),
         new ui::BarButtonItem(tr_(QStringLiteral("Done")), ui::BarButtonItem::Style::Bordered,
                               [this] { doneAction(); })});
    return toolBar_;
}

void DateViewController::doneAction() {
    if (datePickerView_ && currentflight_) {
        const QDateTime value = fromWheel(datePickerView_->date());
        if (isArrival_)
            currentflight_->ArrivalDate = value;
        else
            currentflight_->DepartureDate = value;
    }
    if (navigationController()) navigationController()->popViewControllerAnimated(true);
}

void DateViewController::backAction() {
    if (navigationController()) navigationController()->popViewControllerAnimated(true);
}

}  // namespace jl

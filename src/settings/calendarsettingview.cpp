/*
 * Shows the calendar sync switch with the writable calendars under it, and starts an export or a
 * removal when either choice changes. viewDidLoad reads the calendar store into Caltitles_ and
 * defCal_; the table callbacks build their rows from these and from two user defaults, the switch
 * position and the chosen title. A change is stored first, then the trips go to the exporter and
 * the table is reloaded. The exporter is the one handed in, else the shared one if its type fits,
 * else a local fallback.
 */
#include "settings/calendarsettingview.h"

#include <QEvent>
#include <algorithm>

#include "core/appstate.h"
#include "platform/foundation/device.h"
#include "platform/foundation/strings.h"
#include "platform/foundation/userdefaults.h"
#include "platform/ui/alertview.h"
#include "platform/ui/switch.h"
#include "platform/ui/view.h"
#include "services/calendar/flightcalendar.h"

namespace jl {

namespace {
const QString kCalendarSync = QStringLiteral("CalendarSync");
const QString kChooseCalendar = QStringLiteral("ChooseCalendar");
}  // namespace

CalendarSettingView::CalendarSettingView(TripsService& trips, calendar::FlightCalendar* exporter,
                                         QObject* parent)
    : ui::ViewController(parent), trips_(trips), exporter_(exporter) {}

// The table holds plain pointers to this object and may be destroyed after it, so it has to let go
// of them here. calTable_ is a QPointer and reads null if the table went first.
CalendarSettingView::~CalendarSettingView() {
    if (calTable_) {
        calTable_->setDataSource(nullptr);
        calTable_->setDelegate(nullptr);
    }
}

calendar::FlightCalendar& CalendarSettingView::exporter() const {
    if (exporter_) return *exporter_;
    // The export the trips screens use, when it is the calendar-aware one.
    if (auto* shared = dynamic_cast<calendar::FlightCalendar*>(&trips::CalendarExport::shared()))
        return *shared;
    // Built on first use and kept until the program ends, so the returned reference stays valid
    // when this screen is gone.
    static calendar::FlightCalendar fallback;
    return fallback;
}

void CalendarSettingView::viewDidLoad() {
    setTitle(QStringLiteral("Calendar Settings"));
    if (DeviceProfile::current().isTablet()) setPreferredSize(QSize(320, 416));

    const calendar::CalendarStore store = exporter().store();
    const auto writable = store.writableCalendars();
    if (const auto def = store.defaultCalendar()) defCal_ = def->title;
    // The order of this list is the order of the rows: table row n shows entry n - 1, row 0 being
    // the switch.
    for (const auto& c : writable) Caltitles_ << c.title;
    isCalendar_ = !defCal_.isEmpty();
    isCalendarOn_ = isCalendar_ && UserDefaults::standard().boolForKey(kCalendarSync);
    // On a first visit the default calendar becomes the stored choice. hasKey guards a choice made
    // earlier, which must not be overwritten.
    if (!UserDefaults::standard().hasKey(kChooseCalendar) && !defCal_.isEmpty())
        UserDefaults::standard().setString(kChooseCalendar, defCal_);
    // Without a default calendar the table has no sections, so the user could not switch sync off;
    // a setting left on from before is therefore stored as off.
    if (defCal_.isEmpty()) {
        isCalendar_ = isCalendarOn_ = false;
        UserDefaults::standard().setBool(kCalendarSync, false);
    }

    ui::setBackgroundColor(view(), ui::groupTableViewBackgroundColor());
    calTable_ = new ui::TableView(QRect(0, 0, 320, 416), ui::TableView::Style::Grouped, view());
    ui::setFrame(calTable_, view()->rect());
    calTable_->setDataSource(this);
    calTable_->setDelegate(this);
    calTable_->reloadData();
    view()->installEventFilter(this);
}

// No layout manages the table, so the filter that viewDidLoad installs fits it to the view on each
// resize. The event still goes on to the base class.
bool CalendarSettingView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view() && event->type() == QEvent::Resize && calTable_)
        ui::setFrame(calTable_, view()->rect());
    return ui::ViewController::eventFilter(watched, event);
}

int CalendarSettingView::numberOfRowsInSection(ui::TableView*, int) {
    // With a single writable calendar there is nothing to choose, so only the switch shows.
    // Otherwise the titles follow it: three calendars give four rows while sync is on.
    if (!isCalendarOn_ || Caltitles_.size() == 1) return 1;
    return int(Caltitles_.size()) + 1;
}

QString CalendarSettingView::titleForHeaderInSection(ui::TableView*, int) {
    return tr_(QStringLiteral("Sync Calendar"));
}

ui::TableViewCell* CalendarSettingView::cellForRowAtIndexPath(ui::TableView* table,
                                                              const ui::IndexPath& p) {
    // A viewport 320 wide gives 300, the same as the value used when there is no table; narrow
    // ones stop at 200, so the switch keeps clear of the left edge.
    const int width = table ? std::max(200, table->viewport()->width() - 20) : 300;
    if (p.row == 0) {
        auto* cell =
            new ui::TableViewCell(ui::TableViewCell::Style::Default, QStringLiteral("Calendar"));
        cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
        auto* label = new ui::Label(QRect(10, 0, 200, 44), cell->contentView());
        label->setFontSize(14, true);
        label->setText(tr_(QStringLiteral("Sync Calendar")));
        auto* sw = new ui::Switch(QPoint(width - ui::Switch::kWidth - 9, 8), cell->contentView());
        ui::setTag(sw, kSwitchTag);
        sw->setOn(UserDefaults::standard().boolForKey(kCalendarSync));
        sw->addTarget([this, sw] { calendarAction(sw->isOn()); });
        return cell;
    }
    auto* cell =
        new ui::TableViewCell(ui::TableViewCell::Style::Default, QStringLiteral("CalendarTxt"));
    cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::Blue);
    auto* label = new ui::Label(QRect(10, 0, 200, 44), cell->contentView());
    ui::setTag(label, kLabelTag);
    label->setFontSize(14, true);
    // value() answers an empty string for an index outside the list, where operator[] would not be
    // allowed.
    const QString title = Caltitles_.value(p.row - 1);
    label->setText(title);
    const QString ticked = UserDefaults::standard().hasKey(kChooseCalendar)
                               ? UserDefaults::standard().stringForKey(kChooseCalendar)
                               : defCal_;
    if (title == ticked) cell->setAccessoryType(ui::TableViewCell::AccessoryType::Checkmark);
    return cell;
}

namespace {
// A run whose files were not all written (or removed) is said; the next start
// runs it again.
calendar::FlightCalendar::RunDone sayWhenCut(bool exporting) {
    return [exporting](bool whole) {
        if (whole) return;
        auto* alert = new ui::AlertView(QString(),
                                        tr_(exporting ? QStringLiteral("CalendarExportFailed")
                                                      : QStringLiteral("CalendarRemovalFailed")),
                                        tr_(QStringLiteral("OK")));
        alert->show();
    };
}
}  // namespace

// Stores the position and redraws before the run starts, so the calendar rows appear or vanish at
// once. A run that fails only shows an alert; the switch and the stored value stay as the user set
// them.
void CalendarSettingView::calendarAction(bool on) {
    UserDefaults::standard().setBool(kCalendarSync, on);
    UserDefaults::standard().synchronize();
    isCalendarOn_ = on;
    if (calTable_) calTable_->reloadData();
    if (on)
        exporter().exportAll(trips_, this, sayWhenCut(true));
    else
        exporter().removeAll(trips_, this, sayWhenCut(false));
}

void CalendarSettingView::didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& p) {
    // Row 0 is the switch and is no choice. The upper bound keeps the index p.row - 1 inside
    // Caltitles_.
    if (p.row < 1 || p.row > Caltitles_.size()) return;
    if (table) table->deselectRowAtIndexPath(p, true);
    UserDefaults::standard().setString(kChooseCalendar, Caltitles_[p.row - 1]);
    UserDefaults::standard().synchronize();
    // The events are taken out before the flights are exported again under the new choice. This
    // removal has no callback, so an alert can come only from the export.
    exporter().removeAll(trips_);
    exporter().exportAll(trips_, this, sayWhenCut(true));
    if (calTable_) calTable_->reloadData();
}

// Null before viewDidLoad has made the table, and when the table gives no cell for the first row.
// The tag set in cellForRowAtIndexPath finds the switch in the cell.
ui::Switch* CalendarSettingView::syncSwitch() const {
    ui::TableViewCell* cell = calTable_ ? calTable_->cellForRowAtIndexPath({0, 0}) : nullptr;
    return cell ? ui::viewWithTag<ui::Switch>(cell->contentView(), kSwitchTag) : nullptr;
}

}  // namespace jl

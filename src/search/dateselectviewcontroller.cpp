/*
 * Offers four days around today as table rows and writes the chosen day, or the wheel's date, to
 * the shared query's departure date. viewDidLoad sets the wording mode and builds the table and
 * any wheel before reloadData asks for cells. dateForRow is the single mapping from row to day,
 * used both to draw a row and to store a pick, so the two agree. The query is fetched from
 * appDelegate() at each use and may be null, in which case no row is checked and a pick is
 * dropped.
 */
#include "dateselectviewcontroller.h"

#include "core/appstate.h"
#include "core/historyobj.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/strings.h"
#include "platform/ui/navigationcontroller.h"
#include "screenkit/searchsupport.h"
#include "search/pickerchrome.h"

namespace jl {

namespace {
// Calendar days from today of the four rows: yesterday, today, tomorrow, the day after.
constexpr int kRowDays[] = {-1, 0, 1, 2};
}  // namespace

DateSelectViewController::DateSelectViewController(bool tablet, QObject* parent)
    : search::ListPicker(tablet, parent) {}

// A row outside 0 to 3 counts as today. Row 3 gives today plus 2 days.
QDateTime DateSelectViewController::dateForRow(int row) {
    const int days = row >= 0 && row < 4 ? kRowDays[row] : 0;
    return search::dayOffset(search::today(), days);
}

void DateSelectViewController::viewDidLoad() {
    // Set before the table loads, since the cells choose their wording by it.
    isOldVersion_ = !tablet_ && !search::hasDateTemplates();
    ui::TableView* table = makeTable();
    table->setScrollEnabled(false);

    if (isShowMoreDates_) {
        dtPicker_ =
            new ui::DatePicker(tablet_ ? QRect(0, 244, 320, 216) : QRect(0, 200, 320, 100), view());
        dtPicker_->setDatePickerMode(ui::DatePicker::Mode::Date);
        const QDateTime now = Clock::now();
        // The wheel starts at the present moment, so yesterday can be picked from the rows but not
        // here.
        dtPicker_->setMinimumDate(now);
        dtPicker_->setMaximumDate(now.addDays(365));
        const auto& h = appDelegate().history;
        dtPicker_->setDate(h && h->DepartureDate.isValid() ? h->DepartureDate : search::today());
        if (!tablet_) {
            navigationItem().rightItem =
                ui::BarButtonItem::systemDone([this] { doneAction(); }, this);
        }
    }
    setTitle(tr_(QStringLiteral("SelectDate")));
    navigationItemChanged();
    if (tablet_) {
        search::addPageStrip(view(), 44 + view()->height());
        toolBar();
    }
    table->reloadData();
}

ui::Toolbar* DateSelectViewController::toolBar() {
    // Without the wheel there is nothing to confirm, so a fixed space takes the place of Done.
    ui::BarButtonItem* last = isShowMoreDates_
                                  ? ui::BarButtonItem::systemDone([this] { doneAction(); })
                                  : ui::BarButtonItem::fixedSpace(64);
    return search::makePickerToolbar(
        view(), QStringLiteral("SelectDate"), 200, 150, [this] { backAction(); }, last);
}

ui::TableViewCell* DateSelectViewController::cellForRowAtIndexPath(ui::TableView* table,
                                                                   const ui::IndexPath& path) {
    const QString ident = QStringLiteral("Dateinput");
    ui::TableViewCell* cell = table->dequeueReusableCellWithIdentifier(ident);
    if (!cell) cell = new ui::TableViewCell(ui::TableViewCell::Style::Default, ident);
    if (path.row < 0 || path.row > 3) return cell;
    const auto& h = appDelegate().history;
    const QString selected = h ? search::mediumDayText(h->DepartureDate) : QString();
    const QDateTime day = dateForRow(path.row);
    QString text;
    if (isOldVersion_)
        text = path.row == 1 ? tr_(QStringLiteral("Today")) : search::mediumDayText(day);
    else
        text = search::relativeDayText(day);
    cell->textLabel()->setText(text);
    // Days are compared by their text, so the time of day in DepartureDate does not matter. An
    // empty text checks no row.
    const bool checked = !selected.isEmpty() && search::mediumDayText(day) == selected;
    // Set in both cases, because a reused cell may still carry another row's checkmark.
    cell->setAccessoryType(checked ? ui::TableViewCell::AccessoryType::Checkmark
                                   : ui::TableViewCell::AccessoryType::None);
    return cell;
}

void DateSelectViewController::didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath& path) {
    if (const auto& h = appDelegate().history) h->DepartureDate = dateForRow(path.row);
    close();
}

void DateSelectViewController::doneAction() {
    // Without a wheel the date stays as it is and the screen still closes.
    if (dtPicker_) {
        if (const auto& h = appDelegate().history) h->DepartureDate = dtPicker_->date();
    }
    if (navigationController()) navigationController()->popViewControllerAnimated(true);
}

}  // namespace jl

/*
 * Lists the time windows as table rows, checks the one the current query uses and writes the
 * tapped one back to it. The query is the history object in the application state, read afresh for
 * each cell. Rows count from 0 while QueryTimePeriod counts from 1, so both directions shift by
 * one.
 */
#include "timeselectviewcontroller.h"

#include "core/appstate.h"
#include "core/historyobj.h"
#include "platform/foundation/strings.h"
#include "platform/ui/navigationcontroller.h"
#include "search/pickerchrome.h"

namespace jl {

TimeSelectViewController::TimeSelectViewController(bool tablet, QObject* parent)
    : search::ListPicker(tablet, parent) {}

void TimeSelectViewController::viewDidLoad() {
    ui::TableView* table = makeTable();
    setTitle(tr_(QStringLiteral("SelectTime")));
    if (tablet_) {
        search::addPageStrip(view(), view()->height() + 44);
        toolBar();
    }
    table->reloadData();
}

ui::Toolbar* TimeSelectViewController::toolBar() {
    return search::makePickerToolbar(
        view(), QStringLiteral("SelectTime"), 150, 150, [this] { backAction(); },
        ui::BarButtonItem::fixedSpace(64));
}

ui::TableViewCell* TimeSelectViewController::cellForRowAtIndexPath(ui::TableView* table,
                                                                   const ui::IndexPath& path) {
    const QString ident = QStringLiteral("Dateinput");
    ui::TableViewCell* cell = table->dequeueReusableCellWithIdentifier(ident);
    if (!cell) cell = new ui::TableViewCell(ui::TableViewCell::Style::Default, ident);
    // The number is filled in before the translation is looked up: row 0 asks for listTime1, row 7
    // for listTime8.
    cell->textLabel()->setText(tr_(QStringLiteral("listTime%1").arg(path.row + 1)));
    const auto& h = appDelegate().history;
    // Period 3 checks row 2. A period of 0 gives -1, which matches no row, so nothing is checked.
    const bool checked = h && path.row == h->QueryTimePeriod - 1;
    // Both cases are set because a reused cell keeps its earlier mark.
    cell->setAccessoryType(checked ? ui::TableViewCell::AccessoryType::Checkmark
                                   : ui::TableViewCell::AccessoryType::None);
    return cell;
}

void TimeSelectViewController::didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath& path) {
    // Without a current query nothing is stored, but the picker still closes.
    if (const auto& h = appDelegate().history) h->QueryTimePeriod = path.row + 1;
    close();
}

}  // namespace jl

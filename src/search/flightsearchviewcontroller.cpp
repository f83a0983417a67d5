/*
 * Supplies the airline side of the shared code picker: its words, its rows and what a pick stores.
 * Rows come from one of two sources, chosen by recentView(): the recent airlines list, or the
 * codes_ cursor, which getCurrentCell moves to a row before code() and desc() are read. makeCodes
 * must have run before a row of the full list is filled or picked. fillCell and pickRow resolve a
 * row in the same way, so what is shown is what is stored.
 */
#include "flightsearchviewcontroller.h"

#include "core/appstate.h"
#include "core/codelookups.h"
#include "core/recents.h"
#include "core/tripmodel.h"
#include "platform/foundation/strings.h"
#include "screenkit/searchsupport.h"

namespace jl {

FlightSearchViewController::FlightSearchViewController(Services& services, Family family,
                                                       QObject* parent)
    : CodePickerViewController(services, family, parent) {}

// Defined here because the header merely declares FlightCodes, and destroying codes_ needs the
// full type.
FlightSearchViewController::~FlightSearchViewController() = default;

void FlightSearchViewController::viewWillAppear(bool) {
    // On the phone the last pick's highlight is cleared when the screen shows again.
    if (isTablet() || !myTableView()) return;
    const ui::IndexPath selected = myTableView()->indexPathForSelectedRow();
    if (selected.isValid()) myTableView()->deselectRowAtIndexPath(selected, false);
}

CodePickerViewController::Words FlightSearchViewController::words() const {
    return {QStringLiteral("RecentAirlines"), QStringLiteral("AllAirlines"),
            QStringLiteral("searchariline"), QStringLiteral("You don't have any recent airlines")};
}

void FlightSearchViewController::loadRecents() { recents().loadRecentAirlines(); }

int FlightSearchViewController::recentCount() const {
    return int(recents().recentAirlines().size());
}

void FlightSearchViewController::makeCodes() { codes_ = search::makeFlightCodes(); }

CodeSearchCursor* FlightSearchViewController::searchCursor() const { return codes_.get(); }

void FlightSearchViewController::buildCell(ui::TableViewCell* cell) {
    auto* code = new ui::Label(QRect(5, 7, 50, 30), cell->contentView());
    code->setTextAlignment(ui::TextAlignment::Center);
    code->setFontSize(18, true);
    code->setTextColor(Qt::black);
    // Tags 1 and 2 are how fillCell finds the code and name labels again, so both methods must
    // agree on them.
    ui::setTag(code, 1);
    auto* name = new ui::Label(QRect(60, 5, 250, 32), cell->contentView());
    name->setTextAlignment(ui::TextAlignment::Left);
    name->setFontSize(18, true);
    name->setAdjustsFontSizeToFitWidth(true, 11);
    ui::setTag(name, 2);
}

void FlightSearchViewController::fillCell(ui::TableViewCell* cell, int row) {
    QString code, name;
    if (recentView()) {
        const auto& list = recents().recentAirlines();
        if (row < 0 || row >= list.size()) return;
        code = list.at(row).AirlineCode, name = list.at(row).AirlineName;
    } else {
        // The cursor must reach the row before it is read; if it cannot, the cell keeps its texts.
        if (!codes_->getCurrentCell(row)) return;
        code = codes_->code(), name = codes_->desc();
    }
    ui::viewWithTag<ui::Label>(cell, 1)->setText(code);
    ui::viewWithTag<ui::Label>(cell, 2)->setText(name);
}

void FlightSearchViewController::pickRow(int row) {
    auto& state = appDelegate();
    QString code, name;
    if (recentView()) {
        const auto& list = recents().recentAirlines();
        if (row < 0 || row >= list.size()) return;
        code = list.at(row).AirlineCode, name = list.at(row).AirlineName;
    } else {
        if (!codes_->getCurrentCell(row)) return;
        code = codes_->code(), name = codes_->desc();
    }
    // A trip flight, if set, takes the pick and the query stays untouched. With neither, the pick
    // is dropped.
    if (!cobj_) {
        if (state.history) {
            state.history->AirlineCodeDesc = name;
            state.history->AirlineCode = code;
        }
    } else {
        cobj_->AirlineCode = code;
        cobj_->AirlineName = name;
    }
}

void FlightSearchViewController::deleteRecentRow(int row) {
    RecentLists& lists = recents();
    auto& list = lists.recentAirlines();
    if (row < 0 || row >= list.size()) return;
    // The code is read while the row is still in the list; after removeAt the same index would
    // name the next airline.
    lists.deleteRecentAirlines(list.at(row).AirlineCode);
    list.removeAt(row);
}

}  // namespace jl

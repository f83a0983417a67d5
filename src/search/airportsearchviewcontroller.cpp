/*
 * Supplies the airport side of the code picker: the base class runs the list, the search bar and
 * the mode switch, and calls in here for cells, picks and deletes. Rows come from the loaded
 * recent list or from the cursor over the reference table. recentView() decides which, for drawing
 * and picking alike, so a row index means the same airport in both. A pick ends in the
 * application's state or in the trip flight.
 */
#include "airportsearchviewcontroller.h"

#include "core/appstate.h"
#include "core/codelookups.h"
#include "core/recents.h"
#include "core/tripmodel.h"
#include "platform/foundation/strings.h"
#include "screenkit/searchsupport.h"

namespace jl {

AirportSearchViewController::AirportSearchViewController(Services& services, Family family,
                                                         QObject* parent)
    : CodePickerViewController(services, family, parent) {}

// The header only declares AirportCodes, and unique_ptr needs the complete type to delete it, so
// the destructor is defined here.
AirportSearchViewController::~AirportSearchViewController() = default;

CodePickerViewController::Words AirportSearchViewController::words() const {
    return {QStringLiteral("RecentAirports"), QStringLiteral("AllAirports"),
            QStringLiteral("searchAirport"), QStringLiteral("You don't have any recent airports")};
}

void AirportSearchViewController::loadRecents() { recents().loadRecentAirports(); }

int AirportSearchViewController::recentCount() const {
    return int(recents().recentAirports().size());
}

void AirportSearchViewController::makeCodes() { codes_ = search::makeAirportCodes(); }

CodeSearchCursor* AirportSearchViewController::searchCursor() const { return codes_.get(); }

void AirportSearchViewController::buildCell(ui::TableViewCell* cell) {
    auto* code = new ui::Label(QRect(5, 7, 50, 30), cell->contentView());
    code->setTextAlignment(ui::TextAlignment::Center);
    code->setFontSize(16, true);
    code->setTextColor(Qt::black);
    // fillCell finds the labels again by tags 1 to 3. This one lies exactly over the image that
    // the base class puts into the cell first.
    ui::setTag(code, 1);
    auto* name = new ui::Label(QRect(60, 0, 250, 23), cell->contentView());
    name->setTextAlignment(ui::TextAlignment::Left);
    name->setFontSize(15, true);
    ui::setTag(name, 2);
    auto* place = new ui::Label(QRect(60, 24, 250, 18), cell->contentView());
    place->setTextAlignment(ui::TextAlignment::Left);
    place->setFontSize(14);
    place->setTextColor(Qt::gray);
    ui::setTag(place, 3);
}

void AirportSearchViewController::fillCell(ui::TableViewCell* cell, int row) {
    QString code, name, city, country;
    if (recentView()) {
        const auto& list = recents().recentAirports();
        if (row < 0 || row >= list.size()) return;
        const RecentAirports& a = list.at(row);
        code = a.AirportCode, name = a.AirportName, city = a.City, country = a.Country;
    } else {
        // getCurrentCell moves the cursor to the row and the accessors then read from there, so it
        // has to come first.
        if (!codes_->getCurrentCell(row)) return;
        code = codes_->code(), name = codes_->desc(), city = codes_->city(),
        country = codes_->country();
    }
    ui::viewWithTag<ui::Label>(cell, 1)->setText(code);
    ui::viewWithTag<ui::Label>(cell, 2)->setText(name);
    ui::viewWithTag<ui::Label>(cell, 3)->setText(QStringLiteral("%1, %2").arg(city, country));
}

void AirportSearchViewController::pickRow(int row) {
    auto& state = appDelegate();
    QString code, name, city, country;
    if (recentView()) {
        const auto& list = recents().recentAirports();
        if (row < 0 || row >= list.size()) return;
        const RecentAirports& a = list.at(row);
        code = a.AirportCode, name = a.AirportName, city = a.City, country = a.Country;
    } else {
        if (!codes_->getCurrentCell(row)) return;
        code = codes_->code(), name = codes_->desc(), city = codes_->city(),
        country = codes_->country();
    }
    // A trip flight, when one is set, takes the pick in place of the query, whose airport codes
    // then stay as they were.
    if (!currFlight_) {
        if (state.history) {
            if (airportType_ == 0) {
                state.history->DepartureCode = code;
                state.history->DepartureCodeDesc = name;
            } else {
                state.history->ArrivalCode = code;
                state.history->ArrivalCodeDesc = name;
            }
        }
    } else if (airportType_ == 0) {
        currFlight_->DAirportCode = code;
        currFlight_->DAirportName = name;
        currFlight_->DCity = city;
        currFlight_->DCountryCode = country;
    } else {
        currFlight_->AirportCode = code;
        currFlight_->AirportName = name;
        currFlight_->City = city;
        currFlight_->CountryCode = country;
    }
    state.city = city;
    state.country = country;

    // The query's window follows the hour at its departure airport, read in that
    // airport's own zone; an airport without a known zone leaves the window alone.
    if (state.history) {
        // Looked up after the pick is written, so a new departure counts at once; picking an
        // arrival or a trip airport still reads the query's departure. At 14 o'clock there, 14 / 3
        // + 1 gives window 5; hours 0 and 23 give 1 and 8.
        const QString zone = search::airportTimeZone(state.history->DepartureCode);
        if (const auto hour = search::currentHourInZone(zone))
            state.history->QueryTimePeriod = search::windowForHour(*hour);
    }
}

void AirportSearchViewController::deleteRecentRow(int row) {
    RecentLists& lists = recents();
    auto& list = lists.recentAirports();
    if (row < 0 || row >= list.size()) return;
    // The code is read from the row, so the store is told before the row goes. Taking it out of
    // the loaded list as well makes recentCount() drop, which the base class needs before it
    // removes the table row.
    lists.deleteRecentAirPort(list.at(row).AirportCode);
    list.removeAt(row);
}

}  // namespace jl

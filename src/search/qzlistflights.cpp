/*
 * Shows the flights of a status answer as a list with a map on its other side, filters them by
 * airline or status, and opens a flight's detail or a map-style chooser. viewDidLoad() prepares
 * the texts and the bar, then getListView() copies the answer and builds the table. Filtering
 * takes nothing out of that copy: updateFilterData() derives flightObjects_ from answerFlights_,
 * and rows, count and empty note follow flightObjects_. The same object serves two tables, so the
 * table callbacks tell them apart by mapTable_. The right bar button follows the side on show and
 * the state of the filter panel.
 */
#include "qzlistflights.h"

#include "core/airportcompletion.h"
#include "core/codelookups.h"
#include "core/dateformatters.h"
#include "core/flightobject.h"
#include "core/historyobj.h"
#include "core/mapstyle.h"
#include "platform/foundation/device.h"
#include "platform/foundation/runloop.h"
#include "platform/foundation/strings.h"
#include "platform/foundation/userdefaults.h"
#include "platform/ui/alertview.h"
#include "platform/ui/imageview.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/transitions.h"
#include "platform/ui/view.h"
#include "screenkit/screenmakers.h"
#include "screenkit/screenstate.h"
#include "search/mapselectview.h"
#include "services/services.h"
#include "services/status/statusservice.h"

namespace jl {
namespace {

const QColor kStripText = QColor::fromRgbF(0.192f, 0.173f, 0.173f);
const QColor kRouteText = QColor::fromRgbF(0.147f, 0.341f, 0.714f);
const QColor kTabGrey(92, 94, 101);
const QColor kPanelGrey(214, 217, 223);

constexpr int kAirportRowsTag = 11;  // overnight mark of airport rows (10 is a label there)
constexpr int kRouteRowsMarkTag = 10;

const QString kCellByRoute = QStringLiteral("CellByRoute");
const QString kCellByAirport = QStringLiteral("CellByAirport");

ui::Label* makeLabel(QWidget* parent, const QRect& frame, double size, bool bold,
                     const QColor& colour) {
    auto* l = new ui::Label(frame, parent);
    l->setFontSize(size, bold);
    l->setTextColor(colour);
    l->setAdjustsFontSizeToFitWidth(true);
    return l;
}

// "h:mm" with its AM/PM marker where the platform gives one: the estimated time
// when there is one, else the scheduled one.
QString timeText(const QString& estimated, const QString& scheduled, const QString& estMarker,
                 const QString& marker) {
    // Time and marker are chosen separately. An estimated "9:40" with no marker of its own and a
    // scheduled marker "AM" gives "9:40 AM"; with both markers empty the time stands alone.
    const QString time = !estimated.isEmpty() ? estimated : scheduled;
    if (!estMarker.isEmpty()) return time + QLatin1Char(' ') + estMarker;
    if (!marker.isEmpty()) return time + QLatin1Char(' ') + marker;
    return time;
}

}  // namespace

QZListFlights::QZListFlights(Services& services, QObject* parent)
    : ui::ViewController(parent), services_(services) {}

void QZListFlights::setUpNavigationBar() {
    segment_ = new ui::SegmentedControl({QStringLiteral("Flights"), QStringLiteral("Map")});
    segment_->resize(140, 30);
    segment_->setSegmentedControlStyle(ui::SegmentedControl::Style::Bar);
    segment_->setTintColor(ui::barTint());
    // Index 0 is the list and 1 the map, as mysegmentAction() reads them. It is set before the
    // target is added, so this first setting cannot start a flip.
    segment_->setSelectedSegmentIndex(0);
    segment_->addTarget([this] { mysegmentAction(); });
    navigationItem().titleView = segment_;
    navigationItemChanged();
    setRightButton(tr_(QStringLiteral("Filter")), &QZListFlights::filterAction);
}

QZListFlights::~QZListFlights() {
    cancelPerforms(this);
    // The map, the tables and the wheel that still exist must not call back into a list that is
    // being destroyed.
    if (FMap_) FMap_->setDelegate(nullptr);
    if (myTableView_) {
        myTableView_->setDataSource(nullptr);
        myTableView_->setDelegate(nullptr);
    }
    if (myPickerView_) myPickerView_->setDelegate(nullptr);
    if (mapTable_) {
        mapTable_->setDataSource(nullptr);
        mapTable_->setDelegate(nullptr);
    }
    // The title segment lives in the navigation bar while the list is on top and
    // belongs to nobody once the bar lets it go.
    delete segment_.data();
}

bool QZListFlights::isOvernight(FlightObject& flight) {
    // The dates are read after updateData(). They are compared as myDateFormatter() writes them,
    // so its format decides what counts as the same day. A flight with a missing or invalid date
    // is not marked as overnight.
    flight.updateData();
    const QDateTime dep = flight.depDate(), arr = flight.arrDate();
    if (!dep.isValid() || !arr.isValid()) return false;
    const DateFormatter& days = formatters::myDateFormatter();
    return days.stringFromDate(dep) != days.stringFromDate(arr);
}

// ---- set-up -----------------------------------------------------------------------------

void QZListFlights::viewDidLoad() {
    ScreenState& screens = screenState();
    screens.isAsded = false;
    // True means the filter panel is closed, so the first filterAction() opens it.
    isFilterFinished_ = true;
    storeDefaultMapStyleIfUnset(true);

    isFilterByAirline_ = true;
    selectedFilterName_.clear();
    timeDesc_.clear();
    // Periods count from 1 and the list from 0: the text for period 3 is entry 2, which is why
    // getListView() looks up period - 1.
    for (int i = 1; i <= 8; ++i) timeDesc_ << tr_(QStringLiteral("listTime%1").arg(i));
    struct Words {
        const char *code, *dep, *arr;
    };
    // The small words beside a row's times, by status code: a flight with code A reads "Departed"
    // and "Arrives". A code that is not in the table gives empty words, because value() then
    // returns an empty string.
    static const Words words[] = {
        {"S", "Departs", "Arrives"},  {"A", "Departed", "Arrives"}, {"L", "Departed", "Arrived"},
        {"C", "Departs", "Arrives"},  {"D", "Departs", "Arrives"},  {"U", "Departs", "Arrives"},
        {"R", "Departed", "Arrives"},
    };
    DepMessage_.clear();
    ArrMessage_.clear();
    for (const Words& w : words) {
        DepMessage_.insert(QString::fromLatin1(w.code), tr_(QString::fromLatin1(w.dep)));
        ArrMessage_.insert(QString::fromLatin1(w.code), tr_(QString::fromLatin1(w.arr)));
    }
    setUpNavigationBar();
    getListView();
}

void QZListFlights::getListView() {
    auto& state = appDelegate();
    // The list's own copy of the answer: the next query replaces the service's,
    // while this list stays on screen.
    const StatusReply& answer = services_.status().answer();
    // The lists are copied but the flights in them are shared pointers, so airports completed here
    // are filled into the same objects the service's answer points to.
    answerFlights_ = *answer.JetloreObjects;
    answerAirlines_ = *answer.AirlineDetailObjects;
    listViewType_ = state.listViewType;
    flightObjects_.clear();
    // An answer of one flight or none leaves the rows empty and the table shows its note. The
    // unfiltered case in updateFilterData() tests for the same number, and the two have to agree.
    if (answerFlights_.size() > 1) flightObjects_ = answerFlights_;

    const ListGeometry& g = geometry();
    QWidget* root = view();
    QWidget* host = root;
    // With a container the list is a view of its own, which can slide down for the filter panel
    // and change places with the map. Without one the table sits directly on the root view, so
    // code that moves mview_ checks it first.
    if (g.container) {
        const QRect bounds(0, 0, 320, 416);
        mview_ = new ui::View(bounds, root);
        ui::setTag(mview_, kListContainerTag);
        new ui::ImageView(bounds, QStringLiteral("dbg.png"), mview_);
        host = mview_;
    }

    myTableView_ = new ui::TableView(g.table, ui::TableView::Style::Plain, host);
    // Rows of list type 2 have an additional airline line, hence 90 instead of 75.
    // heightForRowAtIndexPath() gives the same numbers and has to change along with this.
    myTableView_->setRowHeight(listViewType_ == 2 ? 90 : 75);
    myTableView_->setBackgroundColor(Qt::white);
    auto* footer = new ui::View(QRect(0, 0, g.footerWidth, 30));
    auto* credit = new ui::Label(QRect(0, 2, g.footerWidth, 15), footer);
    credit->setText(tr_(QStringLiteral("DSQZ")));
    credit->setTextAlignment(ui::TextAlignment::Center);
    credit->setTextColor(Qt::gray);
    credit->setFontSize(12);
    myTableView_->setTableFooterView(footer);

    auto* strip = new ui::ImageView(g.strip, QStringLiteral("topstrip.png"), host);
    // The day and count labels are children of the strip, not of the badge; they lie over it
    // because they use the same x of 240 and width of 70.
    auto* badge = new ui::ImageView(QRect(240, -1, 70, 51), QStringLiteral("throw.png"), strip);

    // The strip takes its texts from the first flight. It is null when there are no rows, so each
    // use below checks it.
    std::shared_ptr<FlightObject> first =
        flightObjects_.isEmpty() ? nullptr : flightObjects_.first();
    // Has to come before the title is set, which for a list by route is made of City and DCity.
    if (first) completeAirports(*first);

    auto* title = new ui::Label(strip);
    title->setTextColor(kStripText);
    title->setShadow(Qt::white, QPoint(1, 1));
    title->setFontSize(15, true);
    title->setAdjustsFontSizeToFitWidth(true, 11);
    countLabel_ = new ui::Label(strip);
    ui::setTag(countLabel_, kCountTag);
    countLabel_->setTextAlignment(ui::TextAlignment::Center);
    countLabel_->setTextColor(Qt::white);
    countLabel_->setFontSize(10);
    countLabel_->setAdjustsFontSizeToFitWidth(true, 7);

    // This may be null. The list by airport then has no title, and its second line falls back to
    // type 0 and period 0: "Departing Flights" with no time window.
    const auto* query = state.history.get();
    // Type 0 is the list by flight and 1 the list by route; what is left takes the layout by
    // airport.
    if (listViewType_ == 0) {
        ui::setFrame(title, g.titleByFlight);
        if (first) title->setText(first->AirlineName + QLatin1Char(' ') + first->AirlineCode);
        ui::setFrame(countLabel_, QRect(240, 7, 70, 30));
    } else {
        ui::setFrame(title, listViewType_ == 1 ? g.titleByRoute : g.titleByAirport);
        if (listViewType_ == 1) {
            if (first && !first->City.isEmpty() && !first->DCity.isEmpty())
                title->setText(first->City + QLatin1Char(' ') + tr_(QStringLiteral("To")) +
                               QLatin1Char(' ') + first->DCity);
        } else if (query) {
            title->setText(query->DepartureCodeDesc);
        }
        ui::setFrame(countLabel_, QRect(240, 20, 70, 20));
        // A faint rule between the day and the count; the list by flight has no
        // day and its count stands in the middle of the badge, where the rule was.
        auto* rule = new ui::View(QRect(6, 24, 58, 1), badge);
        ui::setBackgroundColor(rule, QColor(255, 255, 255, 64));
        auto* day = new ui::Label(QRect(240, 5, 70, 20), strip);
        day->setTextAlignment(ui::TextAlignment::Center);
        day->setTextColor(Qt::white);
        day->setFontSize(12);
        day->setAdjustsFontSizeToFitWidth(true, 8);
        if (first) day->setText(first->getDepatureDateOnly());

        flightName_ = new ui::Label(strip);
        flightName_->setFontSize(12);
        flightName_->setShadow(Qt::white, QPoint(1, 1));
        flightName_->setTextColor(kStripText);
        if (listViewType_ == 1) {
            ui::setFrame(flightName_, g.nameByRoute);
            flightName_->setText(tr_(QStringLiteral("AllAirlines")));
        } else {
            ui::setFrame(flightName_, g.nameByAirport);
            flightName_->setAdjustsFontSizeToFitWidth(true, 8);
            const int type = query ? query->DepartureType : 0;
            // Periods outside 1 to 8 mean no window; the range check below keeps such a value from
            // indexing timeDesc_.
            const int period = query ? query->QueryTimePeriod : 0;
            const QString board = tr_(type == 0 ? QStringLiteral("Departing Flights")
                                                : QStringLiteral("Arriving Flights"));
            const QString window =
                period >= 1 && period <= 8 ? timeDesc_.at(period - 1) : QString();
            flightName_->setText(board + QStringLiteral("\t ") + window);
        }
        // The same text that updateFilterData() compares with to recognise that no airline is
        // chosen.
        selectedFilterName_ = tr_(QStringLiteral("AllAirlines"));
    }
    setCountLabel();

    // Attached once the list, its type and the labels are in place, because from here on the table
    // may ask for rows.
    myTableView_->setDataSource(this);
    myTableView_->setDelegate(this);
    myTableView_->reloadData();

    // The wheel's rows on the status side. Entry 0 stands for no filter; the others are compared
    // as text with getStatusMessage(), so a flight is found only if both strings are exactly
    // equal.
    statusMessages_ = {tr_(QStringLiteral("All")), tr_(QStringLiteral("Scheduled")),
                       tr_(QStringLiteral("EnRoute")), tr_(QStringLiteral("Arrived")),
                       tr_(QStringLiteral("Cancelled"))};
    myTableView_->flashScrollIndicators();
}

void QZListFlights::completeAirports(FlightObject& flight) {
    // A flight is remembered by its address and looked up once at most, even if the lookup fills
    // nothing in. The address identifies it for as long as answerFlights_ keeps the flight alive.
    // The lookup table itself is created for the first flight that needs it.
    if (completed_.contains(&flight)) return;
    completed_.insert(&flight);
    if (!lookup_) lookup_ = std::make_unique<AirportCodes>();
    completeFlightAirports(flight, *lookup_);
}

void QZListFlights::setRightButton(const QString& title, void (QZListFlights::*action)()) {
    // deleteLater() and not delete, because this often runs inside the old item's own action: a
    // tap on "Filter" calls filterAction(), which replaces the button that was tapped. Deleting it
    // at once would destroy the callback while it is still running.
    if (navigationItem().rightItem) navigationItem().rightItem->deleteLater();
    navigationItem().rightItem = new ui::BarButtonItem(
        title, ui::BarButtonItem::Style::Bordered, [this, action] { (this->*action)(); }, this);
    navigationItemChanged();
}

void QZListFlights::setCountLabel() {
    if (!countLabel_) return;
    const auto n = flightObjects_.size();
    countLabel_->setText(n == 0 ? tr_(QStringLiteral("No Flights"))
                                : QString::number(n) + QLatin1Char(' ') +
                                      tr_(QStringLiteral("Flights")));
}

// ---- life cycle ---------------------------------------------------------------------------

void QZListFlights::viewWillAppear(bool) { appDelegate().isFlightSelected = false; }

// didSelectRowAtIndexPath() leaves a picked flight selected, so the row is still marked when the
// user comes back from the detail; the mark is cleared here.
void QZListFlights::viewDidAppear(bool) {
    if (!myTableView_) return;
    const ui::IndexPath selected = myTableView_->indexPathForSelectedRow();
    if (selected.isValid()) myTableView_->deselectRowAtIndexPath(selected, true);
}

// ---- list table ---------------------------------------------------------------------------

int QZListFlights::numberOfRowsInSection(ui::TableView* table, int) {
    if (table == mapTable_) return 3;
    return int(flightObjects_.size());
}

double QZListFlights::heightForRowAtIndexPath(ui::TableView* table, const ui::IndexPath&) {
    if (table == mapTable_) return 44;
    return listViewType_ == 2 ? 90 : 75;
}

QWidget* QZListFlights::viewForFooterInSection(ui::TableView* table, int) {
    if (table != mapTable_) return nullptr;
    auto* footer = new ui::View(QRect(0, 0, 320, 35));
    auto* label = new ui::Label(QRect(20, 5, 280, 30), footer);
    label->setText(tr_(QStringLiteral("Maps displayed in the application are estimates")));
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setNumberOfLines(0);
    label->setFontSize(12);
    label->setAdjustsFontSizeToFitWidth(true);
    return footer;
}

double QZListFlights::heightForFooterInSection(ui::TableView* table, int) {
    // The chooser's note under its rows shows; the list's footer is empty room.
    return table == mapTable_ ? 35 : geometry().sectionFooterHeight;
}

QWidget* QZListFlights::viewForHeaderInSection(ui::TableView* table, int) {
    if (table == mapTable_) {
        auto* header = new ui::View(QRect(0, 0, 320, 35));
        auto* label = new ui::Label(QRect(20, 5, 280, 30), header);
        label->setText(tr_(QStringLiteral("Choose Map Style")));
        label->setTextAlignment(ui::TextAlignment::Center);
        label->setFontSize(16, true);
        label->setShadow(Qt::white, QPoint(0, 1));
        label->setAdjustsFontSizeToFitWidth(true);
        return header;
    }
    const bool empty = flightObjects_.isEmpty();
    // Asking for the header also keeps the credit line in step: with no rows the credit is hidden
    // and the note below takes the header's place, with rows it is the other way round.
    if (QWidget* credit = table->tableFooterView()) credit->setHidden(empty);
    if (!empty) return nullptr;
    auto* note = new ui::View(QRect(0, 0, 320, 44));
    auto* label = new ui::Label(QRect(0, 0, 320, 44), note);
    label->setText(tr_(QStringLiteral("NoFlightsFound")));
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setFontSize(14);
    label->setAdjustsFontSizeToFitWidth(true, 10);
    return note;
}

double QZListFlights::heightForHeaderInSection(ui::TableView* table, int) {
    if (table == mapTable_) return 35;
    // The note of an empty list shows in full; a list with rows has no header.
    return flightObjects_.isEmpty() ? 44 : 0;
}

// Makes an empty row whose parts are found again by tag: 2 the route or the airline, 3 the status,
// 4 and 5 the departure word and time, 7 and 8 the same for the arrival, and 10 the airline of an
// airport row. cellForRowAtIndexPath() fills them by these numbers, so a tag changed here must be
// changed there too.
ui::TableViewCell* QZListFlights::tableviewCellWithReuseIdentifier(const QString& identifier) {
    auto* cell = new ui::TableViewCell(ui::TableViewCell::Style::Default, identifier);
    if (geometry().rowDisclosure)
        cell->setAccessoryType(ui::TableViewCell::AccessoryType::DisclosureIndicator);
    QWidget* content = cell->contentView();
    const bool airport = identifier == kCellByAirport;
    const ListGeometry::Row& r = airport ? geometry().airportRow : geometry().routeRow;

    auto* route = makeLabel(content, r.route, 15, true, kRouteText);
    ui::setTag(route, 2);
    auto* status = makeLabel(content, r.status, 12, false, kRouteText);
    status->setTextAlignment(ui::TextAlignment::Right);
    ui::setTag(status, 3);
    if (airport) {
        auto* airline = makeLabel(content, r.airline, 13, false, Qt::black);
        ui::setTag(airline, 10);
    }
    ui::setTag(makeLabel(content, r.depWord, 12, false, Qt::gray), 4);
    ui::setTag(makeLabel(content, r.depTime, 18, true, Qt::black), 5);
    ui::setTag(makeLabel(content, r.arrWord, 12, false, Qt::gray), 7);
    ui::setTag(makeLabel(content, r.arrTime, 18, true, Qt::black), 8);
    auto* mark = new ui::ImageView(r.mark, QStringLiteral("overnight.png"), content);
    mark->setHidden(true);
    ui::setTag(mark, airport ? kAirportRowsTag : kRouteRowsMarkTag);
    return cell;
}

ui::TableViewCell* QZListFlights::cellForRowAtIndexPath(ui::TableView* table,
                                                        const ui::IndexPath& path) {
    if (table == mapTable_) {
        static const char* const keys[] = {"Standard", "Satelite", "Hybrid"};
        ui::TableViewCell* cell = table->dequeueReusableCellWithIdentifier(QStringLiteral("Cell"));
        if (!cell) {
            cell = new ui::TableViewCell(ui::TableViewCell::Style::Default, QStringLiteral("Cell"));
            cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::Blue);
        }
        cell->textLabel()->setText(
            path.row >= 0 && path.row < 3 ? tr_(QString::fromLatin1(keys[path.row])) : QString());
        // The stored style is the row plus 1, so a stored 3 checks row 2. It is set both ways
        // because the cell may be a reused one.
        cell->setAccessoryType(storedMapStyleValue() == path.row + 1
                                   ? ui::TableViewCell::AccessoryType::Checkmark
                                   : ui::TableViewCell::AccessoryType::None);
        return cell;
    }
    if (path.row < 0 || path.row >= flightObjects_.size()) return nullptr;
    // The member shares ownership of the flight whose row was built last, which keeps the
    // reference below valid while the row is filled.
    flightObject_ = flightObjects_.at(path.row);
    FlightObject& f = *flightObject_;
    // Airports are completed as rows are asked for and not for the whole answer at once; a flight
    // that already has its DCity needs no lookup.
    if (f.DCity.isEmpty()) completeAirports(f);

    const bool airport = listViewType_ == 2;
    // The two kinds of row need separate identifiers: tag 10 is a label in an airport row and the
    // overnight image in a route row, so a cell reused across kinds would not have the parts
    // expected below.
    const QString& ident = airport ? kCellByAirport : kCellByRoute;
    ui::TableViewCell* cell = table->dequeueReusableCellWithIdentifier(ident);
    if (!cell) cell = tableviewCellWithReuseIdentifier(ident);
    auto label = [cell](int tag) { return ui::viewWithTag<ui::Label>(cell->contentView(), tag); };

    const QString airlineAndNumber = f.AirlineName + QLatin1Char(' ') + f.FlightNumber;
    // In a list by route the cities stand in the strip, and the row names the airline and flight
    // number instead. The other two types show the route in this label.
    if (listViewType_ == 1) {
        label(2)->setText(airlineAndNumber);
    } else {
        // Cities when both are known; otherwise the airport codes, so a reused row
        // never keeps another flight's route.
        const bool cities = !f.City.isEmpty() && !f.DCity.isEmpty();
        const QString from = cities ? f.City : f.AirportCode;
        const QString to = cities ? f.DCity : f.DAirportCode;
        label(2)->setText(from + QLatin1Char(' ') + tr_(QStringLiteral("To")) + QLatin1Char(' ') +
                          to);
    }
    label(3)->setText(f.getStatusMessage().toUpper());
    if (airport) label(10)->setText(airlineAndNumber);
    label(4)->setText(DepMessage_.value(f.StatusCode));
    label(5)->setText(timeText(f.getEstimatedDepatureDateShortWithOutAMPM(),
                               f.getDepatureDateShortWithOutAMPM(),
                               f.getEstimatedDepatureDateOnlyAMPM(), f.getDepatureDateOnlyAMPM()));
    label(7)->setText(ArrMessage_.value(f.StatusCode));
    label(8)->setText(timeText(f.getEstimatedArrivalDateShortWithOutAMPM(),
                               f.getArrivalDateShortWithOutAMPM(),
                               f.getEstimatedArrivalDateOnlyAMPM(), f.getArrivalDateOnlyAMPM()));
    // The mark is set both ways, so a reused row loses the one left by the flight it showed
    // before.
    if (auto* mark = ui::viewWithTag<ui::ImageView>(cell->contentView(),
                                                    airport ? kAirportRowsTag : kRouteRowsMarkTag))
        mark->setHidden(!isOvernight(f));
    return cell;
}

void QZListFlights::didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& path) {
    if (table == mapTable_) {
        table->deselectRowAtIndexPath(path, true);
        // Read before the pick is stored, to find the row that loses its mark: with 3 stored and
        // row 0 picked, row 2 is cleared, row 0 is checked and 1 is stored.
        const qint64 stored = storedMapStyleValue();
        if (stored != path.row + 1) {
            if (stored >= 1 && stored <= 3)
                if (auto* old = table->cellForRowAtIndexPath({path.section, int(stored - 1)}))
                    old->setAccessoryType(ui::TableViewCell::AccessoryType::None);
            if (auto* cell = table->cellForRowAtIndexPath(path))
                cell->setAccessoryType(ui::TableViewCell::AccessoryType::Checkmark);
        }
        UserDefaults::standard().setInteger(kSelectMapStyleKey, path.row + 1);
        // Called after the store, so that the new style is already in the defaults. MapSelectView
        // reaches the same method through its target.
        backToRoot();
        return;
    }
    if (path.row < 0 || path.row >= flightObjects_.size()) return;
    // A copy of the shared pointer, so the flight stays alive here whatever happens to
    // flightObjects_.
    const auto flight = flightObjects_.at(path.row);
    auto& state = appDelegate();
    // Set for each picked flight, before its outcome is judged. A flight whose outcome has an
    // alert text shows that alert and the list stays; only an empty key leads on to the detail
    // screen.
    state.selectedFlightObject = flight;
    if (const QString alert = alertKey(statusOutcome(*flight)); !alert.isEmpty()) {
        ui::AlertView::alertMe(tr_(alert));
    } else {
        ui::ViewController* detail = screens::makeFlightStatus(services_, flight, isFromTrips_);
        if (navigationController()) navigationController()->pushViewController(detail, true);
    }
}

// ---- list and map ---------------------------------------------------------------------------

void QZListFlights::mysegmentAction() {
    // The chooser does not survive a flip. The pointer has to be cleared as well, because
    // createMapSelectView() returns at once while it is set and would never build a new one.
    if (SelectView_) {
        SelectView_->hide();
        SelectView_->deleteLater();
        SelectView_ = nullptr;
    }
    QWidget* root = view();
    // The callbacks of the flip may run after the list is gone, so they hold a guarded pointer and
    // test it first.
    QPointer<QZListFlights> self(this);
    switch (segment_->selectedSegmentIndex()) {
        case 0:
            // The filter panel may have been left open when the user went to the map. Its button
            // then has to read "Done" again, since the next filterAction() will close the panel.
            if (isFilterFinished_)
                setRightButton(tr_(QStringLiteral("Filter")), &QZListFlights::filterAction);
            else
                setRightButton(QStringLiteral("Done"), &QZListFlights::filterAction);
            ui::transitionWithView(root, 0.75, ui::ViewAnimationTransition::FlipFromLeft, [self] {
                if (!self) return;
                if (self->mapView_) self->mapView_->lower();
                if (self->mview_) self->mview_->raise();
                // An open filter panel stays over the list.
                if (self->filterView_) self->filterView_->raise();
            });
            break;
        case 1:
            // The map is built on the first flip to it, inside the transition. Until that is over
            // a spinner stands in for the button, and updateBar() replaces it at the end; later
            // flips find the map there and set the button at once.
            if (mapView_) {
                setRightButton(tr_(QStringLiteral("Map Style")),
                               &QZListFlights::mapSelectionAction);
            } else {
                if (navigationItem().rightItem) navigationItem().rightItem->deleteLater();
                navigationItem().rightItem = ui::BarButtonItem::spinner(this);
                navigationItemChanged();
            }
            ui::transitionWithView(
                root, 0.75, ui::ViewAnimationTransition::FlipFromRight,
                [self] {
                    if (!self) return;
                    if (self->mview_) self->mview_->lower();
                    if (!self->mapView_) self->getMapSide();
                    // Checked again, because getMapSide() may come back without having set a map
                    // view.
                    if (self->mapView_) self->mapView_->raise();
                },
                [self] {
                    if (self) self->updateBar();
                });
            break;
        default:
            break;
    }
}

void QZListFlights::updateBar() {
    // Only while the map is the side on show (the user may have flipped back).
    if (mapView_ && segment_ && segment_->selectedSegmentIndex() == 1)
        setRightButton(tr_(QStringLiteral("Map Style")), &QZListFlights::mapSelectionAction);
}

void QZListFlights::createMapSelectView() {
    // One chooser at a time: an existing one is kept with its table, and the caller shows it
    // again.
    if (SelectView_) return;
    SelectView_ = new ui::View(QRect(0, 0, 320, 416), view());
    ui::setBackgroundColor(SelectView_, QColor(0, 0, 0, 0));
    // Starts at y 416, just below the 416 points of its parent, and so out of view.
    // mapSelectionAction() slides it up to 208, where 208 + 208 = 416 puts its lower edge on the
    // parent's. Tag 1 is how both slides find it.
    auto* panel = new ui::View(QRect(0, 416, 320, 208), SelectView_);
    ui::setTag(panel, 1);
    ui::setBackgroundColor(panel, ui::groupTableViewBackgroundColor());
    mapTable_ = new ui::TableView(QRect(0, 0, 320, 208), ui::TableView::Style::Grouped, panel);
    mapTable_->setScrollEnabled(false);
    mapTable_->setDataSource(this);
    mapTable_->setDelegate(this);
    mapTable_->reloadData();
    SelectView_->show();
    SelectView_->raise();
}

void QZListFlights::doneButAction() {
    if (SelectView_) {
        // mysegmentAction() may clear SelectView_ during the half second of the slide, so the end
        // of the animation works on a guarded pointer of its own.
        QPointer<QWidget> dim = SelectView_;
        QWidget* panel = ui::viewWithTag(SelectView_, 1);
        ui::animateWithDuration(
            SelectView_, 0.5,
            [panel] {
                if (panel) panel->move(0, 416);
            },
            [dim] {
                // Down and clear: the map under it takes the taps again.
                if (!dim) return;
                ui::setBackgroundColor(dim, QColor(0, 0, 0, 0));
                dim->hide();
            });
    }
    setRightButton(tr_(QStringLiteral("Map Style")), &QZListFlights::mapSelectionAction);
}

void QZListFlights::mapSelectionAction() {
    isMapSelected_ = true;
    // Version 3.0 itself still takes this branch, with the chooser sliding up over the map; higher
    // versions present the separate picker.
    if (DeviceProfile::current().systemVersion <= 3.0) {
        createMapSelectView();
        // Needed for a chooser that already existed: doneButAction() has hidden it, and
        // createMapSelectView() leaves it as it is.
        SelectView_->show();
        SelectView_->raise();
        QWidget* panel = ui::viewWithTag(SelectView_, 1);
        ui::setBackgroundColor(SelectView_, QColor(0, 0, 0, 128));
        ui::animateWithDuration(SelectView_, 0.5, [panel] {
            if (panel) panel->move(0, 208);
        });
        setRightButton(QStringLiteral("Done"), &QZListFlights::doneButAction);
        return;
    }
    presentMapStylePicker();
}

void QZListFlights::presentMapStylePicker() {
    auto* picker = new MapSelectView;
    picker->setTarget(this);
    // The navigation controller is preferred as the host, so that the picture below shows its
    // whole view and not the list's alone; without one the list presents the picker itself.
    ViewController* host = navigationController();
    if (!host) host = this;
    QWidget* page = host->view();
    // Taken before the picker is presented, while the page still looks as the user left it. The
    // picker keeps the picture and paints it as the curled page over its rows.
    picker->setCoveredPage(page->grab());
    // The page curls up part of the way and shows the picker under it.
    QWidget* window = page->window();
    ui::transitionWithView(window, 0.5, ui::ViewAnimationTransition::PartialCurlUp,
                           [host, picker] { host->presentModalViewController(picker, true); });
}

// ---- filter -------------------------------------------------------------------------------

void QZListFlights::createFilterView() {
    // Built on first use and then kept, so the chosen tab and the wheel are still there when the
    // panel is opened again.
    if (filterView_) return;
    const ListGeometry& g = geometry();
    filterView_ = new ui::View(g.panel, view());
    ui::setBackgroundColor(filterView_, kPanelGrey);
    new ui::ImageView(QRect(0, 0, 320, 44), QStringLiteral("filterbg.png"), filterView_);
    // Made before the tab labels and therefore stacked beneath them, so the white text stays
    // readable on it. setTabLook() finds it by its tag and moves it under the chosen tab.
    auto* marker = new ui::ImageView(QRect(g.airlinesTabX, 8, 90, 24),
                                     QStringLiteral("filterselected.png"), filterView_);
    ui::setTag(marker, g.markerTag);
    auto tab = [this](int x, const QString& key, int tag, void (QZListFlights::*action)()) {
        auto* label = new ui::Label(QRect(x, 9, 90, 20), filterView_);
        label->setText(tr_(key));
        label->setFontSize(13, true);
        label->setTextAlignment(ui::TextAlignment::Center);
        label->setAdjustsFontSizeToFitWidth(true, 9);
        // The label only carries the text: clicks pass through it, and the button made after it
        // covers the tab and takes them.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        ui::setTag(label, tag);
        auto* button = new ui::Button(ui::Button::Type::Custom, filterView_);
        button->setGeometry(x, 0, 90, 40);
        button->addTarget([this, action] { (this->*action)(); });
    };
    tab(g.airlinesTabX, QStringLiteral("Airlines"), kAirlinesTabTag,
        &QZListFlights::filterByAirline);
    tab(g.statusTabX, QStringLiteral("Status"), kStatusTabTag, &QZListFlights::filterByStatus);
    // Agrees with isFilterByAirline_, which viewDidLoad() sets to true.
    setTabLook(true);

    myPickerView_ = new ui::PickerView(filterView_);
    myPickerView_->setGeometry(g.picker);
    myPickerView_->setShowsSelectionIndicator(true);
    myPickerView_->setDelegate(this);
    filterView_->show();
}

// Changes the look only. What the wheel offers depends on isFilterByAirline_, which the callers
// set themselves.
void QZListFlights::setTabLook(bool airlines) {
    if (!filterView_) return;
    const ListGeometry& g = geometry();
    if (auto* marker = ui::viewWithTag(filterView_, g.markerTag))
        ui::setFrame(marker, QRect(airlines ? g.airlinesTabX : g.statusTabX, 8, 90, 24));
    if (auto* a = ui::viewWithTag<ui::Label>(filterView_, kAirlinesTabTag))
        a->setTextColor(airlines ? Qt::white : kTabGrey);
    if (auto* s = ui::viewWithTag<ui::Label>(filterView_, kStatusTabTag))
        s->setTextColor(airlines ? kTabGrey : Qt::white);
}

void QZListFlights::filterAction() {
    createFilterView();
    // The state before this tap, not after it: true means the panel is on screen and this call
    // closes it. On the first tap isFilterFinished_ is true, so this is false and the panel comes
    // in.
    const bool open = !isFilterFinished_;
    QPointer<QZListFlights> self(this);
    ui::animateWithDuration(view(), 0.3, [self, open] {
        if (!self) return;
        QWidget* list = self->mview_;
        // With the panel on screen the list moves down by its height, and the table shrinks from
        // 366 to 110 points. At full height its last rows would end up below the visible area, out
        // of reach of scrolling.
        const int table = open ? 366 : 110;
        if (open) {
            self->filterView_->move(0, -QZListFlights::kPanelHeight);
            if (list) list->move(0, 0);
        } else {
            if (list) list->move(0, QZListFlights::kPanelHeight);
            self->filterView_->move(0, 0);
        }
        if (self->myTableView_) {
            const QRect f = self->myTableView_->geometry();
            self->myTableView_->setGeometry(f.x(), f.y(), f.width(), table);
        }
    });
    filterView_->raise();
    // The closing call sets this to true and the opening call to false. The animation has its own
    // copy of the old state, so it does not matter whether its block runs before or after this
    // line.
    isFilterFinished_ = open;
    setRightButton(open ? tr_(QStringLiteral("Filter")) : QStringLiteral("Done"),
                   &QZListFlights::filterAction);
    if (isFilterFinished_) {
        // Just closed.
        screenState().isAsded = false;
        // The airport map is redrawn once, when the panel closes, and not at each turn of the
        // wheel. didSelectRow() sets isPickerSelected_, so opening and closing the panel without a
        // pick redraws nothing.
        if (appDelegate().StatusQuery == 2 && isPickerSelected_) {
            redrawAirportMapAfterFilter();
            // Drawn for this pick: a later close without a new pick leaves the map.
            isPickerSelected_ = false;
        }
    }
}

void QZListFlights::filterByAirline() {
    // The flag goes first, because the wheel reads its row count and titles through it while
    // reloading. Changing tabs does not filter by itself: the rows stay as they are until
    // didSelectRow() runs.
    isFilterByAirline_ = true;
    setTabLook(true);
    if (myPickerView_) myPickerView_->reloadAllComponents();
}

void QZListFlights::filterByStatus() {
    isFilterByAirline_ = false;
    setTabLook(false);
    if (myPickerView_) myPickerView_->reloadAllComponents();
}

int QZListFlights::numberOfRowsInComponent(ui::PickerView*, int) {
    // The airline side has one row more than there are airlines, as row 0 is "AllAirlines". Four
    // airlines make five rows, and row 4 is entry 3. The status texts already hold their own "All"
    // as entry 0.
    return isFilterByAirline_ ? int(answerAirlines_.size()) + 1 : int(statusMessages_.size());
}

QString QZListFlights::titleForRow(ui::PickerView*, int row, int) {
    if (isFilterByAirline_) {
        if (row == 0) return tr_(QStringLiteral("AllAirlines"));
        // A row past the end or an empty entry gets a blank title; value() does the same on the
        // status side.
        if (row > 0 && row <= answerAirlines_.size() && answerAirlines_.at(row - 1))
            return answerAirlines_.at(row - 1)->Name;
        return {};
    }
    return statusMessages_.value(row);
}

void QZListFlights::didSelectRow(ui::PickerView* picker, int, int) {
    // The row is asked of the wheel and not taken from the arguments. Without a wheel it becomes
    // -1 and nothing changes.
    const int row = picker ? picker->selectedRowInComponent(0) : -1;
    if (row < 0) return;
    if (isFilterByAirline_) {
        // Row 0, a row out of range and an empty entry all fall back to "AllAirlines", which
        // updateFilterData() takes as no filter.
        const bool airline =
            row > 0 && row <= answerAirlines_.size() && answerAirlines_.at(row - 1);
        selectedFilterName_ =
            airline ? answerAirlines_.at(row - 1)->Name : tr_(QStringLiteral("AllAirlines"));
        if (flightName_) flightName_->setText(selectedFilterName_);
    } else {
        if (row >= statusMessages_.size()) return;
        selectedFilterName_ = statusMessages_.at(row);
        if (flightName_)
            flightName_->setText(selectedFilterName_ + QLatin1Char(' ') +
                                 tr_(QStringLiteral("Flights")));
    }
    updateFilterData();
    isPickerSelected_ = true;
}

void QZListFlights::updateFilterData() {
    // Each pass starts from the whole answer and not from the rows on show, so a new filter
    // replaces the last one. Picking an airline and then the status "Cancelled" lists the
    // cancelled flights of all airlines.
    const QString& name = selectedFilterName_;
    if (isFilterByAirline_ && name != tr_(QStringLiteral("AllAirlines"))) {
        FlightList shown;
        for (const auto& f : answerFlights_) {
            if (!f) continue;
            // A flight also counts for an airline that only shares its code: if its own
            // AirlineName differs but one of its codeshare entries has the chosen name, it is
            // listed. The codeshare list may be null, and then the flight's own name alone
            // decides.
            bool match = f->AirlineName == name;
            if (!match && f->FlightHistoryCodeshare) {
                for (const auto& share : *f->FlightHistoryCodeshare)
                    if (share && share->AirlineName == name) {
                        match = true;
                        break;
                    }
            }
            if (match) shown.append(f);
        }
        flightObjects_ = shown;
    } else if (!isFilterByAirline_ && name != tr_(QStringLiteral("All"))) {
        // Both sides of the comparison are display texts, so this relies on statusMessages_ being
        // worded exactly as getStatusMessage() words it.
        FlightList shown;
        for (const auto& f : answerFlights_)
            if (f && f->getStatusMessage() == name) shown.append(f);
        flightObjects_ = shown;
    } else if (answerFlights_.size() > 1) {
        flightObjects_ = answerFlights_;
    }
    if (myTableView_) {
        myTableView_->flashScrollIndicators();
        // The credit line shows under rows; an empty list shows its note instead.
        if (QWidget* credit = myTableView_->tableFooterView())
            credit->setHidden(flightObjects_.isEmpty());
    }
    // Count and rows are refreshed only now that flightObjects_ is final. The reload also asks for
    // the header again, which brings in the empty note or takes it away.
    setCountLabel();
    if (myTableView_) myTableView_->reloadData();
}

}  // namespace jl

/*
 * Runs a search form whose table is rebuilt from two shared things: the application's StatusQuery,
 * which fixes which rows exist, and the current HistoryObj, which holds their values. Picking a
 * segment or changing a value writes to those and then reloads, so the cells keep no state of
 * their own. A press on Status checks the fields, builds a request text and hands it to the status
 * client, whose answer comes back through a callback and ends in an alert, a detail screen or a
 * list. Appearing and disappearing bracket the notification subscription and the wait for an
 * answer. Several steps are virtual so that a second form family can reuse the flow.
 */
#include "searchflightviewcontroller.h"

#include "core/appstate.h"
#include "core/historyobj.h"
#include "core/notificationnames.h"
#include "core/queryformat.h"
#include "core/recents.h"
#include "core/servicevalues.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/device.h"
#include "platform/foundation/notifications.h"
#include "platform/foundation/strings.h"
#include "platform/ui/imageview.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "screenkit/screenmakers.h"
#include "screenkit/screenstate.h"
#include "screenkit/searchsupport.h"
#include "search/airportsearchviewcontroller.h"
#include "search/dateselectviewcontroller.h"
#include "search/flightnoviewcontroller.h"
#include "search/flightsearchviewcontroller.h"
#include "search/qzlistflights.h"
#include "search/timeselectviewcontroller.h"
#include "services/services.h"

namespace jl {
namespace {

const QColor kGrey(128, 128, 128);
const QColor kSectionTitle = QColor::fromRgbF(0.192f, 0.173f, 0.173f);
const QColor kAddTripTitle = QColor::fromRgbF(0.147f, 0.341f, 0.714f);

bool missing(const QString& s) { return s.isEmpty(); }

}  // namespace

// The callback given to query_ captures this. Since query_ is the last member declared, it is
// built after the other members and destroyed before them, so history_ and the rest still exist
// for as long as the client does. Keep it last when adding fields.
SearchFlightViewController::SearchFlightViewController(Services& services, QObject* parent)
    : ui::ViewController(parent),
      services_(services),
      query_(services.status(), [this](const StatusReply& a) { jetloreReady(a); }) {
    // Loads the texts listTime1 to listTime8 in order, so period p is found at index p - 1.
    // windowText() relies on this order and on there being eight entries.
    for (int i = 1; i <= 8; ++i) timeDesc_ << tr_(QStringLiteral("listTime%1").arg(i));
    // Without date templates dayText() has to build the day's wording itself; the answer is taken
    // once here and kept for the life of the form.
    isOldVersion_ = !search::hasDateTemplates();
}

SearchFlightViewController::~SearchFlightViewController() {
    // Covers a form destroyed while still on screen, when viewWillDisappear has not run: the
    // observer's lambda holds this and must not outlive it.
    unsubscribe();
    // The table belongs to the view's widgets and may outlive the controller, so its raw pointers
    // back to this object are cleared. flightTable_ is a QPointer and reads as null if the table
    // was deleted first or viewDidLoad never ran.
    if (flightTable_) {
        flightTable_->setDataSource(nullptr);
        flightTable_->setDelegate(nullptr);
    }
}

// ---- life cycle -----------------------------------------------------------------------

void SearchFlightViewController::viewDidLoad() {
    history_ = appDelegate().history;
    setTitle(tr_(QStringLiteral("Jetlore")));
    navigationItem().leftItem = new ui::BarButtonItem(
        tr_(QStringLiteral("Trips")), ui::BarButtonItem::Style::Bordered,
        [this] { closeButAction(); }, this);
    navigationItemChanged();
    ui::setBackgroundColor(view(), ui::groupTableViewBackgroundColor());

    // The header's 65 points hold the segmented control, which starts at 20 and is 44 high, thus
    // ending at 64. A change of one of these numbers needs a look at the others.
    makeFlightTable(view(), QRect(0, 0, 320, 416), QRect(0, 0, 320, 65), 20);
    setDefaultWindow();
}

void SearchFlightViewController::makeFlightTable(QWidget* parent, const QRect& tableFrame,
                                                 const QRect& headerFrame, int segmentTop) {
    flightTable_ = new ui::TableView(tableFrame, ui::TableView::Style::Grouped, parent);
    flightTable_->setDataSource(this);
    flightTable_->setDelegate(this);
    flightTable_->setRowHeight(44);

    auto* header = new ui::View(headerFrame);
    // The order of the segments is the meaning of StatusQuery throughout this class: 0 asks by
    // flight, 1 by route, 2 by airport. segmentAction() stores the index as it is, so reordering
    // the titles would change which rows and which query a segment gives.
    segmentedControl_ =
        new ui::SegmentedControl({tr_(QStringLiteral("Flight")), tr_(QStringLiteral("Route")),
                                  tr_(QStringLiteral("Airport"))},
                                 header);
    segmentedControl_->setGeometry(10, segmentTop, 300, 44);
    segmentedControl_->setSegmentedControlStyle(ui::SegmentedControl::Style::Plain);
    // The kind of query lives in the application state and not in the form, so a newly built form
    // opens on the kind chosen last.
    segmentedControl_->setSelectedSegmentIndex(appDelegate().StatusQuery);
    segmentedControl_->addTarget([this] { segmentAction(); });
    flightTable_->setTableHeaderView(header);
}

// Overwrites any period already in the history, so it belongs to the set-up of the form and not to
// a reload. It works on the delegate's history directly and does nothing when there is none.
void SearchFlightViewController::setDefaultWindow() {
    auto& state = appDelegate();
    if (!state.history) return;
    const QString zone = search::airportTimeZone(state.history->DepartureCode);
    // The airport's local hour counts when it can be found; an empty result for an unknown zone
    // falls back to the hour of the device.
    const int hour = search::currentHourInZone(zone).value_or(search::currentDeviceHour());
    state.history->QueryTimePeriod = search::windowForHour(hour);
}

// The flag makes this and unsubscribe() harmless to call twice. Without it a second appearance
// with no disappearance between would register the observer again, and one notification could run
// eariseData() twice.
void SearchFlightViewController::subscribe() {
    if (subscribed_) return;
    subscribed_ = true;
    auto& nc = NotificationCenter::defaultCenter();
    nc.addObserver(this, QString::fromLatin1(kClearHistoryDataNotification),
                   [this](const Notification&) { eariseData(); });
}

void SearchFlightViewController::unsubscribe() {
    if (!subscribed_) return;
    subscribed_ = false;
    NotificationCenter::defaultCenter().removeObserver(this);
}

void SearchFlightViewController::viewWillAppear(bool) {
    subscribe();
    // The date rules depend on the kind of query, so they are applied before the reload; otherwise
    // the day row would show a date that the rules are about to change.
    if (history_) search::applyDateRules(*history_, appDelegate().StatusQuery);
    reload();
}

// Runs when a picker is pushed as well as when the form is closed, so both end the subscription
// and the wait for a running query. viewWillAppear subscribes again, but a forgotten query is not
// taken up again.
void SearchFlightViewController::viewWillDisappear(bool) {
    unsubscribe();
    leaveQuery();
}

void SearchFlightViewController::viewDidAppear(bool) {
    // A row stays selected while its picker is open. On return the selection is faded out here,
    // which shows the user which row was just edited; with no selected row there is nothing to
    // undo.
    const ui::IndexPath selected = flightTable_->indexPathForSelectedRow();
    if (selected.isValid()) {
        flightTable_->deselectRowAtIndexPath(selected, true);
        flightTable_->flashScrollIndicators();
    }
    // The delegate's history may have been replaced by another object while the form was covered,
    // so the pointer is taken again before the rows are drawn once more.
    history_ = appDelegate().history;
    reload();
}

void SearchFlightViewController::reload() {
    if (flightTable_) flightTable_->reloadData();
}

// ---- actions --------------------------------------------------------------------------

void SearchFlightViewController::segmentAction() {
    // StatusQuery has to be stored first: applyDateRules() is given it, and the reload asks
    // numberOfSectionsInTableView() and rowAt(), which both read it from the application state.
    appDelegate().StatusQuery = segmentedControl_->selectedSegmentIndex();
    if (history_) search::applyDateRules(*history_, appDelegate().StatusQuery);
    reload();
    flightTable_->flashScrollIndicators();
}

void SearchFlightViewController::exchangeButtonAction() {
    if (!history_) return;
    HistoryObj& h = *history_;
    // One filled side is enough to swap. With JFK as departure and no arrival, the result is JFK
    // as arrival and an empty departure; only when both are empty is there nothing to do.
    if (missing(h.DepartureCode) && missing(h.ArrivalCode)) return;
    std::swap(h.DepartureCode, h.ArrivalCode);
    // Code and description are drawn side by side in one row by codeCell(), so they have to move
    // together, or a badge would stand beside the name of the other airport.
    std::swap(h.DepartureCodeDesc, h.ArrivalCodeDesc);
    reload();
}

// Goes from the form to a sent query in fixed steps: the family's preparation, the check that no
// query runs, the check of the fields for the chosen kind, the request text, then the send. A
// missing field shows one alert and returns, so the fields are reported one at a time, in the
// order of the rows.
void SearchFlightViewController::getJetlore() {
    prepareQuery();
    auto& state = appDelegate();
    state.isFromTrips = false;
    // Comes before the field checks, so a second press on Status during a running query is ignored
    // quietly, without an alert about the form.
    if (!query_.arm()) return;  // a query runs
    if (!history_) return;
    HistoryObj& h = *history_;
    const QDate today = search::dayOf(search::today());

    QString url;
    // Only the flight query passes this to urlForQuery(), which may set it; for route and airport
    // queries it goes out as false.
    bool above = false;
    switch (state.StatusQuery) {
        case 0: {
            if (missing(h.AirlineCode)) {
                search::alertMe(QStringLiteral("SelectAirline"));
                return;
            }
            if (missing(h.FlightNumber)) {
                search::alertMe(QStringLiteral("EnterFlightNumber"));
                return;
            }
            // Catches text that is not empty but has the integer value 0, which the check for a
            // missing number lets through. It has an alert of its own, since the user did enter
            // something.
            if (service::intValue(h.FlightNumber) == 0) {
                search::alertMe(QStringLiteral("Entervalidflightnumber"));
                return;
            }
            url = query::urlForQuery(h, 0, today, &above);
            state.listViewType = 0;
            break;
        }
        case 1:
            if (missing(h.DepartureCode)) {
                search::alertMe(QStringLiteral("SelectDepartureAirport"));
                return;
            }
            if (missing(h.ArrivalCode)) {
                search::alertMe(QStringLiteral("SelectArrivalAirport"));
                return;
            }
            url = query::urlForQuery(h, 1, today);
            state.listViewType = 1;
            services_.recents().saveRecentAirport(h.DepartureCodeDesc, h.DepartureCode, state.city,
                                                  state.country);
            services_.recents().saveRecentAirport(h.ArrivalCodeDesc, h.ArrivalCode, state.city,
                                                  state.country);
            break;
        // Any StatusQuery other than 0 and 1 is handled as an airport query, the same fallback
        // that rowAt() uses, so the checked field is the one shown.
        default:
            if (missing(h.DepartureCode)) {
                search::alertMe(QStringLiteral("SelectAirport"));
                return;
            }
            url = query::urlForQuery(h, 2, today);
            state.listViewType = 2;
            services_.recents().saveRecentAirport(h.DepartureCodeDesc, h.DepartureCode, state.city,
                                                  state.country);
            break;
    }

    willSendQuery();
    // The kind of query and the history travel with the request, next to its text. history_ is a
    // shared pointer, so the object stays alive for the request even if the form takes up another
    // one meanwhile.
    query_.send({url, above, state.StatusQuery, history_});
    if (state.StatusQuery == 0)
        services_.recents().saveRecentAirline(h.AirlineCodeDesc, h.AirlineCode);
    didSendQuery();
}

void SearchFlightViewController::didSendQuery() {
    auto* spinner = ui::BarButtonItem::spinner(this);
    navigationItem().rightItem = spinner;
    navigationItemChanged();
}

// Can be called when no spinner is shown, as it returns on an empty right item. Whatever stands in
// that place is removed, so a subclass that puts another button there must override this.
void SearchFlightViewController::stopSpinner() {
    if (!navigationItem().rightItem) return;
    // deleteLater() puts the deletion off until control is back in the event loop, so the old item
    // still exists while the navigation bar is told to drop it.
    navigationItem().rightItem->deleteLater();
    navigationItem().rightItem = nullptr;
    navigationItemChanged();
}

// The wait is tested first, so that leaving an idle form does not touch the navigation bar.
void SearchFlightViewController::leaveQuery() {
    if (!query_.isWaiting()) return;
    query_.forget();
    stopSpinner();
}

QColor SearchFlightViewController::placeholderColor() const { return kGrey; }

// The spinner goes first, whatever the outcome, because the paths below return early. The trip
// flight selected earlier is also cleared before the outcome is looked at, so even an answer that
// ends in an alert drops it.
void SearchFlightViewController::jetloreReady(const StatusReply& answer) {
    auto& state = appDelegate();
    ScreenState& screens = screenState();
    stopSpinner();
    state.selectedTripFlight.reset();
    if (!answerHasFlights(answer)) return;
    if (answer.outcome == QueryOutcome::OneFlight) {
        ui::ViewController* detail =
            screens::makeFlightStatus(services_, answer.flight, state.isFromTrips);
        if (navigationController()) navigationController()->pushViewController(detail, true);
        return;
    }
    // The result list is a separate screen, so the choice between departures and arrivals is
    // handed over through the shared screen state. It has to be set before the list is created and
    // pushed; without a history it is 0, the Departures segment.
    screens.deparatureType = history_ ? history_->DepartureType : 0;
    QZListFlights* list = DeviceProfile::current().systemVersion >= 4.0
                              ? new QZListFlights_4(services_)
                              : new QZListFlights(services_);
    list->setIsFromTrips(state.isFromTrips);
    navigationItem().backTitle = tr_(QStringLiteral("Back"));
    if (navigationController()) navigationController()->pushViewController(list, true);
}

bool SearchFlightViewController::answerHasFlights(const StatusReply& answer) {
    // Happens before the outcome is judged, so an answer that ends in an alert also replaces the
    // selected flight if it carries one. An answer without a flight leaves the earlier selection
    // in place.
    if (answer.flight) appDelegate().selectedFlightObject = answer.flight;
    // There is no default case, so a compiler that warns about unhandled enumerators will point
    // here when QueryOutcome grows. Until it is listed, a new outcome would fall through and count
    // as having flights.
    switch (answer.outcome) {
        case QueryOutcome::NoAnswer:
        case QueryOutcome::NoFlight:
        case QueryOutcome::NotOperating:
        case QueryOutcome::NotAvailable:
            search::alertMe(alertKey(answer.outcome));
            return false;
        case QueryOutcome::OneFlight:
        case QueryOutcome::SeveralFlights:
            break;
    }
    return true;
}

// Answers the notification that the history data was cleared. It takes the delegate's object
// afresh, as the one held may no longer be current, and sets the day to today before redrawing.
void SearchFlightViewController::eariseData() {
    history_ = appDelegate().history;
    if (history_) history_->DepartureDate = search::today();
    reload();
}

void SearchFlightViewController::AddTrip() {
    // The editor covers the form.
    leaveQuery();
    ui::ViewController* editor = screens::makeTripEditor(services_, this, [this] { Dismiss(); });
    auto* nav = new ui::NavigationController(editor);
    nav->setBarTint(ui::rgb(39, 92, 176, 1.0));
    // Held in a QPointer, which turns null by itself once the navigation controller is deleted, so
    // it gives no ownership.
    addTripNav_ = nav;
    presentModalViewController(nav, true);
}

void SearchFlightViewController::Dismiss() { dismissModalViewControllerAnimated(true); }

void SearchFlightViewController::closeButAction() {
    // Presented by the trips screen inside its own navigation controller.
    if (ui::ViewController* host = navigationController())
        host->dismissModalViewControllerAnimated(true);
}

void SearchFlightViewController::segDepatureTypeAction(ui::SegmentedControl* control) {
    // No reload is needed, since the control already shows the new choice; the value is stored for
    // the query and for the next time the cell is filled.
    if (history_) history_->DepartureType = control->selectedSegmentIndex();
}

// ---- table ----------------------------------------------------------------------------

SearchFlightViewController::Row SearchFlightViewController::rowAt(int section) const {
    switch (appDelegate().StatusQuery) {
        case 0: {
            static const Row rows[] = {Row::Airline, Row::FlightNo, Row::Day, Row::Status,
                                       Row::AddToTrip};
            return section >= 0 && section < 5 ? rows[section] : Row::None;
        }
        case 1: {
            static const Row rows[] = {Row::DepartureAirport, Row::ArrivalAirport, Row::Day,
                                       Row::Status};
            return section >= 0 && section < 4 ? rows[section] : Row::None;
        }
        default: {
            static const Row rows[] = {Row::Airport, Row::Window, Row::Day, Row::DepartureType,
                                       Row::Status};
            return section >= 0 && section < 5 ? rows[section] : Row::None;
        }
    }
}

QString SearchFlightViewController::titleKey(int section) const {
    switch (rowAt(section)) {
        case Row::Airline:
            return QStringLiteral("Airline");
        case Row::FlightNo:
            return QStringLiteral("FlightNo");
        case Row::DepartureAirport:
            return QStringLiteral("DepartureAirport");
        case Row::ArrivalAirport:
            return QStringLiteral("ArrivalAirport");
        case Row::Airport:
            return QStringLiteral("Airport");
        case Row::Window:
            return QStringLiteral("TimePeriod");
        case Row::Day:
            return appDelegate().StatusQuery == 2 ? QStringLiteral("Date")
                                                  : QStringLiteral("DepartureDate");
        // Rows that explain themselves, the buttons and the departure type, have no title;
        // sectionHeader() turns the empty key into an empty label without looking it up.
        default:
            return {};
    }
}

int SearchFlightViewController::numberOfSectionsInTableView(ui::TableView*) {
    return appDelegate().StatusQuery == 1 ? 4 : 5;
}

int SearchFlightViewController::numberOfRowsInSection(ui::TableView*, int) { return 1; }

QString SearchFlightViewController::dayText() const {
    if (!history_) return {};
    const QDateTime& d = history_->DepartureDate;
    // With date templates the whole wording is left to relativeDayText(). Otherwise only today
    // gets a word of its own, and other dates, an invalid one included, go to mediumDayText().
    if (!isOldVersion_) return search::relativeDayText(d);
    if (d.isValid() && d == search::today()) return tr_(QStringLiteral("Today"));
    return search::mediumDayText(d);
}

QString SearchFlightViewController::windowText() {
    if (!history_) return {};
    // A period of 0 means none has been chosen. The period of the device's present hour is then
    // written into the history, not just shown, so a later query uses what the user saw. This is
    // why the method is not const and why drawing the row can change the query.
    if (history_->QueryTimePeriod == 0)
        history_->QueryTimePeriod = search::windowForHour(search::currentDeviceHour());
    const int p = history_->QueryTimePeriod;
    // Periods count from 1 and the list from 0: period 3 reads index 2, the text of listTime3. A
    // value such as 9 gives an empty text instead of reading past the list.
    return p >= 1 && p <= 8 ? timeDesc_.at(p - 1) : QString();
}

ui::TableViewCell* SearchFlightViewController::codeCell(ui::TableView* table, const QString& code,
                                                        const QString& name,
                                                        const QString& placeholderKey) {
    // The airline and all airport rows share one identifier, so a recycled cell may have shown
    // another kind of row. Subviews are built once and found again by tag, 1 for the code and 2
    // for the name, and everything that differs between rows is set below on each call.
    const QString ident = QStringLiteral("ImageCodeAndText");
    ui::TableViewCell* cell = table->dequeueReusableCellWithIdentifier(ident);
    if (!cell) {
        cell = new ui::TableViewCell(ui::TableViewCell::Style::Default, ident);
        cell->setAccessoryType(ui::TableViewCell::AccessoryType::DisclosureIndicator);
        addCodeBadge(cell->contentView(), 1, 16);
        auto* nameLabel = new ui::Label(QRect(60, 5, 220, 32), cell->contentView());
        // A long name shrinks a little and then ends in an ellipsis, readable.
        nameLabel->setAdjustsFontSizeToFitWidth(true, 14);
        ui::setTag(nameLabel, 2);
    }
    ui::viewWithTag<ui::Label>(cell, 1)->setText(code);
    // The placeholder depends on the name alone. A history with a code but no name shows the code
    // in the badge beside the placeholder text.
    showValueOrPlaceholder(ui::viewWithTag<ui::Label>(cell, 2), name, placeholderKey,
                           placeholderColor());
    return cell;
}

ui::Label* SearchFlightViewController::addCodeBadge(QWidget* content, int tag, double fontSize) {
    // Frame and label have the same rectangle, and the label is created second because later
    // siblings are drawn on top; in the other order the image would cover the code.
    new ui::ImageView(QRect(5, 7, 50, 30), QStringLiteral("fbg.png"), content);
    auto* code = new ui::Label(QRect(5, 7, 50, 30), content);
    code->setTextAlignment(ui::TextAlignment::Center);
    code->setFontSize(fontSize, true);
    ui::setTag(code, tag);
    return code;
}

void SearchFlightViewController::showValueOrPlaceholder(ui::Label* label, const QString& value,
                                                        const QString& placeholderKey,
                                                        const QColor& placeholder) {
    // Both branches set size, weight and colour, since a recycled label keeps its last look: a
    // value shown after a placeholder would otherwise stay small and in the placeholder's colour.
    if (!value.isEmpty()) {
        label->setFontSize(18, true);
        label->setTextColor(Qt::black);
        label->setText(value);
    } else {
        label->setFontSize(14, false);
        label->setTextColor(placeholder);
        label->setText(tr_(placeholderKey));
    }
}

ui::TableViewCell* SearchFlightViewController::imageAndTextCell(ui::TableView* table,
                                                                const QString& image,
                                                                const QString& text) {
    const QString ident = QStringLiteral("ImageAndText");
    ui::TableViewCell* cell = table->dequeueReusableCellWithIdentifier(ident);
    if (!cell) {
        cell = new ui::TableViewCell(ui::TableViewCell::Style::Default, ident);
        cell->setAccessoryType(ui::TableViewCell::AccessoryType::DisclosureIndicator);
        auto* icon = new ui::ImageView(cell->contentView());
        icon->setGeometry(5, 5, 32, 32);
        ui::setTag(icon, 1);
        auto* label = new ui::Label(QRect(44, 7, 237, 30), cell->contentView());
        label->setFontSize(18, true);
        ui::setTag(label, 2);
    }
    ui::viewWithTag<ui::ImageView>(cell, 1)->setImageNamed(image);
    ui::viewWithTag<ui::Label>(cell, 2)->setText(text);
    return cell;
}

ui::TableViewCell* SearchFlightViewController::buttonCell(ui::TableView* table, bool status) {
    // The two buttons need different identifiers, because title, images and action are set only
    // when a cell is created. With a shared one, a recycled Status cell could turn up in the row
    // for adding a trip and send a query. A subclass with its own trip button can change that
    // identifier.
    const QString ident = status ? QStringLiteral("identButton") : addTripIdentifier();
    ui::TableViewCell* cell = table->dequeueReusableCellWithIdentifier(ident);
    if (!cell) {
        cell = new ui::TableViewCell(ui::TableViewCell::Style::Default, ident);
        cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
        cell->setBackgroundColor(Qt::transparent);
        auto* button = new ui::Button(ui::Button::Type::RoundedRect, cell->contentView());
        button->setGeometry(0, 0, 300, 44);
        button->setFont(ui::systemFont(18, true));
        ui::setTag(button, 1);
        if (status) {
            button->setTitle(tr_(QStringLiteral("Status")));
            button->setBackgroundImage(QStringLiteral("statusbutton.png"));
            button->setBackgroundImage(QStringLiteral("statusbutton1.png"), true);
            button->setTitleColor(Qt::white);
            button->addTarget([this] { getJetlore(); });
        } else {
            button->setTitle(tr_(QStringLiteral("AddtoTrip")));
            button->setBackgroundImage(QStringLiteral("addtotrip.png"));
            button->setBackgroundImage(QStringLiteral("addtotrip1.png"), true);
            button->setTitleColor(kAddTripTitle);
            button->addTarget([this] { AddTrip(); });
        }
    }
    return cell;
}

ui::TableViewCell* SearchFlightViewController::flightNumberCell(ui::TableView* table) {
    // A default HistoryObj stands in while history_ is null, so the row shows its placeholder and
    // needs no null checks. It is static and const, shared by all calls, and must not be written
    // to.
    static const HistoryObj empty;
    const HistoryObj& h = history_ ? *history_ : empty;
    const QString ident = QStringLiteral("FlightNo");
    ui::TableViewCell* cell = table->dequeueReusableCellWithIdentifier(ident);
    if (!cell) {
        cell = new ui::TableViewCell(ui::TableViewCell::Style::Default, ident);
        cell->setAccessoryType(ui::TableViewCell::AccessoryType::DisclosureIndicator);
        new ui::ImageView(QRect(5, 5, 32, 32), QStringLiteral("FlightNumber.png"),
                          cell->contentView());
        auto* label = new ui::Label(QRect(45, 5, 240, 34), cell->contentView());
        ui::setTag(label, 1);
    }
    showValueOrPlaceholder(ui::viewWithTag<ui::Label>(cell, 1), h.FlightNumber,
                           QStringLiteral("EnterFlightNumber"), kGrey);
    return cell;
}

ui::TableViewCell* SearchFlightViewController::cellForRowAtIndexPath(ui::TableView* table,
                                                                     const ui::IndexPath& path) {
    static const HistoryObj empty;
    const HistoryObj& h = history_ ? *history_ : empty;
    switch (rowAt(path.section)) {
        case Row::Airline:
            return codeCell(table, h.AirlineCode, h.AirlineCodeDesc,
                            QStringLiteral("SelectAirline"));
        case Row::DepartureAirport:
            return codeCell(table, h.DepartureCode, h.DepartureCodeDesc,
                            QStringLiteral("SelectDepartureAirport"));
        case Row::ArrivalAirport:
            return codeCell(table, h.ArrivalCode, h.ArrivalCodeDesc,
                            QStringLiteral("SelectArrivalAirport"));
        case Row::Airport:
            return codeCell(table, h.DepartureCode, h.DepartureCodeDesc,
                            QStringLiteral("SelectAirport"));
        case Row::FlightNo:
            return flightNumberCell(table);
        case Row::Day:
            return imageAndTextCell(table, QStringLiteral("date.png"), dayText());
        case Row::Window:
            return imageAndTextCell(table, QStringLiteral("clock.png"), windowText());
        case Row::DepartureType: {
            const QString ident = QStringLiteral("Jetloreseg");
            ui::TableViewCell* cell = table->dequeueReusableCellWithIdentifier(ident);
            if (!cell) {
                cell = new ui::TableViewCell(ui::TableViewCell::Style::Default, ident);
                cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
                auto* seg = new ui::SegmentedControl(
                    {tr_(QStringLiteral("Departures")), tr_(QStringLiteral("Arrivals"))},
                    cell->contentView());
                seg->setGeometry(0, 0, 320, 45);
                seg->setSegmentedControlStyle(ui::SegmentedControl::Style::Bar);
                seg->setTintColor(ui::barTint());
                ui::setTag(seg, 1);
                seg->addTarget([this, seg] { segDepatureTypeAction(seg); });
            }
            auto* seg = ui::viewWithTag<ui::SegmentedControl>(cell, 1);
            const int type = h.DepartureType;
            // Values 0 and 1 select Departures and Arrivals; anything else, such as -1 or 5, is
            // shown as Arrivals. This changes the display alone: the history keeps its value until
            // the user taps the control.
            seg->setSelectedSegmentIndex(type >= 0 && type < 2 ? type : 1);
            return cell;
        }
        case Row::Status:
            return buttonCell(table, true);
        case Row::AddToTrip:
            return buttonCell(table, false);
        case Row::None:
            break;
    }
    // The table always gets a cell, a blank one for a section that rowAt() does not know.
    return new ui::TableViewCell(ui::TableViewCell::Style::Default, QString());
}

QWidget* SearchFlightViewController::viewForHeaderInSection(ui::TableView*, int section) {
    return sectionHeader(section, QRect(0, 0, 320, 35), QRect(20, 5, 300, 25), 15, QPoint(250, 0));
}

QWidget* SearchFlightViewController::sectionHeader(int section, const QRect& headerFrame,
                                                   const QRect& titleFrame, double titleSize,
                                                   const QPoint& swapOrigin) {
    auto* header = new ui::View(headerFrame);
    auto* label = new ui::Label(titleFrame, header);
    label->setFontSize(titleSize, false);
    label->setTextColor(kSectionTitle);
    const QString key = titleKey(section);
    label->setText(key.isEmpty() ? QString() : tr_(key));
    auto* swap = new ui::Button(ui::Button::Type::Custom, header);
    swap->setGeometry(QRect(swapOrigin, QSize(30, 23)));
    swap->setBackgroundImage(QStringLiteral("switch.png"));
    ui::setTag(swap, kSwapButtonTag);
    // Each header gets the button, but it is visible only for a route query at section 1, the
    // arrival airport, which puts it between the two airports it swaps. The tag lets it be found
    // in the header view.
    swap->setHidden(!(appDelegate().StatusQuery == 1 && section == 1));
    swap->addTarget([this] { exchangeButtonAction(); });
    return header;
}

double SearchFlightViewController::heightForHeaderInSection(ui::TableView*, int section) {
    // In all three kinds of query the sections 0 to 2 are the ones for which titleKey() gives a
    // title; those after them get no header height. A new titled row further down would need this
    // bound raised.
    return section <= 2 ? 32 : 0;
}

// Returns null for rows that open nothing, and didSelectRowAtIndexPath() takes that as nothing to
// push. The airline, flight number and day cases return at once, so placePicker() is called for
// the airport and window pickers alone and gets a real picker each time.
ui::ViewController* SearchFlightViewController::makePicker(Row row) {
    const int kind = appDelegate().StatusQuery;
    const bool pane = isPane();
    ui::ViewController* picker = nullptr;
    switch (row) {
        case Row::Airline:
            return pane ? new FlightSearchViewIPad(services_)
                        : new FlightSearchViewController(services_);
        case Row::FlightNo:
            // The tablet's flight number is typed into the form.
            return pane ? nullptr : new FlightNoViewController;
        case Row::Day: {
            DateSelectViewController* day =
                pane ? new DateSelectViewControllerIPad : new DateSelectViewController;
            // Only the flight query, kind 0, asks the date picker for its additional dates.
            day->setIsShowMoreDates(kind == 0);
            return day;
        }
        case Row::DepartureAirport:
        case Row::Airport:
        case Row::ArrivalAirport: {
            AirportSearchViewController* airport = pane
                                                       ? new AirportSearchViewIPad(services_)
                                                       : new AirportSearchViewController(services_);
            // Type 1 makes the picker serve the arrival airport and 0 the departure. The single
            // airport of an airport query is kept in the departure fields, so it uses 0 as well.
            airport->setAirportType(row == Row::ArrivalAirport ? 1 : 0);
            picker = airport;
            break;
        }
        case Row::Window:
            picker = pane ? new TimeSelectViewControllerIPad : new TimeSelectViewController;
            break;
        default:
            return nullptr;
    }
    placePicker(row, picker);
    return picker;
}

void SearchFlightViewController::didSelectRowAtIndexPath(ui::TableView*,
                                                         const ui::IndexPath& path) {
    if (ui::ViewController* picker = makePicker(rowAt(path.section))) push(picker);
}

void SearchFlightViewController::push(ui::ViewController* picker) {
    navigationItem().backTitle = tr_(QStringLiteral("Back"));
    if (navigationController()) navigationController()->pushViewController(picker, true);
}

}  // namespace jl

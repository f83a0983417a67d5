/*
 * Runs the trips screen: a table with a section for each trip and a row for each flight, a map
 * that can take its place, a toolbar at the bottom and the status lookup of a tapped flight. The
 * list's data and decisions sit in list_, which is built with a reference to this screen; the
 * methods here turn its answers into cells, alerts and pushed screens. A tap goes through
 * getJetloreForTrips, which shows a spinner while the lookup waits, and jetloreReady handles the
 * reply. The list has to be rebuilt before reloadTripsData, which only redraws from it.
 */
#include "jetloreviewcontroller.h"

#include "screenkit/screenmakers.h"
#include "screenkit/screenstate.h"

#include <QEvent>
#include <QLocale>
#include <algorithm>

#include "core/appstate.h"
#include "core/dateformatters.h"
#include "core/flightobject.h"
#include "core/notificationnames.h"
#include "core/olderflight.h"
#include "core/queryformat.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/device.h"
#include "platform/foundation/notifications.h"
#include "platform/foundation/runloop.h"
#include "platform/foundation/strings.h"
#include "platform/foundation/userdefaults.h"
#include "platform/ui/activityindicator.h"
#include "platform/ui/imageview.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/segmentedcontrol.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "services/services.h"
#include "services/trips/tripsservice.h"
#include "trips/tripslistlogic.h"

namespace jl {

namespace {

// The height before the first resize. It fits a view 416 high, as 416 less the toolbar's 44 is
// 372; layoutForHeight replaces it when the view changes size.
constexpr int kTableHeight = 372;
const QColor kRouteBlue(9, 68, 165);
const QColor kDarkGrey(80, 80, 80);
const QColor kOlderGrey(140, 140, 140);

}  // namespace

JetloreViewController::JetloreViewController(Services& services, QObject* parent)
    : ui::ViewController(parent), services_(services), list_(services, *this) {}

JetloreViewController::~JetloreViewController() {
    // The delayed calls set up in viewDidLoad use this screen, so they are cancelled before it
    // goes.
    cancelPerforms(this);
    NotificationCenter::defaultCenter().removeObserver(static_cast<QObject*>(this));
    // The title control belongs to this screen, wherever the bar put it.
    delete titleSegment_.data();
}

// ---------------------------------------------------------------- life cycle

void JetloreViewController::viewDidLoad() {
    UserDefaults::standard().setString(QStringLiteral("isDatabaseQuery"), QStringLiteral("yes"));
    list_.trips().startSyncTimer();
    list_.trips().loadIfEmpty();
    // Comes after loadIfEmpty because the path is looked up in the loaded list. Its result decides
    // further down whether the screen scrolls to a flight or opens the search form.
    computeTodaypath();
    // The start's list made after a change of the store: the rows shown before
    // were of the earlier read.
    connect(&list_.trips(), &TripsService::shownListReplaced, this, [this] {
        // The old path counts sections and rows of the replaced list, so it is worked out again
        // before the table redraws.
        computeTodaypath();
        reloadTripsData();
    });

    titleSegment_ =
        new ui::SegmentedControl({tr_(QStringLiteral("Trips")), tr_(QStringLiteral("Map"))});
    titleSegment_->setSegmentedControlStyle(ui::SegmentedControl::Style::Bar);
    titleSegment_->setTintColor(ui::barTint());
    titleSegment_->setFixedSize(140, 30);
    // Set before the target is added, so the first selection does not run segmentAction. Index 0
    // is the list and 1 the map, the order segmentAction relies on.
    titleSegment_->setSelectedSegmentIndex(0);
    titleSegment_->addTarget([this] { segmentAction(); });
    navigationItem().titleView = titleSegment_;
    navigationItem().title = tr_(QStringLiteral("Trips"));
    navigationItem().backTitle = tr_(QStringLiteral("Trips"));

    ui::setBackgroundColor(view(), ui::groupTableViewBackgroundColor());
    creattripsTableView();
    navigationItem().rightItem = new ui::BarButtonItem(
        QStringLiteral("+"), ui::BarButtonItem::Style::Bordered, [this] { showSearchScreen(); },
        this);
    toolbar_ = new ui::Toolbar(QRect(0, kTableHeight, 320, 44), view());
    toolbar_->setTintColor(ui::barTint());
    ui::setTag(toolbar_, kToolbarTag);
    // Puts the first items in; the toolbar is empty until this call.
    updateToolBar();
    navigationItemChanged();
    // The map side: a tapped flight starts its status lookup.
    tripsMap_ = std::make_unique<TripsMapSide>(
        services_.trips(), view(),
        [this](const std::shared_ptr<TripFlight>& f) { getJetloreForTrips(f); });
    tripsMap_->setMapHeight(kTableHeight);

    // Installed once the table, toolbar and map exist, so that a resize from here on reaches each
    // of them through layoutForHeight.
    view()->installEventFilter(this);
    if (todaypath_) performAfterDelay(this, 1.0, [this] { scorlltoCurrentTrip(); });
    updateTripsTableFooter();
    // No current or future flight: the user starts on the search form, which
    // slides up over this screen once it is in its window and on screen.
    if (!todaypath_)
        performAfterDelay(
            this, 0, [this] { ui::afterFirstFrame(view(), this, [this] { showSearchScreen(); }); });
}

void JetloreViewController::creattripsTableView() {
    // Makes a second call harmless: segmentAction calls this again on each return from the map,
    // and the background normally still exists then.
    if (tableBg_) return;
    tableBg_ = new ui::View(QRect(0, 0, 320, kTableHeight), view());
    ui::setBackgroundColor(tableBg_, Qt::white);
    if (!tripsTableView_) {
        // The table is a child of the background, so segmentAction can hand the map side one
        // widget that stands for the whole list.
        tripsTableView_ = new ui::TableView(QRect(0, 0, 320, kTableHeight),
                                            ui::TableView::Style::Plain, tableBg_);
        tripsTableView_->setDataSource(this);
        tripsTableView_->setDelegate(this);
        tripsTableView_->setRowHeight(kRowHeight);
    }
}

bool JetloreViewController::eventFilter(QObject* watched, QEvent* event) {
    // The resize is only observed here. The event still goes to the base class, whose answer
    // decides whether it travels on to the view.
    if (watched == view() && event->type() == QEvent::Resize) layoutForHeight(view()->height());
    return ui::ViewController::eventFilter(watched, event);
}

// A height of 460 gives the table 416 and puts the toolbar at y 416. Below 44 the table height is
// held at 0 instead of turning negative, and the toolbar then starts at the top.
void JetloreViewController::layoutForHeight(int height) {
    // The table fills what the toolbar leaves; the toolbar keeps to the bottom.
    const int tableHeight = std::max(0, height - 44);
    if (tableBg_) tableBg_->setGeometry(0, 0, 320, tableHeight);
    if (tripsTableView_) tripsTableView_->setGeometry(0, 0, 320, tableHeight);
    if (toolbar_) toolbar_->setGeometry(0, tableHeight, 320, 44);
    if (tripsMap_) tripsMap_->setMapHeight(tableHeight);
}

void JetloreViewController::viewWillAppear(bool) {
    updateToolBar();
    // The stored connection doubles as the flag. Without this test, two appearances with no
    // disappearance between them would connect twice and reload twice for each sync signal.
    if (!observing_) {
        // A sync pass's start and end (the list is built again at its end).
        observing_ = connect(&list_.trips(), &TripsService::syncStateChanged, this,
                             [this] { reloadTripsData(); });
    }
    // The first appearance (at the start) shows the list as the start built it
    // while the store has not changed since; a later one builds it again, as a
    // screen shown over this one may have changed its objects in memory.
    if (appeared_)
        list_.trips().reload();
    else
        list_.trips().reloadIfStoreChanged();
    appeared_ = true;
    if (tripsMap_) tripsMap_->viewWillAppear();
    // Runs after the list was brought up to date above, so that table, footer, toolbar and map
    // draw the same state.
    reloadTripsData();
}

void JetloreViewController::viewWillDisappear(bool) {
    // A lookup still waiting is given up before the early return below, whether or not the sync
    // signal is connected.
    leaveLookup();
    if (!observing_) return;
    disconnect(observing_);
    // Cleared so that the next viewWillAppear connects again. The shownListReplaced connection
    // from viewDidLoad is separate and stays in place while the screen is hidden.
    observing_ = {};
}

// Clears the row that stayed selected while a screen pushed from it was showing.
void JetloreViewController::viewDidAppear(bool) { deselectSelectedRow(); }

void JetloreViewController::computeTodaypath() {
    // Reset first, so that a list with no current or future flight leaves no path behind.
    todaypath_.reset();
    // Today read once for the walk: the clock costs more than a flight's test, and
    // the start walks every past flight. The departures alone are read: the start
    // makes only the trips its first frame shows.
    if (const auto first = list_.trips().firstFlightNotOlder(Clock::now().date()))
        todaypath_ = ui::IndexPath::forRow(first->second, first->first);
}

bool JetloreViewController::isOlderFlight(const TripFlight& flight) {
    // The jl:: prefix is needed: without it the name would find this member again and the call
    // would never end.
    return jl::isOlderFlight(flight);
}

// ---------------------------------------------------------------- table

int JetloreViewController::numberOfSectionsInTableView(ui::TableView*) {
    return list_.sectionCount();
}

int JetloreViewController::numberOfRowsInSection(ui::TableView*, int section) {
    return list_.rowCount(section);
}

QString JetloreViewController::titleForHeaderInSection(ui::TableView*, int section) {
    return list_.tripName(section);
}

bool JetloreViewController::canEditRowAtIndexPath(ui::TableView*, const ui::IndexPath& p) {
    // A row can be swiped for deletion only when a flight stands behind its path.
    return list_.flightAt(p) != nullptr;
}

ui::TableViewCell* JetloreViewController::reuseTableViewCell(const QString& identifier,
                                                             bool older) {
    // Makes a new cell on each call for the known identifier and answers null for another one. The
    // parts get their tags here, and fillCell later finds them by those tags, so a part added or
    // removed here has to change there too.
    if (identifier != cellIdentifier()) return nullptr;
    const QColor main = older ? kOlderGrey : QColor(Qt::black);
    auto* cell = new ui::TableViewCell(ui::TableViewCell::Style::Default, identifier);
    cell->setAccessoryType(ui::TableViewCell::AccessoryType::DisclosureIndicator);
    QWidget* c = cell->contentView();
    tripslist::rowImage(c, kIconTag, QRect(12, 25, 44, 44));
    // The row's frames span the whole row; the table narrows what reaches past
    // the disclosure arrow.
    tripslist::rowLabel(c, kRouteTag, QRect(77, 5, 173, 20), 13, true,
                        older ? kOlderGrey : kRouteBlue)
        ->setAdjustsFontSizeToFitWidth(true, 10);
    tripslist::rowLabel(c, kAirlineTag, QRect(77, 25, 225, 20), 13, false, main)
        ->setAdjustsFontSizeToFitWidth(true, 10);
    tripslist::rowLabel(c, kDepartsTag, QRect(77, 45, 60, 15), 11, false, kDarkGrey);
    tripslist::rowLabel(c, kDepTimeTag, QRect(77, 60, 130, 25), 14, true, main);
    tripslist::rowLabel(c, kDayTag, QRect(250, 8, 65, 15), 10, false, kDarkGrey,
                        ui::TextAlignment::Right)
        ->setAdjustsFontSizeToFitWidth(true, 7);
    tripslist::rowLabel(c, kArrivesTag, QRect(230, 45, 60, 15), 11, false, kDarkGrey);
    tripslist::rowLabel(c, kArrTimeTag, QRect(230, 60, 80, 25), 14, true, main);
    tripslist::rowImage(c, kOvernightTag, QRect(204, 63, 20, 20));
    tripslist::rowImage(c, kAlertMarkTag, QRect(170, 65, 24, 16));
    return cell;
}

ui::TableViewCell* JetloreViewController::cellForRowAtIndexPath(ui::TableView* table,
                                                                const ui::IndexPath& p) {
    return list_.cellFor(
        table, p, cellIdentifier(),
        [this, p] {
            // Made in its flight's colours, which the fill then finds set.
            const auto flight = list_.flightAt(p);
            // A path without a flight counts as not older and gets the normal colours; the null
            // test comes first, so nothing is dereferenced.
            return reuseTableViewCell(cellIdentifier(), flight && isOlderFlight(*flight));
        },
        [this](ui::TableViewCell* cell, const TripObject& trip, TripFlight& flight) {
            fillCell(cell, trip, flight);
        });
}

void JetloreViewController::fillCell(ui::TableViewCell* cell, const TripObject& trip,
                                     TripFlight& f) {
    QWidget* c = cell->contentView();
    // Worked out on each fill, as the icon, text colours, overnight image and alert mark all
    // depend on it and a cell may have shown another flight before.
    const bool older = isOlderFlight(f);
    auto* icon = ui::viewWithTag<ui::ImageView>(c, kIconTag);
    icon->setImageNamed(
        trip.isTripit ? (older ? QStringLiteral("tripitgray.png") : QStringLiteral("tripit.png"))
                      : QStringLiteral("plane52.png"));
    tripslist::fillRowTexts(
        c, {kRouteTag, kAirlineTag, kDepartsTag, kDepTimeTag, kArrivesTag, kArrTimeTag, kDayTag}, f,
        older, kRouteBlue, kOlderGrey);

    auto* overnight = ui::viewWithTag<ui::ImageView>(c, kOvernightTag);
    // Compares calendar days and not hours: 23:30 on the 4th to 01:10 on the 5th shows the mark,
    // 08:00 to 22:00 on one day does not. An arrival on an earlier day, as can happen across the
    // date line, shows it too. If either date is invalid the mark stays hidden.
    const bool overnightShown = f.DepartureDate.isValid() && f.ArrivalDate.isValid() &&
                                f.DepartureDate.date() != f.ArrivalDate.date();
    overnight->setImageNamed(older ? QStringLiteral("overnight_gray.png")
                                   : QStringLiteral("overnight.png"));
    overnight->setVisible(overnightShown);
    list_.fillAlertMark(c, kAlertMarkTag, f, older);
}

void JetloreViewController::updateTripsTableFooter() {
    if (!tripsTableView_) return;
    // The footer only changes between the list with trips and the one without.
    const bool empty = list_.trips().isEmpty();
    // The test for an existing footer lets the first call through, when footerForEmpty_ does not
    // yet describe anything on the table.
    if (tripsTableView_->tableFooterView() && footerForEmpty_ == empty) return;
    footerForEmpty_ = empty;
    auto* footer = new ui::View;
    if (!empty) {
        footer->resize(320, 256);
        auto* l = tripslist::rowLabel(footer, 0, QRect(0, 5, 300, 15), 11, false, kDarkGrey,
                                      ui::TextAlignment::Center);
        l->setText(tr_(QStringLiteral("Swipe to delete")));
    } else {
        footer->resize(320, 50);
        tripslist::rowLabel(footer, 0, QRect(0, 5, 300, 20), 15, false, kDarkGrey,
                            ui::TextAlignment::Center)
            ->setText(tr_(QStringLiteral("No Flights")));
        tripslist::rowLabel(footer, 0, QRect(0, 25, 300, 20), 15, false, kDarkGrey,
                            ui::TextAlignment::Center)
            ->setText(tr_(QStringLiteral("Use the + option to add a flight")));
    }
    tripsTableView_->setTableFooterView(footer);
}

// Redraws each part from the list as it stands without reading the store, so callers that changed
// the data must update the list first.
void JetloreViewController::reloadTripsData() {
    updateTripsTableFooter();
    if (tripsTableView_) tripsTableView_->reloadData();
    updateToolBar();
    if (tripsMap_) tripsMap_->reloadTripsData();
}

void JetloreViewController::updateToolBar() {
    if (!toolbar_) return;
    // Either flag is enough for the spinner: the app-wide loading state or a sync pass now
    // running.
    const bool loading = screenState().isTripsLoading || list_.trips().isSyncing();
    // The items only change with the loading state.
    if (toolbarShowsLoading_ == loading && !toolbar_->items().isEmpty()) return;
    toolbarShowsLoading_ = loading;
    QList<ui::BarButtonItem*> items;
    if (loading) {
        // The spinner takes the refresh button's place, so a second sync cannot be started from
        // the toolbar while one is running.
        items << new ui::BarButtonItem(tripslist::barSpinner());
    } else {
        auto* refresh =
            new ui::BarButtonItem(QStringLiteral("\u21bb"), ui::BarButtonItem::Style::Bordered,
                                  [this] { syncTripsData(); });
        items << refresh;
    }
    items << ui::BarButtonItem::flexibleSpace();
    items << new ui::BarButtonItem(tripslist::settingsButton([this] { infoAction(); }));
    toolbar_->setItems(items);
}

void JetloreViewController::syncTripsData() {
    list_.sync();
    // Called straight after sync() so that a pass already under way shows its spinner without
    // waiting for the state signal.
    updateToolBar();
}

void JetloreViewController::showSearchScreen() {
    // The + button and the delayed opening from viewDidLoad both end here; this test stops the
    // second from presenting another form over the first.
    if (modalViewController()) return;
    leaveLookup();
    ui::ViewController* search = screens::makeFlightSearch(services_);
    auto* nav = new ui::NavigationController(search);
    nav->setBarTint(ui::barTint());
    addNavigationController_ = nav;
    presentModalViewController(nav, true);
}

void JetloreViewController::showPlenkoSetView() {
    // Unlike showSearchScreen, this replaces a modal that is already up. It is dismissed without
    // animation because the next one is presented in the same call.
    if (modalViewController()) dismissModalViewControllerAnimated(false);
    leaveLookup();
    ui::ViewController* account = screens::makeTripSyncAccount(services_, true);
    auto* nav = new ui::NavigationController(account);
    nav->setBarTint(ui::barTint());
    presentModalViewController(nav, true);
}

void JetloreViewController::infoAction() {
    if (navigationController())
        navigationController()->pushViewController(screens::makeSettings(services_), true);
}

void JetloreViewController::scorlltoCurrentTrip() {
    // Runs one second after loading, by which time the list may have changed, so the path is
    // checked against it again before the table is asked to scroll.
    if (todaypath_ && tripsTableView_ && list_.flightAt(*todaypath_))
        tripsTableView_->scrollToRowAtIndexPath(*todaypath_, ui::TableView::ScrollPosition::Top,
                                                true);
}

void JetloreViewController::deselectSelectedRow() {
    if (!tripsTableView_) return;
    const ui::IndexPath p = tripsTableView_->indexPathForSelectedRow();
    // With no selected row the path is invalid and is skipped; the scroll indicators flash either
    // way.
    if (p.isValid()) tripsTableView_->deselectRowAtIndexPath(p, true);
    tripsTableView_->flashScrollIndicators();
}

void JetloreViewController::segmentAction() {
    if (!titleSegment_ || !tripsMap_) return;
    const int index = titleSegment_->selectedSegmentIndex();
    const bool map = index == 1;
    // A repeated choice of the shown side stops here, so the map side is told only about real
    // changes.
    if (map == mapShown_) return;
    mapShown_ = map;
    // The list's background has to exist before it is passed on below.
    if (!map) creattripsTableView();
    tripsMap_->tripSegAction(index, tableBg_);
}

// ---------------------------------------------------------------- deleting

void JetloreViewController::commitEditingStyle(ui::TableView*, ui::EditingStyle style,
                                               const ui::IndexPath& p) {
    list_.commitEditingStyle(style, p);
}

void JetloreViewController::flightDeleted(const ui::IndexPath& p, bool tripGone, bool tripIt) {
    // Deleting one of a trip's two flights leaves the section, so just that row slides out to the
    // left. Deleting its last flight with the trip takes away the section, which a row animation
    // cannot express. The list must already be without the flight, since the table asks it for the
    // new counts.
    if (!tripGone)
        tripsTableView_->deleteRowsAtIndexPaths({p}, ui::TableView::RowAnimation::Left);
    else
        reloadTripsData();  // the section is gone, or the empty table shows its footer
    if (!tripIt && tripsTableView_) tripsTableView_->reloadData();
}

void JetloreViewController::alertViewClickedButtonAtIndex(ui::AlertView* alert, int index) {
    list_.alertViewClickedButtonAtIndex(alert, index);
}

void JetloreViewController::deleteStatus(const QString&) { list_.deleteStatus(); }

ui::AlertView* JetloreViewController::alertMe(const QString& messageKey) {
    return tripslist::showAlert(messageKey, this);
}

// ---------------------------------------------------------------- the status lookup

void JetloreViewController::didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath& p) {
    // selectRow may answer with no flight, and then no lookup starts.
    if (auto flight = list_.selectRow(p)) getJetloreForTrips(flight);
}

void JetloreViewController::getJetloreForTrips(const std::shared_ptr<TripFlight>& flight) {
    // Taps in the table and on the map both arrive here. startLookup decides the outcome, and the
    // switch below shows it; the cases other than Sent return, so the spinner appears only for a
    // request that is on its way.
    const TripLookupStart start = list_.startLookup(flight);
    AppDelegateState& state = appDelegate();
    switch (start.kind) {
        case TripLookupStart::Kind::Nothing:
            return;
        case TripLookupStart::Kind::NotYet:
            alertMe(start.alertKey);
            deselectSelectedRow();
            return;
        case TripLookupStart::Kind::TooOld:
            alertMe(start.alertKey);
            // A flight too old to look up can still show the status kept with it from before,
            // after the alert. Without one the row is simply deselected.
            if (state.selectedTripFlight && state.selectedTripFlight->qzobj) {
                // Held in a local shared pointer before forgetLookedUp runs, so the status stays
                // alive for the detail screen whatever that call lets go.
                auto stored = state.selectedTripFlight->qzobj;
                list_.forgetLookedUp();
                ui::ViewController* detail = screens::makeFlightStatus(services_, stored, true);
                if (navigationController())
                    navigationController()->pushViewController(detail, true);
            } else {
                deselectSelectedRow();
            }
            return;
        case TripLookupStart::Kind::Sent:
            break;
    }
    // Stays in the bar until stopLookupSpinner, called either by the reply in jetloreReady or by
    // leaveLookup.
    lookupSpinner_ = tripslist::barSpinner();
    navigationItem().leftItem = new ui::BarButtonItem(lookupSpinner_, this);
    navigationItemChanged();
}

void JetloreViewController::leaveLookup() {
    // Lets callers that leave or cover the screen call this freely: with nothing waiting, the bar
    // and the selection are untouched.
    if (!list_.isWaiting()) return;
    list_.forgetLookup();
    stopLookupSpinner();
    deselectSelectedRow();
}

void JetloreViewController::stopLookupSpinner() {
    // deleteLater keeps the item alive until control is back in the event loop, by when the
    // pointer is cleared and the bar has been told of the change.
    if (navigationItem().leftItem) navigationItem().leftItem->deleteLater();
    navigationItem().leftItem = nullptr;
    lookupSpinner_ = nullptr;
    navigationItemChanged();
}

void JetloreViewController::showDetail(const std::shared_ptr<FlightObject>& flight) {
    ui::ViewController* detail =
        screens::makeFlightStatus(services_, flight, appDelegate().isFromTrips);
    if (navigationController()) navigationController()->pushViewController(detail, true);
}

void JetloreViewController::showAllFlights() {
    AppDelegateState& state = appDelegate();
    ui::ViewController* list = screens::makeFlightList(services_, state.isFromTrips);
    state.selectedFlightObject.reset();
    // Replaces the Trips text set in viewDidLoad, so the list pushed next shows Back on its return
    // button.
    navigationItem().backTitle = tr_(QStringLiteral("Back"));
    if (navigationController()) navigationController()->pushViewController(list, true);
}

void JetloreViewController::jetloreReady(const StatusReply& a) {
    AppDelegateState& state = appDelegate();
    // The wait is over whatever the reply says, so the spinner and selection are cleared before
    // the outcomes are told apart.
    stopLookupSpinner();
    deselectSelectedRow();
    // The answer is held against the flight this screen looked up.
    const TripLookupAnswer shown = list_.answer(a, state.isFromTrips ? list_.lookedUp() : nullptr);
    switch (shown.kind) {
        case TripLookupAnswer::Kind::Alert:
            alertMe(shown.alertKey);
            deselectSelectedRow();
            return;
        case TripLookupAnswer::Kind::Offline:
            alertMe(shown.alertKey);
            // Offline, a flight that came with the answer is still shown after the alert; with
            // none, the selected trip flight is dropped from the app state.
            if (shown.flight)
                showDetail(shown.flight);
            else
                state.selectedTripFlight.reset();
            return;
        case TripLookupAnswer::Kind::Detail:
            // Stored in the app state before the detail screen is made, so the selection already
            // matches the flight being opened.
            state.selectedFlightObject = shown.flight;
            showDetail(shown.flight);
            return;
        case TripLookupAnswer::Kind::AllFlights:
            showAllFlights();
            return;
    }
}

}  // namespace jl

/*
 * Supplies a trips table with its sections and rows, runs the status lookup for a chosen flight,
 * and deletes rows once the user has agreed. For a lookup, selectRow sets the application state's
 * selection, startLookup plans and sends the query, the reply goes to the view, and answer() turns
 * a reply into what is to be shown, recording it in the selected flight where it fits. A confirmed
 * delete also spans calls: the row is remembered while the alert is open and removed when the
 * answer arrives.
 */
#include "trips/tripslistmodel.h"

#include <algorithm>

#include "core/appstate.h"
#include "core/flightobject.h"
#include "core/olderflight.h"
#include "core/queryformat.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/strings.h"
#include "platform/ui/alertview.h"
#include "platform/ui/imageview.h"
#include "services/alerts/apnsclients.h"
#include "services/services.h"
#include "services/trips/tripsservice.h"
#include "trips/tripslistlogic.h"

namespace jl {

namespace {
constexpr qint64 kTwoDays = 172800;
constexpr qint64 kDaysBack = 31449600;  // 364 days
}  // namespace

TripLookupPlan planTripLookup(const TripFlight& flight, const QDate& now) {
    TripLookupPlan plan;
    // A flight without a valid departure date is looked up as if it left today.
    const QDate d = flight.DepartureDate.isValid() ? flight.DepartureDate.date() : now;
    // Both days are midnights in UTC, so they differ by whole multiples of 86400 seconds and no
    // clock change can shift a limit.
    const QDateTime day(d, QTime(0, 0), Qt::UTC);
    const QDateTime n(now, QTime(0, 0), Qt::UTC);
    // The far limit comes first, because such a day would also pass the two-day test. A day
    // exactly 364 days ahead is still queried; 365 days ahead is not.
    if (day > n.addSecs(kDaysBack)) {
        // The comparisons are strict: if today is the 10th, a flight on the 12th takes one of the
        // ordinary queries and one on the 13th takes verifyURL.
        plan.kind = TripLookupPlan::Kind::NotYet;
    } else if (day > n.addSecs(kTwoDays)) {
        plan.aboveThreeDays = true;
        plan.url = query::verifyURL(flight.AirlineCode, flight.FlightNumber, d);
    } else if (day < n.addSecs(-kDaysBack)) {
        // Decided before the history id is looked at, so a flight older than the limit is not
        // queried even if it has one.
        plan.kind = TripLookupPlan::Kind::TooOld;
    } else if (!flight.FlightHistoryId.isEmpty()) {
        plan.url = query::recordsByIdURL(flight.FlightHistoryId);
    } else {
        plan.url = query::byFlightURL(flight.AirlineCode, flight.FlightNumber, d);
    }
    return plan;
}

// The view is kept by reference and gets each reply through query_, so it must outlive this model.
TripsListModel::TripsListModel(Services& services, TripsListView& view)
    : trips_(services.trips()),
      view_(view),
      query_(services.status(), [this](const StatusReply& a) { view_.jetloreReady(a); }) {}

TripsListModel::~TripsListModel() {
    // The shared object outlives this model and would keep pointing at the view. It is cleared
    // only if it still names this view, as another one may have registered since.
    if (DeleteAPNSFlight::sharedDeleteAPNSFlight().delegate() == &view_)
        DeleteAPNSFlight::sharedDeleteAPNSFlight().setDelegate(nullptr);
}

// ---------------------------------------------------------------- the table

// Read through the trips service's shown list: the start's first frame makes
// only the trips it shows.
std::shared_ptr<TripObject> TripsListModel::tripAt(int section) const {
    return trips_.shownTrip(section);
}

std::shared_ptr<TripFlight> TripsListModel::flightAt(const ui::IndexPath& p) const {
    return trips_.shownFlight(p.section, p.row);
}

bool TripsListModel::hasTrip(int section) const {
    return section >= 0 && section < trips_.shownTripCount();
}

QString TripsListModel::tripName(int section) const { return trips_.shownTripName(section); }

// At least one section even without trips, so section 0 may have no trip behind it; hasTrip tells
// the two cases apart.
int TripsListModel::sectionCount() const { return std::max(1, trips_.shownTripCount()); }

int TripsListModel::rowCount(int section) const { return trips_.shownFlightCount(section); }

ui::TableViewCell* TripsListModel::cellFor(ui::TableView* table, const ui::IndexPath& p,
                                           const QString& identifier,
                                           const std::function<ui::TableViewCell*()>& make,
                                           const CellFill& fill) const {
    ui::TableViewCell* cell = table->dequeueReusableCellWithIdentifier(identifier);
    if (!cell) cell = make();
    auto trip = tripAt(p.section);
    auto flight = flightAt(p);
    // A cell without a trip and flight behind it is returned as it was made or last used.
    if (trip && flight) fill(cell, *trip, *flight);
    return cell;
}

void TripsListModel::fillAlertMark(QWidget* content, int tag, TripFlight& f, bool older) const {
    f.updateTrackingId();
    auto* mark = ui::viewWithTag<ui::ImageView>(content, tag);
    mark->setImageNamed(older ? QStringLiteral("apnsimg_gray.png") : QStringLiteral("apnsimg.png"));
    // Set in both directions, since a reused cell may still show the mark of another flight.
    mark->setVisible(trips_.isTracking(f.trackingId));
}

void TripsListModel::sync() {
    // TripIt and the trip sync have separate sign-ins, so each is tested and started on its own.
    trips_.syncTripItIfSignedIn();
    if (trips_.isSignedIn()) trips_.markChangedAndSync();
}

// ---------------------------------------------------------------- deleting

void TripsListModel::commitEditingStyle(ui::EditingStyle style, const ui::IndexPath& p) {
    if (style != ui::EditingStyle::Delete) return;
    auto trip = tripAt(p.section);
    auto flight = flightAt(p);
    if (!trip || !flight) return;
    const auto kind = tripslist::confirmationFor(trips_, *trip, *flight, isOlderFlight(*flight));
    if (kind == tripslist::DeleteConfirmation::None) return deleteRow(p, false);
    // The answer comes in a later call, so the row is kept until then. The tracking id is copied
    // too, because the flight is already gone from its trip when the alerts are cancelled.
    itemTobedeleted_ = p;
    if (kind == tripslist::DeleteConfirmation::Alerts) delTrackingId_ = flight->trackingId;
    tripslist::askToDelete(kind, &view_);
}

void TripsListModel::deleteRow(const ui::IndexPath& p, bool tripIt) {
    // Holding the trip here keeps it alive while the delete takes it out of the list. The view is
    // told only afterwards, when the row counts have already changed.
    auto trip = tripAt(p.section);
    const bool tripGone = tripIt ? tripslist::deleteTripItFlight(trips_, trip, p.row)
                                 : tripslist::deleteLocalFlight(trips_, trip, p.row);
    view_.flightDeleted(p, tripGone, tripIt);
}

void TripsListModel::alertViewClickedButtonAtIndex(ui::AlertView* alert, int index) {
    // The title is checked as well as the index, because a plain notice from showAlert also
    // answers with index 0, but its button says "OK".
    if (!alert || index != 0 || alert->buttonTitleAtIndex(0) != tr_(QStringLiteral("Yes"))) return;
    // Handled before the test for a waiting row, since the sign-up offer belongs to no row.
    if (tripslist::isSignUpOffer(alert)) return view_.showPlenkoSetView();
    if (!itemTobedeleted_) return;
    const ui::IndexPath p = *itemTobedeleted_;
    // Cleared before the delete, so a repeated answer cannot remove the row that has moved into
    // this place.
    itemTobedeleted_.reset();
    if (tripslist::asksAboutTripIt(alert)) return deleteRow(p, true);
    // What remains is the question about alerts: the flight goes first, then its registration. The
    // view is made the delegate before the request, so that it is in place for the reply.
    deleteRow(p, false);
    DeleteAPNSFlight::sharedDeleteAPNSFlight().setDelegate(&view_);
    trips_.deRegisterFromAlerts(delTrackingId_);
}

void TripsListModel::deleteStatus() {
    if (DeleteAPNSFlight::sharedDeleteAPNSFlight().delegate() == &view_)
        DeleteAPNSFlight::sharedDeleteAPNSFlight().setDelegate(nullptr);
    delTrackingId_.clear();
}

// ---------------------------------------------------------------- the status lookup

std::shared_ptr<TripFlight> TripsListModel::selectRow(const ui::IndexPath& p) {
    auto trip = tripAt(p.section);
    auto flight = flightAt(p);
    if (!trip || !flight) return nullptr;
    AppDelegateState& state = appDelegate();
    // recordFlight and recordSpan write to this selection, so it has to be set before a lookup's
    // answer is handled. A row with no flight leaves the old selection untouched.
    state.selTrip = trip;
    state.selectedTripFlight = flight;
    return flight;
}

TripLookupStart TripsListModel::startLookup(const std::shared_ptr<TripFlight>& flight) {
    TripLookupStart start;
    if (!flight) return start;
    AppDelegateState& state = appDelegate();
    state.isFromTrips = true;
    if (!query_.arm()) return start;  // a query runs: the tap does nothing
    lookedUp_ = flight;
    const TripLookupPlan plan = planTripLookup(*flight, Clock::now().date());
    switch (plan.kind) {
        case TripLookupPlan::Kind::NotYet:
            start.kind = TripLookupStart::Kind::NotYet;
            start.alertKey = QStringLiteral("Statusnotyet");
            return start;
        case TripLookupPlan::Kind::TooOld:
            start.kind = TripLookupStart::Kind::TooOld;
            start.alertKey = QStringLiteral("Statusolderflights");
            return start;
        case TripLookupPlan::Kind::Query:
            break;
    }
    state.listViewType = 0;
    // If the query is not sent, start keeps its default kind, the same result as for a tap while
    // another query runs.
    if (query_.send({plan.url, plan.aboveThreeDays, state.StatusQuery, state.history}))
        start.kind = TripLookupStart::Kind::Sent;
    return start;
}

TripLookupAnswer TripsListModel::answer(const StatusReply& a,
                                        const std::shared_ptr<TripFlight>& compared) {
    using Kind = TripLookupAnswer::Kind;
    AppDelegateState& state = appDelegate();
    auto alert = [](const QString& key) { return TripLookupAnswer{Kind::Alert, key, nullptr}; };
    auto detail = [&](const std::shared_ptr<FlightObject>& f) {
        // The answer is stored in the selected trip flight before the result is returned, so the
        // detail screen opens on recorded data.
        f->updateData();
        tripslist::recordFlight(trips_, f);
        return TripLookupAnswer{Kind::Detail, QString(), f};
    };
    // A single flight of another route is not this trip flight's.
    if (a.flight && compared && !tripslist::fliesRouteOf(*a.flight, *compared))
        return alert(QStringLiteral("NoFlightsFound"));
    switch (a.outcome) {
        case QueryOutcome::NoAnswer:
            // The answer stored by an earlier lookup, if there is one, goes along so that it can
            // still be shown offline.
            return {Kind::Offline, QStringLiteral("NetworkUnavailable"),
                    state.selectedTripFlight ? state.selectedTripFlight->qzobj : nullptr};
        case QueryOutcome::NoFlight:
            // Nothing usable: the trip flight keeps what it had.
            return alert(QStringLiteral("NoFlightsFound"));
        case QueryOutcome::NotOperating:
        case QueryOutcome::NotAvailable:
            return alert(alertKey(a.outcome));
        case QueryOutcome::OneFlight:
            return detail(a.flight);
        case QueryOutcome::SeveralFlights:
            break;
    }
    const FlightList& flights = *a.JetloreObjects;
    // With no flight to compare, the whole list is shown and nothing is recorded.
    if (!compared) return {Kind::AllFlights, QString(), nullptr};
    if (auto match = tripslist::legOf(flights, *compared)) {
        // The matching leg has a status of its own. If that calls for an alert, the trip flight is
        // not changed.
        if (const QString key = alertKey(statusOutcome(*match)); !key.isEmpty()) return alert(key);
        return detail(match);
    }
    // For a flight from BOS to DEN, legs BOS to ORD and ORD to DEN pass and their span is
    // recorded; legs that end at ORD give the alert instead.
    if (!tripslist::legsSpanRouteOf(flights, *compared))
        return alert(QStringLiteral("NoFlightsFound"));
    tripslist::recordSpan(trips_, flights);
    return {Kind::AllFlights, QString(), nullptr};
}

}  // namespace jl

/*
 * Builds the texts and controls of a trip row, writes a status lookup's answer into the selected
 * trip flight, and deletes flights from local and TripIt trips. Recording works on the application
 * state's selectedTripFlight: the old values are copied, the flight is overwritten and saved, and
 * the copy then decides whether the calendar must follow. Deleting takes separate calls: choose
 * the confirmation, show its alert, recognise that alert by its text when it is answered, then
 * remove the row. Nothing is remembered here between calls.
 */
#include "trips/tripslistlogic.h"

#include <QLocale>

#include "core/appstate.h"
#include "core/dateformatters.h"
#include "core/flightobject.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/strings.h"
#include "platform/ui/activityindicator.h"
#include "platform/ui/alertview.h"
#include "platform/ui/imageview.h"
#include "services/calendar/flightcalendar.h"
#include "services/trips/tripsservice.h"

namespace jl::tripslist {

namespace {
// askToDelete shows this text and asksAboutTripIt compares an alert's message with it, so both
// must take it from here.
QString tripItQuestion() {
    return tr_(QStringLiteral(
        "This will delete the flight from TripIt. Are you sure you want to continue?"));
}
QString alertsQuestion() {
    return tr_(QStringLiteral(
        "This will disable notifications for this flight. Do you want to continue?"));
}

// After a lookup that moved the selected flight of one of the user's own trips
// (other times or airports), its one event is written again with them (while
// the export is on), and a name the event had from the times before goes.
void followInCalendar(TripsService& trips, const TripFlight& before) {
    const auto t = appDelegate().selectedTripFlight;
    if (!t) return;
    std::shared_ptr<TripObject> trip = trips.tripOf(t);
    // A flight that no trip claims is taken to belong to the selected trip.
    if (!trip) trip = appDelegate().selTrip;
    if (!trip || trip->isTripit) return;
    // Only times, airport codes and cities count. A departure moved from 10:00 to 10:20 goes on to
    // the calendar, while an answer that changed nothing but an airport's name stops here.
    if (before.DepartureDate == t->DepartureDate && before.ArrivalDate == t->ArrivalDate &&
        before.AirportCode == t->AirportCode && before.DAirportCode == t->DAirportCode &&
        before.City == t->City && before.DCity == t->DCity)
        return;
    const QString uid = trips.addToCalendar(*t);
    // No uid means there is no new event to point to, so the flight keeps its identifier and the
    // older events stay.
    if (uid.isEmpty()) return;
    t->CalenadrIdentifier = uid;
    // The former names come from the copy, since the flight already holds the new values. The
    // current uid is skipped, or the event just written would be removed again.
    for (const QString& name : calendar::FlightCalendar::formerUidsFor(before))
        if (name != uid) trips.removeCalendarEvent(name);
}
}  // namespace

QString routeText(const TripFlight& f) {
    if (f.City.isEmpty() || f.DCity.isEmpty()) return QString();
    // The three parts are put in by one arg() call, so a percent sign inside a city name is not
    // taken for a place marker.
    return QStringLiteral("%1 %2 %3").arg(f.City, tr_(QStringLiteral("To")), f.DCity);
}

QString flightText(const TripFlight& f) {
    if (f.AirlineName.isEmpty() || f.FlightNumber.isEmpty()) return QString();
    return QStringLiteral("%1 %2").arg(f.AirlineName, f.FlightNumber);
}

// The parent owns the label. The tag has to match the one in the row's RowTags, because
// fillRowTexts finds its labels by tag alone.
ui::Label* rowLabel(QWidget* parent, int tag, const QRect& frame, double size, bool bold,
                    const QColor& colour, ui::TextAlignment align) {
    auto* l = new ui::Label(frame, size, bold, colour, parent);
    l->setTextAlignment(align);
    ui::setTag(l, tag);
    return l;
}

ui::ImageView* rowImage(QWidget* parent, int tag, const QRect& frame) {
    auto* image = new ui::ImageView(parent);
    image->setGeometry(frame);
    ui::setTag(image, tag);
    return image;
}

// Table cells are reused, so every text is set on each call, to an empty string where nothing is
// known; otherwise the previous row's text would remain. The row must already hold a label for
// each tag.
void fillRowTexts(QWidget* c, const RowTags& tags, const TripFlight& f, bool older,
                  const QColor& routeColour, const QColor& olderColour) {
    const QColor main = older ? olderColour : QColor(Qt::black);
    auto* route = ui::viewWithTag<ui::Label>(c, tags.route);
    route->setTextColor(older ? olderColour : routeColour);
    route->setText(routeText(f));
    auto* airline = ui::viewWithTag<ui::Label>(c, tags.airline);
    airline->setTextColor(main);
    airline->setText(flightText(f));
    ui::viewWithTag<ui::Label>(c, tags.departs)
        ->setText(f.isDepartureTime ? tr_(QStringLiteral("Departs")) : QString());
    auto* dep = ui::viewWithTag<ui::Label>(c, tags.depTime);
    dep->setTextColor(main);
    // The word "Departs" needs only the flag, but the time also needs a valid date.
    dep->setText(f.DepartureDate.isValid() && f.isDepartureTime ? timeText(f.DepartureDate)
                                                                : QString());
    ui::viewWithTag<ui::Label>(c, tags.day)
        ->setText(f.DepartureDate.isValid() ? dayText(f.DepartureDate.date()) : QString());
    ui::viewWithTag<ui::Label>(c, tags.arrives)
        ->setText(f.isArrivalTime ? tr_(QStringLiteral("Arrives")) : QString());
    auto* arr = ui::viewWithTag<ui::Label>(c, tags.arrTime);
    arr->setTextColor(main);
    arr->setText(f.ArrivalDate.isValid() && f.isArrivalTime ? timeText(f.ArrivalDate) : QString());
}

ui::AlertView* showAlert(const QString& messageKey, ui::AlertViewDelegate* delegate) {
    auto* alert = new ui::AlertView(QString(), tr_(messageKey), tr_(QStringLiteral("OK")));
    if (delegate) alert->setDelegate(delegate);
    alert->show();
    return alert;
}

// Made without a parent, so the caller has to place it in a bar or otherwise own it.
ui::ActivityIndicator* barSpinner(bool hidesWhenStopped) {
    auto* spinner = new ui::ActivityIndicator;
    spinner->setColor(Qt::white);
    spinner->setFixedSize(20, 20);
    if (hidesWhenStopped) spinner->setHidesWhenStopped(true);
    spinner->startAnimating();
    return spinner;
}

ui::Button* settingsButton(std::function<void()> action) {
    auto* settings = new ui::Button(ui::Button::Type::Custom);
    settings->setFixedSize(30, 30);
    settings->setBackgroundImage(QStringLiteral("settings.png"));
    settings->addTarget(std::move(action));
    return settings;
}

// Whole dates are compared, so the time of day plays no part and addDays copes with month ends. If
// today is Jun 17, 2011, the 18th gives "Tomorrow" and the 19th gives "Jun 19, 2011". The month
// name is English in every device language, unlike the three translated words.
QString dayText(const QDate& day) {
    const QDate now = Clock::now().date();
    if (day == now) return tr_(QStringLiteral("Today"));
    if (day == now.addDays(1)) return tr_(QStringLiteral("Tomorrow"));
    if (day == now.addDays(-1)) return tr_(QStringLiteral("Yesterday"));
    return QLocale(QLocale::English).toString(day, QStringLiteral("MMM d, yyyy"));
}

QString timeText(const QDateTime& wallClock) { return shortTimeText(wallClock.time()); }

void recordFlight(TripsService& trips, const std::shared_ptr<FlightObject>& f) {
    auto t = appDelegate().selectedTripFlight;
    if (!t || !f) return;
    f->updateData();
    // Copied before the first assignment below, as followInCalendar compares these old values with
    // the new ones.
    const TripFlight before = *t;
    t->ArrivalDate = f->arrDate();
    t->DepartureDate = f->depDate();
    t->DCity = f->DCity;
    t->City = f->City;
    t->DAirportCode = f->DAirportCode;
    t->AirportCode = f->AirportCode;
    t->DAirportName = f->DAirportName;
    t->AirportName = f->AirportName;
    t->qzobj = f;
    std::shared_ptr<TripObject> trip = trips.tripOf(t);
    if (!trip) trip = appDelegate().selTrip;
    // TripIt flights are handed over here because saveLookedUpFlight returns early for them.
    if (trip && trip->isTripit) trips.tripItAnswerUpdated(*t);
    saveLookedUpFlight(trips);
    followInCalendar(trips, before);
}

void recordSpan(TripsService& trips, const FlightList& flights) {
    auto t = appDelegate().selectedTripFlight;
    if (!t || flights.isEmpty()) return;
    // The first and last legs are used without a test, so the caller must rule out null entries,
    // as legsSpanRouteOf does. Legs Boston to Chicago and Chicago to Denver make the trip flight
    // Boston to Denver, and qzobj is left alone.
    FlightObject& first = *flights.first();
    FlightObject& last = *flights.last();
    first.updateData();
    last.updateData();
    const TripFlight before = *t;
    t->DepartureDate = first.depDate();
    t->ArrivalDate = last.arrDate();
    t->City = first.City;
    t->AirportCode = first.AirportCode;
    t->AirportName = first.AirportName;
    t->DCity = last.DCity;
    t->DAirportCode = last.DAirportCode;
    t->DAirportName = last.DAirportName;
    saveLookedUpFlight(trips);
    followInCalendar(trips, before);
}

void saveLookedUpFlight(TripsService& trips) {
    AppDelegateState& state = appDelegate();
    auto t = state.selectedTripFlight;
    if (!t) return;
    // The flight is saved with its own trip (a map tap leaves selTrip as it was).
    std::shared_ptr<TripObject> trip = trips.tripOf(t);
    if (!trip) trip = state.selTrip;
    if (!trip || trip->isTripit)
        return;  // TripIt flights keep their answer in the TripIt store only
    trips.saveTrip(trip);
    // Empty and "NO" both mean that no answer has been saved yet. Once the mark is "YES", later
    // answers still save the trip but skip the flight's write and the sync.
    if (t->isFirstTimeUpdated.isEmpty() || t->isFirstTimeUpdated == QLatin1String("NO")) {
        // A flight the service has not had yet stays "added".
        t->Status = statusAfterEdit(t->Status);
        // Set before saveFlight so that the saved flight carries the mark.
        t->isFirstTimeUpdated = QStringLiteral("YES");
        trips.saveFlight(*t, trip);
        trips.markChangedAndSync();
    }
}

std::shared_ptr<FlightObject> legOf(const FlightList& flights, const TripFlight& flight) {
    for (const auto& f : flights) {
        // Both codes must agree in direction, so a leg from DEN to BOS does not match a flight
        // from BOS to DEN. Null entries are skipped.
        if (f && f->AirportCode == flight.AirportCode && f->DAirportCode == flight.DAirportCode)
            return f;
    }
    return nullptr;
}

namespace {
bool namesNoAirports(const TripFlight& flight) {
    // Both codes have to be empty. A flight that names only its departure is still compared, and
    // then matches only an answer whose arrival code is empty too.
    return flight.AirportCode.isEmpty() && flight.DAirportCode.isEmpty();
}
}  // namespace

bool fliesRouteOf(const FlightObject& answer, const TripFlight& flight) {
    return namesNoAirports(flight) ||
           (answer.AirportCode == flight.AirportCode && answer.DAirportCode == flight.DAirportCode);
}

bool legsSpanRouteOf(const FlightList& flights, const TripFlight& flight) {
    // A true answer therefore also promises that the first and last legs exist, which recordSpan
    // relies on.
    if (flights.isEmpty() || !flights.first() || !flights.last()) return false;
    return namesNoAirports(flight) || (flights.first()->AirportCode == flight.AirportCode &&
                                       flights.last()->DAirportCode == flight.DAirportCode);
}

DeleteConfirmation confirmationFor(TripsService& trips, const TripObject& trip, TripFlight& flight,
                                   bool older) {
    // Tested first, so a TripIt flight that also has alerts gets the TripIt question and no second
    // one.
    if (trip.isTripit) return DeleteConfirmation::TripIt;
    // Refreshes the id that isTracking is asked about and that the caller may keep, which is why
    // the flight is not const.
    flight.updateTrackingId();
    if (trips.isTracking(flight.trackingId) && !older) return DeleteConfirmation::Alerts;
    return DeleteConfirmation::None;
}

ui::AlertView* askToDelete(DeleteConfirmation kind, ui::AlertViewDelegate* delegate) {
    // No box is made and the caller gets null, so it has to delete the row itself in that case.
    if (kind == DeleteConfirmation::None) return nullptr;
    auto* alert =
        new ui::AlertView(tr_(QStringLiteral("DeleteConfirmation")),
                          kind == DeleteConfirmation::TripIt ? tripItQuestion() : alertsQuestion(),
                          tr_(QStringLiteral("Yes")), {tr_(QStringLiteral("No"))});
    alert->setEscapeButtonIndex(1);  // Escape keeps the flight: "No"
    alert->setDelegate(delegate);
    alert->show();
    return alert;
}

bool asksAboutTripIt(const ui::AlertView* alert) {
    return alert && alert->message() == tripItQuestion();
}

bool isSignUpOffer(const ui::AlertView* alert) {
    return alert && alert->message() == tr_(QStringLiteral("PlenkoRegOffer"));
}

bool deleteLocalFlight(TripsService& trips, const std::shared_ptr<TripObject>& trip, int row) {
    if (!trip || row < 0 || row >= trip->tripFlights.size()) return false;
    // A copy of the shared pointer, so the flight outlives its removal from the trip and can still
    // be used below.
    const auto flight = trip->tripFlights[row];
    if (!flight) return false;
    trips.removeCalendarEventFor(*flight);
    trip->tripFlights.removeAt(row);
    const bool last = trip->tripFlights.isEmpty();
    if (last) {
        // The trip is saved as deleted rather than erased, and only then leaves the list.
        trip->Status = kTripStatusDeleted;
        trips.saveTrip(trip);
        trips.removeFromList(trip);
    }
    // A flight with a flightPlenkoid is marked deleted and passed to leaveBooking; one without has
    // its row deleted outright.
    if (!flight->flightPlenkoid.isEmpty()) {
        flight->Status = kTripStatusDeleted;
        trips.leaveBooking(*flight);
    } else {
        trips.deleteFlightRow(flight->rowId);
    }
    // Comes after the changes above, so the sync pass starts with the deletion already in place.
    trips.markChangedAndSync();
    return last;
}

// The flight leaves the trip before the service is told, so that the emptied trip can be reported
// with it. The caller should hold its own pointer to the trip, since a pointer inside the trip
// list may vanish during these calls.
bool deleteTripItFlight(TripsService& trips, const std::shared_ptr<TripObject>& trip, int row) {
    if (!trip || row < 0 || row >= trip->tripFlights.size()) return false;
    const auto flight = trip->tripFlights[row];
    if (!flight) return false;
    trip->tripFlights.removeAt(row);
    const bool last = trip->tripFlights.isEmpty();
    trips.tripItFlightDeleted(*trip, *flight, last);
    if (last) trips.removeFromList(trip);
    return last;
}

}  // namespace jl::tripslist

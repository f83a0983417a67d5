#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

#include "core/tripmodel.h"
#include "platform/ui/view.h"
#include "services/status/statusservice.h"

namespace jl {

class TripsService;

namespace ui {
class ActivityIndicator;
class AlertView;
class AlertViewDelegate;
class Button;
class ImageView;
}  // namespace ui

// What the phone's trips screen and the tablet's trips pane do alike with a trip
// flight: the store side of its status lookup (the answer written back into the
// trip flight and saved with its own trip) and of deleting it.
namespace tripslist {

// ---- a row's texts

// The day of a row: "Today", "Tomorrow", "Yesterday" or the date ("Jun 17, 2011").
QString dayText(const QDate& day);
// The wall-clock time of a row in the device's short style.
QString timeText(const QDateTime& wallClock);
// The route of a row ("Boston To Denver") and its flight ("United 100"), each empty
// unless both of its parts are known.
QString routeText(const TripFlight& f);
QString flightText(const TripFlight& f);

// A label of a row's content view, found again by its tag.
ui::Label* rowLabel(QWidget* parent, int tag, const QRect& frame, double size, bool bold,
                    const QColor& colour = Qt::black,
                    ui::TextAlignment align = ui::TextAlignment::Left);

// An image view of a row's content view, found again by its tag.
ui::ImageView* rowImage(QWidget* parent, int tag, const QRect& frame);

// The tags of a row's labels.
struct RowTags {
    int route, airline, departs, depTime, arrives, arrTime, day;
};
// Fills a row's labels for `f`: the route in `routeColour`, the flight and the two
// times in black, each in `olderColour` for an older flight; the "Departs" and
// "Arrives" words while their times are known; the departure's day.
void fillRowTexts(QWidget* content, const RowTags& tags, const TripFlight& f, bool older,
                  const QColor& routeColour, const QColor& olderColour);

// An alert box with `messageKey`'s text and an OK button, told to `delegate` if any.
ui::AlertView* showAlert(const QString& messageKey, ui::AlertViewDelegate* delegate = nullptr);

// ---- the toolbars' items

// The white spinner of a toolbar, turning.
ui::ActivityIndicator* barSpinner(bool hidesWhenStopped = false);
// The settings button of a toolbar.
ui::Button* settingsButton(std::function<void()> action);

// ---- the lookup's answer

// Writes the answer into the delegate's selected trip flight (dates, cities,
// airports, the answer itself) and saves it.
void recordFlight(TripsService& trips, const std::shared_ptr<FlightObject>& flight);
// Several legs, none of them the trip flight's: it takes the first leg's
// departure and the last leg's arrival and keeps its stored answer.
void recordSpan(TripsService& trips, const FlightList& flights);
// Saves the delegate's selected trip flight with its own trip, found now (a map
// tap leaves selTrip as it was). A local flight is written and synchronised once,
// at its first answer; TripIt flights keep their answer in the TripIt store only.
void saveLookedUpFlight(TripsService& trips);
// The first leg of the answer between the trip flight's two airports.
std::shared_ptr<FlightObject> legOf(const FlightList& flights, const TripFlight& flight);
// Whether a flight of an answer flies the trip flight's route: the same two
// airports (a trip flight that names no airports takes any). A lookup never opens
// or records a flight of another route: the answer then holds no flight of the
// trip's ("NoFlightsFound").
bool fliesRouteOf(const FlightObject& answer, const TripFlight& flight);
// Whether several legs, none of them the trip flight's, together fly its route:
// the first leaves from its departure airport and the last reaches its arrival
// airport (the trip flight then takes their span).
bool legsSpanRouteOf(const FlightList& flights, const TripFlight& flight);

// ---- deleting a row

enum class DeleteConfirmation { None, TripIt, Alerts };
// What the user confirms before the flight goes: a TripIt flight is deleted at
// TripIt too; a flight registered for alerts (and not older) loses its alerts.
DeleteConfirmation confirmationFor(TripsService& trips, const TripObject& trip, TripFlight& flight,
                                   bool older);
// The confirmation's alert box ("Yes" first, "No" on Escape), told to `delegate`.
ui::AlertView* askToDelete(DeleteConfirmation kind, ui::AlertViewDelegate* delegate);
// Whether the box asked about a TripIt flight.
bool asksAboutTripIt(const ui::AlertView* alert);
// Whether the box is the trip-sync sign-up offer ("Yes" opens the account screen).
bool isSignUpOffer(const ui::AlertView* alert);

// Removes the local trip's flight at `row` from the trip, the store and the
// calendar, and the trip itself when it was its last flight (then it also leaves
// the trip list); starts a sync pass. Answers whether the trip went.
bool deleteLocalFlight(TripsService& trips, const std::shared_ptr<TripObject>& trip, int row);
// The same for a TripIt trip's flight (deleted at TripIt through the service).
bool deleteTripItFlight(TripsService& trips, const std::shared_ptr<TripObject>& trip, int row);

}  // namespace tripslist
}  // namespace jl

#pragma once
#include <QList>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <memory>

class QObject;

namespace jl {

class AggregatedAirport;
class FlightObject;
class Services;
class TripFlight;
namespace ui {
class ViewController;
}  // namespace ui

// The screens one screen area opens from another, one maker per screen. Each is
// defined by the area that holds the screen (<area>/<area>makers.cpp), so an
// opener includes this header and never another area's: the areas stand side by
// side. A maker answers the screen made and set as its parameters say, not yet
// shown; the opener pushes or presents it as before.
namespace screens {

// ---- details (details/detailmakers.cpp)

// The phone's detail screen of `flight`; fromTrips: opened from the trips (the
// trip flight's notes and the delegate's selectedTripFlight).
ui::ViewController* makeFlightStatus(Services& services, std::shared_ptr<FlightObject> flight,
                                     bool fromTrips);
// The tablet's status card of `flight` (none: the card as made), shown in a
// popover of a result map.
ui::ViewController* makeFlightCard(Services& services, std::shared_ptr<FlightObject> flight);

// ---- search (search/searchmakers.cpp)

// The phone's search form, the root of a modal navigation controller.
ui::ViewController* makeFlightSearch(Services& services);
// The phone's result list of the current answer for the running system (the 4.0
// list from 4.0 on); fromTrips as its opener was.
ui::ViewController* makeFlightList(Services& services, bool fromTrips);
// The tablet's result list of the current answer, for the left pane.
ui::ViewController* makeTabletFlightList(Services& services, bool fromTrips);
// The tablet's map-style picker for a popover over a map screen; a pick calls
// backToRoot on `target`.
ui::ViewController* makeTabletMapStylePicker(QObject* target);
// The trip editor's pickers of `flight`'s airline, number (phone), day (the
// arrival's or the departure's) and airport (the departure's or the arrival's);
// tablet: the tablet's form of the picker.
ui::ViewController* makeAirlinePicker(Services& services, std::shared_ptr<TripFlight> flight,
                                      bool tablet);
ui::ViewController* makeFlightNumberEntry(std::shared_ptr<TripFlight> flight);
ui::ViewController* makeDatePicker(std::shared_ptr<TripFlight> flight, bool arrival);
ui::ViewController* makeAirportPicker(Services& services, std::shared_ptr<TripFlight> flight,
                                      bool departure, bool tablet);

// ---- trips (trips/tripmakers.cpp)

// The trip flight editor: the phone's (modal in a navigation controller) and the
// tablet's (in a popover of kTabletTripEditorSize); after a save or Close it calls
// `done` while `target` lives.
ui::ViewController* makeTripEditor(Services& services, QObject* target, std::function<void()> done);
ui::ViewController* makeTabletTripEditor(Services& services, QObject* target,
                                         std::function<void()> done);
inline constexpr QSize kTabletTripEditorSize{320, 450};

// ---- settings (settings/settingsmakers.cpp)

// The settings; backToStatus (a map style was picked) and shareAction (a
// sign-in starts on the tablet) are called when set.
ui::ViewController* makeSettings(Services& services, std::function<void()> backToStatus = {},
                                 std::function<void()> shareAction = {});
// The trip-sync account; backButton: it shows its own Back button (opened as the
// root of a modal navigation controller).
ui::ViewController* makeTripSyncAccount(Services& services, bool backButton);

// ---- flightmaps (flightmaps/flightmapmakers.cpp)

// The tablet's one-flight map of `flight` (fourOh: the overlay form), opened on
// the whole flight (0), the departure (1) or the arrival airport (2).
ui::ViewController* makeFlightMap(Services& services, bool fourOh,
                                  std::shared_ptr<FlightObject> flight, int ticket);
// The tablet's map of a result list of a query kind (0 by flight, 1 by route, 2 by
// airport; fourOh: the overlay form) holding `flights`.
ui::ViewController* makeResultMap(Services& services, int statusQuery, bool fourOh,
                                  const QList<std::shared_ptr<FlightObject>>& flights);
// When `screen` is a by-airport result map: it takes the result list's filtered
// `flights` and draws them again (the form before 4.0 clears the delegate's
// isFlightSelected first). Answers whether it was one.
bool refilterAirportMap(ui::ViewController* screen,
                        const QList<std::shared_ptr<FlightObject>>& flights);

// ---- airport (airport/airportmakers.cpp)

// The phone's screen of an airport of `flight` on its map, opened on the
// departure (0) or the arrival airport (2).
ui::ViewController* makeAirportDetails(Services& services,
                                       std::shared_ptr<const AggregatedAirport> airport,
                                       std::shared_ptr<FlightObject> flight, int segment);
// The application's own web page on `url` under `name`; prepareWebPage loads
// the web engine ahead of the first page.
ui::ViewController* makeShowWebPage(const QUrl& url, const QString& name);
void prepareWebPage();
// The screens an airport map's host opens: a place's details (the tablet's, the
// root of a 320 x 416 popover, knows its category), the tablet's list of the
// places of one category, the contacts of `flight`'s airline in the current
// answer, the two weather screens, the delay and airport information and the
// microblog posts near a point.
ui::ViewController* makeDisplayViewController(Services& services, const QVariantMap& place,
                                              const QString& selectedImageName);
ui::ViewController* makeIPadDisplayViewController(Services& services, const QVariantMap& place,
                                                  const QString& selectedImageName,
                                                  const QString& category);
ui::ViewController* makeListViewController(Services& services, const QList<QVariantMap>& places,
                                           const QString& selectedImageName,
                                           const QString& category);
// The airline of `flight` as the status service's last answer has it.
ui::ViewController* makeFlightAirlineInfo(Services& services,
                                          const std::shared_ptr<FlightObject>& flight);
ui::ViewController* makeWeatherInfo(const std::shared_ptr<const AggregatedAirport>& airport);
ui::ViewController* makeTWeatherInfo(Services& services,
                                     const std::shared_ptr<const AggregatedAirport>& airport);
ui::ViewController* makeDelayInfo(const std::shared_ptr<const AggregatedAirport>& airport);
ui::ViewController* makeAirportInfo(const std::shared_ptr<const AggregatedAirport>& airport);
ui::ViewController* makeTweetList(Services& services, double latitude, double longitude);

}  // namespace screens
}  // namespace jl

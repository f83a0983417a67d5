#pragma once
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <memory>

#include "airport/fullmapview.h"

namespace jl {

class AggregatedAirport;
class AirlineDetail;
class FlightObject;
class Services;
namespace ui {
class ViewController;
class NavigationController;
}  // namespace ui

// The screens an airport map's host opens, made in one place: the place
// details, the airline's contacts, the two weather screens, the delay and airport
// information and the microblog posts near a point.
namespace airport {

ui::ViewController* makeDisplayViewController(Services& services, const QVariantMap& place,
                                              const QString& selectedImageName);
// The tablet's place screen and its list of the places of one category, each
// the root of a 320 x 416 popover.
ui::ViewController* makeIPadDisplayViewController(Services& services, const QVariantMap& place,
                                                  const QString& selectedImageName,
                                                  const QString& category);
ui::ViewController* makeListViewController(Services& services, const QList<QVariantMap>& places,
                                           const QString& selectedImageName,
                                           const QString& category);
ui::ViewController* makeAirlineInfo(const std::shared_ptr<AirlineDetail>& airline);
ui::ViewController* makeWeatherInfo(const std::shared_ptr<AggregatedAirport>& airport);
ui::ViewController* makeTWeatherInfo(Services& services,
                                     const std::shared_ptr<AggregatedAirport>& airport);
ui::ViewController* makeDelayInfo(const std::shared_ptr<AggregatedAirport>& airport);
ui::ViewController* makeAirportInfo(const std::shared_ptr<AggregatedAirport>& airport);
ui::ViewController* makeTweetList(Services& services, double latitude, double longitude);

// The first airline of the current answer with the flight's airline code, its
// contacts named "Cargo" or "seatguru" (any case) and those without contact
// points removed from the shared record; none when no airline matches.
std::shared_ptr<AirlineDetail> airlineForDetails(const FlightObject& flight);

// Which weather screen an airport's weather opens: the service's for an airport
// in "US" with forecast days, else the feed's for the map's current airport.
bool usesServiceWeather(const AggregatedAirport* airport);

}  // namespace airport

// What both screens that host an airport map (the airport screen and the flight
// detail screen) do for the map's messages: the weather rule, the delay and
// airport information, the microblog posts, the airline's contacts and a place's
// details, each pushed on the host's navigation stack.
class AirportMapHostActions : public AirportMapHost {
public:
    void weatherButtonAction(const std::shared_ptr<AggregatedAirport>& airport) override;
    void DelayInfoButtonAction(const std::shared_ptr<AggregatedAirport>& airport) override;
    void airportInfoButtonAction(const std::shared_ptr<AggregatedAirport>& airport) override;
    void showTweets(const QString& latitude, const QString& longitude) override;
    void showAirlineDeatil() override;
    void showPlaceDeatail(const std::shared_ptr<PlaceMark>& place) override;
    // A place of the list.
    void showPlace(const QVariantMap& place);

    bool checkWeather() const { return checkWeather_; }

protected:
    // What a host shows: the screens it is asked for.
    enum class Shown { Weather, Delay, AirportInfo, Tweets, Airline, Place };
    // Shows one of them; by default pushed on the host's navigation stack (the
    // tablet's flight map puts them in popovers).
    virtual void present(ui::ViewController* screen, Shown kind);

    virtual ui::ViewController* hostScreen() = 0;
    virtual FullMapView* hostedMap() const = 0;
    virtual std::shared_ptr<FlightObject> hostedFlight() const = 0;
    virtual Services& hostServices() = 0;

private:
    void push(ui::ViewController* screen);
    bool checkWeather_ = false;
};

}  // namespace jl

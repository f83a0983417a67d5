#pragma once
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <memory>

#include "screenkit/fullmapview.h"

namespace jl {

class AggregatedAirport;
class FlightObject;
class Services;
namespace ui {
class ViewController;
}  // namespace ui

// Which weather screen an airport's weather opens: the service's for an airport
// in "US" with forecast days, else the feed's for the map's current airport.
bool usesServiceWeather(const AggregatedAirport* airport);

// What the screens that host an airport map (the airport screen, the flight
// detail screen and the tablet's flight map) do for the map's messages: the weather rule, the delay
// and airport information, the microblog posts, the airline's contacts and a place's details, each
// pushed on the host's navigation stack.
class AirportMapHostActions : public AirportMapHost {
public:
    void weatherButtonAction(const std::shared_ptr<const AggregatedAirport>& airport) override;
    void DelayInfoButtonAction(const std::shared_ptr<const AggregatedAirport>& airport) override;
    void airportInfoButtonAction(const std::shared_ptr<const AggregatedAirport>& airport) override;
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

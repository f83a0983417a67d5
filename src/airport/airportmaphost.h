#pragma once
#include <QPointer>
#include <memory>

#include "airport/fullmapview.h"

namespace jl {

class Services;

namespace ui {
class ViewController;
}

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

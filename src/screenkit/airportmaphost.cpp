/*
 * Answers the buttons and pins of an airport map by building the matching screen and showing it.
 * Each handler makes its screen and hands it to present(), which a host may override and which by
 * default pushes onto the host's navigation stack. The host supplies its screen, map, flight and
 * services through the pure virtual hooks, and the map may be null.
 */
#include "screenkit/airportmaphost.h"

#include "core/answerrecords.h"
#include "core/appstate.h"
#include "core/flightobject.h"
#include "platform/foundation/strings.h"
#include "platform/ui/navigationcontroller.h"
#include "screenkit/screenmakers.h"

namespace jl {

// A null airport, an unset forecast or an empty one all give false, so callers need no checks
// first.
bool usesServiceWeather(const AggregatedAirport* airport) {
    return airport && airport->CountryCode == QLatin1String("US") && airport->WeatherDayForecast &&
           !airport->WeatherDayForecast->isEmpty();
}

void AirportMapHostActions::present(ui::ViewController* screen, Shown) { push(screen); }

// Takes over the screen: with no host or no navigation stack it is deleted here, so a caller must
// not touch it after present().
void AirportMapHostActions::push(ui::ViewController* screen) {
    ui::ViewController* host = hostScreen();
    if (host && host->navigationController())
        host->navigationController()->pushViewController(screen, true);
    else
        delete screen;
}

void AirportMapHostActions::weatherButtonAction(
    const std::shared_ptr<const AggregatedAirport>& airport) {
    // Ignores a request that arrives while present() is still showing the service's screen.
    if (checkWeather_) return;
    if (usesServiceWeather(airport.get())) {
        checkWeather_ = true;
        present(screens::makeWeatherInfo(airport), Shown::Weather);
        checkWeather_ = false;
        return;
    }
    FullMapView* m = hostedMap();
    std::shared_ptr<const AggregatedAirport> rec;
    // The feed's screen follows the map's segment, not the airport passed in: segment 0 gives
    // sAirport(), any other dAirport(). Without a map the record stays null.
    if (m) rec = m->selectedSegment() == 0 ? m->sAirport() : m->dAirport();
    present(screens::makeTWeatherInfo(hostServices(), rec), Shown::Weather);
}

void AirportMapHostActions::DelayInfoButtonAction(
    const std::shared_ptr<const AggregatedAirport>& airport) {
    present(screens::makeDelayInfo(airport), Shown::Delay);
}

void AirportMapHostActions::airportInfoButtonAction(
    const std::shared_ptr<const AggregatedAirport>& airport) {
    present(screens::makeAirportInfo(airport), Shown::AirportInfo);
}

void AirportMapHostActions::showTweets(const QString& latitude, const QString& longitude) {
    appDelegate().networkActivityIndicatorVisible = true;
    // Text that is not a number converts to 0.
    present(screens::makeTweetList(hostServices(), latitude.toDouble(), longitude.toDouble()),
            Shown::Tweets);
}

void AirportMapHostActions::showAirlineDeatil() {
    const auto flight = hostedFlight();
    present(screens::makeFlightAirlineInfo(hostServices(), flight), Shown::Airline);
}

void AirportMapHostActions::showPlaceDeatail(const std::shared_ptr<PlaceMark>& place) {
    if (!place) return;
    if (ui::ViewController* host = hostScreen()) {
        // Set before the push, on the host's own item.
        host->navigationItem().backTitle = tr_(QStringLiteral("Back"));
        host->navigationItemChanged();
    }
    FullMapView* m = hostedMap();
    present(screens::makeDisplayViewController(hostServices(), place->object,
                                               m ? m->selectedImageName() : QString()),
            Shown::Place);
}

void AirportMapHostActions::showPlace(const QVariantMap& place) {
    FullMapView* m = hostedMap();
    present(screens::makeDisplayViewController(hostServices(), place,
                                               m ? m->selectedImageName() : QString()),
            Shown::Place);
}

}  // namespace jl

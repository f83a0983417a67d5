/*
 * Answers the messages of an airport map by building the matching screen and pushing it on the
 * host's navigation stack. The host supplies itself, its map, its flight and the services through
 * the virtual methods, and push takes over each screen made here.
 */
#include "airport/airportmaphost.h"

#include "airport/airportscreens.h"
#include "core/answerrecords.h"
#include "core/appstate.h"
#include "core/flightobject.h"
#include "platform/foundation/strings.h"
#include "platform/ui/navigationcontroller.h"

namespace jl {

// Takes ownership of the screen: without a host or a navigation controller it is deleted, since
// nobody else holds it.
void AirportMapHostActions::push(ui::ViewController* screen) {
    ui::ViewController* host = hostScreen();
    if (host && host->navigationController())
        host->navigationController()->pushViewController(screen, true);
    else
        delete screen;
}

void AirportMapHostActions::weatherButtonAction(const std::shared_ptr<AggregatedAirport>& airport) {
    // The flag is set only while the service's weather screen is being pushed, so a second request
    // arriving during that push is ignored.
    if (checkWeather_) return;
    if (airport::usesServiceWeather(airport.get())) {
        checkWeather_ = true;
        push(airport::makeWeatherInfo(airport));
        checkWeather_ = false;
        return;
    }
    // Here the airport comes from the map and not from the argument: segment 0 gives sAirport(),
    // any other dAirport(). Without a map it stays null.
    FullMapView* m = hostedMap();
    std::shared_ptr<AggregatedAirport> rec;
    if (m) rec = m->selectedSegment() == 0 ? m->sAirport() : m->dAirport();
    push(airport::makeTWeatherInfo(hostServices(), rec));
}

void AirportMapHostActions::DelayInfoButtonAction(
    const std::shared_ptr<AggregatedAirport>& airport) {
    push(airport::makeDelayInfo(airport));
}

void AirportMapHostActions::airportInfoButtonAction(
    const std::shared_ptr<AggregatedAirport>& airport) {
    push(airport::makeAirportInfo(airport));
}

void AirportMapHostActions::showTweets(const QString& latitude, const QString& longitude) {
    appDelegate().networkActivityIndicatorVisible = true;
    push(airport::makeTweetList(hostServices(), latitude.toDouble(), longitude.toDouble()));
}

void AirportMapHostActions::showAirlineDeatil() {
    const auto flight = hostedFlight();
    push(airport::makeAirlineInfo(flight ? airport::airlineForDetails(*flight) : nullptr));
}

void AirportMapHostActions::showPlaceDeatail(const std::shared_ptr<PlaceMark>& place) {
    if (!place) return;
    if (ui::ViewController* host = hostScreen()) {
        // Set before the push, so the title is in place when the new screen appears.
        host->navigationItem().backTitle = tr_(QStringLiteral("Back"));
        host->navigationItemChanged();
    }
    FullMapView* m = hostedMap();
    push(airport::makeDisplayViewController(hostServices(), place->object,
                                            m ? m->selectedImageName() : QString()));
}

void AirportMapHostActions::showPlace(const QVariantMap& place) {
    FullMapView* m = hostedMap();
    push(airport::makeDisplayViewController(hostServices(), place,
                                            m ? m->selectedImageName() : QString()));
}

}  // namespace jl

/*
 * Builds the screens that a map's host opens, and makes two decisions for it: which airline record
 * the contacts screen shows and which weather screen fits an airport. The makers create a screen
 * without a parent, fill it and return it, so the receiver must push or delete it.
 * airlineForDetails works directly on the records of the current answer, and its changes stay
 * there for later readers.
 */
#include "airport/airportscreens.h"

#include "airport/infoscreens.h"
#include "airport/placedetails.h"
#include "airport/tweetlistviewcontroller.h"
#include "airport/weatherscreens.h"
#include "core/answerrecords.h"
#include "core/appstate.h"
#include "core/flightobject.h"
#include "platform/foundation/strings.h"

namespace jl::airport {

ui::ViewController* makeDisplayViewController(Services& services, const QVariantMap& place,
                                              const QString& selectedImageName) {
    auto* screen = new DisplayViewController(services);
    screen->setDict(place);
    screen->setSelectedImageName(selectedImageName);
    return screen;
}

ui::ViewController* makeIPadDisplayViewController(Services& services, const QVariantMap& place,
                                                  const QString& selectedImageName,
                                                  const QString& category) {
    auto* screen = new IPadDisplayViewController(services);
    screen->setDict(place);
    screen->setSelectedImageName(selectedImageName);
    screen->setSelectedCatgry(category);
    return screen;
}

ui::ViewController* makeListViewController(Services& services, const QList<QVariantMap>& places,
                                           const QString& selectedImageName,
                                           const QString& category) {
    auto* screen = new ListViewController(services);
    screen->setList(places);
    screen->setSelectedImageName(selectedImageName);
    screen->setSelectedCatgry(category);
    return screen;
}

// The airline may be null: showAirlineDeatil passes none when there is no flight or no matching
// airline.
ui::ViewController* makeAirlineInfo(const std::shared_ptr<AirlineDetail>& airline) {
    auto* screen = new AirlineInfo;
    screen->setAirline(airline);
    return screen;
}

ui::ViewController* makeWeatherInfo(const std::shared_ptr<AggregatedAirport>& airport) {
    auto* screen = new WeatherInfo;
    screen->setAirport(airport);
    return screen;
}
// The record can be null as well, when the host has no map to take the airport from.
ui::ViewController* makeTWeatherInfo(Services& services,
                                     const std::shared_ptr<AggregatedAirport>& airport) {
    auto* screen = new TWeatherInfo(services);
    screen->setRec(airport);
    return screen;
}
ui::ViewController* makeDelayInfo(const std::shared_ptr<AggregatedAirport>& airport) {
    auto* screen = new DelayInfo;
    screen->setAirport(airport);
    return screen;
}
ui::ViewController* makeAirportInfo(const std::shared_ptr<AggregatedAirport>& airport) {
    auto* screen = new AirportInfo;
    screen->setRec(airport);
    return screen;
}
ui::ViewController* makeTweetList(Services& services, double latitude, double longitude) {
    auto* screen = new TweetListViewController(services);
    screen->setLatitude(latitude);
    screen->setLongitude(longitude);
    return screen;
}

// Stops at the first airline with an equal code, so a second one with the same code keeps its
// contacts. The answer's airline list must exist, as it is dereferenced without a test.
std::shared_ptr<AirlineDetail> airlineForDetails(const FlightObject& flight) {
    for (const auto& a : *appDelegate().AirlineDetailObjects) {
        if (!a || a->AirlineCode != flight.AirlineCode) continue;
        if (a->AirlineContactObj) {
            // A reference to the record's own list, so the removals below reach everyone who
            // shares this airline. A repeated call finds nothing left to remove.
            auto& contacts = *a->AirlineContactObj;
            // The index moves on only when a contact stays, because removeAt shifts the next one
            // into its place. With "Cargo", "Sales" and a contact without points: 0 is removed,
            // "Sales" now at 0 stays, then 1 is removed and the loop ends at size 1.
            for (qsizetype i = 0; i < contacts.size();) {
                const auto& c = contacts.at(i);
                const bool named =
                    c && (c->Name.compare(QLatin1String("Cargo"), Qt::CaseInsensitive) == 0 ||
                          c->Name.compare(QLatin1String("seatguru"), Qt::CaseInsensitive) == 0);
                const bool empty =
                    !c || !c->AirlineContactPtObj || c->AirlineContactPtObj->isEmpty();
                // Both tests are finished before the removal, after which c must not be used, as
                // it refers into the list.
                if (named || empty)
                    contacts.removeAt(i);
                else
                    ++i;
            }
        }
        return a;
    }
    return nullptr;
}

// Checks the pointer first, so null gives false. The country must be exactly "US", and the
// forecast must be present and hold at least one day; a "US" airport with an empty forecast gives
// false, and weatherButtonAction then opens the other weather screen.
bool usesServiceWeather(const AggregatedAirport* airport) {
    return airport && airport->CountryCode == QLatin1String("US") && airport->WeatherDayForecast &&
           !airport->WeatherDayForecast->isEmpty();
}

}  // namespace jl::airport

/*
 * Builds the screens that other parts of the application open, and returns each as a plain
 * ui::ViewController so that callers need not know its class. A maker constructs the screen
 * without a parent, sets its input and returns it; whoever receives it has to show it or delete
 * it. Airport and airline records are handed over as const, since the answer's records are shared.
 * The airline maker is the exception to plain filling: it first looks up the airline and may
 * replace its entry in the current answer's list.
 */
#include "screenkit/screenmakers.h"

#include "airport/airportdetails.h"
#include "airport/infoscreens.h"
#include "airport/placedetails.h"
#include "airport/showwebpage.h"
#include "airport/tweetlistviewcontroller.h"
#include "airport/weatherscreens.h"
#include "core/answerrecords.h"
#include "core/appstate.h"
#include "core/flightobject.h"
#include "platform/foundation/strings.h"
#include "services/services.h"
#include "services/status/statusservice.h"

namespace jl {

namespace {
// Declared ahead because makeFlightAirlineInfo calls it, while the definition stands at the end.
std::shared_ptr<const AirlineDetail> airlineForDetails(AirlineList& airlines,
                                                       const FlightObject& flight);
}  // namespace

namespace screens {

ui::ViewController* makeDisplayViewController(Services& services, const QVariantMap& place,
                                              const QString& selectedImageName) {
    auto* screen = new DisplayViewController(services);
    screen->setDict(place);
    screen->setSelectedImageName(selectedImageName);
    return screen;
}

// Takes the category besides the place and image name, which the maker above does not need.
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

// Opening this screen can change the current answer, because the list is passed by reference and
// airlineForDetails may put a shortened record into it. Without a flight the list is not touched
// and the screen gets a null airline, the same as when no code matches.
ui::ViewController* makeFlightAirlineInfo(Services& services,
                                          const std::shared_ptr<FlightObject>& flight) {
    const std::shared_ptr<const AirlineDetail> airline =
        flight ? airlineForDetails(*services.status().answer().AirlineDetailObjects, *flight)
               : nullptr;
    auto* screen = new AirlineInfo;
    screen->setAirline(airline);
    return screen;
}

ui::ViewController* makeWeatherInfo(const std::shared_ptr<const AggregatedAirport>& airport) {
    auto* screen = new WeatherInfo;
    screen->setAirport(airport);
    return screen;
}
// Unlike makeWeatherInfo, this screen is also given the services, and its airport goes in through
// setRec.
ui::ViewController* makeTWeatherInfo(Services& services,
                                     const std::shared_ptr<const AggregatedAirport>& airport) {
    auto* screen = new TWeatherInfo(services);
    screen->setRec(airport);
    return screen;
}
ui::ViewController* makeDelayInfo(const std::shared_ptr<const AggregatedAirport>& airport) {
    auto* screen = new DelayInfo;
    screen->setAirport(airport);
    return screen;
}
ui::ViewController* makeAirportInfo(const std::shared_ptr<const AggregatedAirport>& airport) {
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

// The setters run before the screen is returned, and so before its view loads: viewDidLoad passes
// flight and segment on to the map and picks the star from them. Segment 0 opens on the departure
// airport and 2 on the arrival airport.
ui::ViewController* makeAirportDetails(Services& services,
                                       std::shared_ptr<const AggregatedAirport> airport,
                                       std::shared_ptr<FlightObject> flight, int segment) {
    auto* screen = new AirportDetails(services);
    screen->setRecent(std::move(airport));
    screen->setQzObject(std::move(flight));
    screen->setSelectedSegment(segment);
    return screen;
}

ui::ViewController* makeShowWebPage(const QUrl& url, const QString& name) {
    auto* page = new ShowWebPage;
    page->setShowURL(url);
    page->setAirlineName(name);
    return page;
}

void prepareWebPage() { ShowWebPage::prepare(); }

}  // namespace screens

namespace {

// The first airline of the current answer with the flight's airline code, its
// contacts named "Cargo" or "seatguru" (any case) and those without contact points
// removed; none when no airline matches. The answer's records cannot change (the
// memory of answers shares them): the shortened airline is a record of its own that
// takes the first one's place in the answer's list, so later screens see it too.
std::shared_ptr<const AirlineDetail> airlineForDetails(AirlineList& airlines,
                                                       const FlightObject& flight) {
    // The loop variable is a reference to the list's own slot, which lets the assignment further
    // down replace the entry; a copy would leave the list as it was.
    for (auto& a : airlines) {
        // Null entries are skipped, and the codes must be equal to the letter, case included.
        if (!a || a->AirlineCode != flight.AirlineCode) continue;
        if (!a->AirlineContactObj) return a;
        AirlineContactList kept;
        for (const auto& c : *a->AirlineContactObj) {
            const bool named =
                c && (c->Name.compare(QLatin1String("Cargo"), Qt::CaseInsensitive) == 0 ||
                      c->Name.compare(QLatin1String("seatguru"), Qt::CaseInsensitive) == 0);
            // A null contact counts as empty too, so it is dropped along with those that have no
            // contact points.
            const bool empty = !c || !c->AirlineContactPtObj || c->AirlineContactPtObj->isEmpty();
            if (!named && !empty) kept.append(c);
        }
        // Nothing was dropped, so the record is returned as it is and no copy is made. With
        // "Cargo", "Sales" and a contact without points, kept has 1 of 3 and a copy follows; at
        // the next call the list has 1 of 1 and the same record comes back.
        if (kept.size() == a->AirlineContactObj->size()) return a;
        // Only the copy's contact list is replaced. Holders of the former record still see its
        // full list.
        auto shortened = std::make_shared<AirlineDetail>(*a);
        shortened->AirlineContactObj = std::move(kept);
        a = std::move(shortened);
        return a;
    }
    return nullptr;
}

}  // namespace

}  // namespace jl

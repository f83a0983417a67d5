/*
 * Creates the tablet map screens for callers that know only ui::ViewController, and applies new
 * flights to an existing airport map. The fourOh flag chooses between two classes for each kind of
 * map, and flights are handed over before the screen is returned.
 */
#include "screenkit/screenmakers.h"

#include "core/appstate.h"
#include "flightmaps/showfullmapview.h"
#include "flightmaps/tabletmapscreens.h"

namespace jl::screens {

ui::ViewController* makeFlightMap(Services& services, bool fourOh,
                                  std::shared_ptr<FlightObject> flight, int ticket) {
    ShowFullMapView* screen =
        fourOh ? new ShowFullMapView_4(services) : new ShowFullMapView(services);
    // Flight and ticket are set before the view loads, because loading reads both to choose the
    // first segment.
    screen->setQzObj(std::move(flight));
    if (ticket) screen->setIsTickectSelected(ticket);
    return screen;
}

ui::ViewController* makeResultMap(Services& services, int statusQuery, bool fourOh,
                                  const QList<std::shared_ptr<FlightObject>>& flights) {
    TabletMapScreen* map = nullptr;
    switch (statusQuery) {
        case 0:
            // The cast gives both branches of the conditional one pointer type.
            map = fourOh ? static_cast<TabletMapScreen*>(new ByFlightMapView_4(services))
                         : new ByFlightMapView(services);
            break;
        case 1:
            map = fourOh ? static_cast<TabletMapScreen*>(new ByRouteMapView_4(services))
                         : new ByRouteMapView(services);
            break;
        // Every query other than 0 and 1 gets an airport map, the two classes that
        // refilterAirportMap recognises.
        default:
            map = fourOh ? static_cast<TabletMapScreen*>(new byAirportMapView(services))
                         : new FlightMapDirectionIPad(services);
            break;
    }
    map->setFlightObjects(flights);
    return map;
}

bool refilterAirportMap(ui::ViewController* screen,
                        const QList<std::shared_ptr<FlightObject>>& flights) {
    if (auto* old = qobject_cast<FlightMapDirectionIPad*>(screen)) {
        old->setFlightObjects(flights);
        // Cleared before the paths are drawn again; the other class below leaves this shared flag
        // alone.
        appDelegate().isFlightSelected = false;
        old->showFlightPathForFilter();
        return true;
    }
    if (auto* map = qobject_cast<byAirportMapView*>(screen)) {
        map->setFlightObjects(flights);
        map->showFlightPathForFilter();
        return true;
    }
    // Neither class matched: nothing was changed, and the caller learns it from false.
    return false;
}

}  // namespace jl::screens

#pragma once
#include <memory>

namespace jl {

class AppDelegateState;
class FavouriteAirports;
class LocalStore;
class RecentLists;
class SearchFeed;
class StatusService;
class TripItClient;
class TripsService;
class Utilities;
namespace places {
class PlacesSearch;
}
namespace mapimage {
class MapImageClient;
}
namespace calendar {
class FlightCalendar;
}
namespace sharing {
class PeerList;
}
namespace wifi {
class WifiExchange;
}
class WeatherFeed;
class WeatherRelay;
// The place screens' device position and its address.
class PositionService;

// The services the screens use, built once by the shell and handed to each
// screen when it is made (a screen that makes another hands them on). A service
// shows nothing: it tells what happened through its signals, and the screen or
// the shell shows it.
//
// A new service: a class under src/services/<area>/, a member and an accessor
// here, made in the constructor.
class Services {
public:
    // The weather feed fetches through `weatherRelay` (the application delegate's
    // tempObjects), or through a relay of its own when none is given. `recents`
    // are the shell's recent and favourite lists; without them the services keep
    // lists of their own on the state's store.
    explicit Services(AppDelegateState& state, WeatherRelay* weatherRelay = nullptr,
                      RecentLists* recents = nullptr);
    ~Services();
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    AppDelegateState& state() { return state_; }
    // The status query, its history cache and its last answer
    // (services/status/statusservice.h).
    StatusService& status() { return *status_; }
    // The trip list, its store, filing, the trip-sync client, alert registration.
    TripsService& trips() { return *trips_; }
    // The microblog search feed's requests (services/microblog/searchfeed.h).
    SearchFeed& searchFeed() { return *searchFeed_; }
    // The authors' pictures (services/microblog/picturecache.h); shared with the
    // picture views and the workers that fill it.
    std::shared_ptr<Utilities> pictureCache() { return pictureCache_; }
    // The nearby-places search of the airport maps.
    places::PlacesSearch& places() { return *places_; }
    // The route image of the detail screen's image map.
    mapimage::MapImageClient& mapImages() { return *mapImages_; }
    // The recent airports and airlines of the pickers and the favourite airports
    // (core/recents.h); the only copy of those lists. Lists of the services' own
    // are made at the first call, on the state's store (else the shared one).
    RecentLists& recents();
    // The favourite airports of the airport screen's star (on recents()).
    FavouriteAirports& favouriteAirports();
    // The calendar export: the calendar folders and the settings screen's runs.
    calendar::FlightCalendar& calendar() { return *calendar_; }
    // The nearby peers the share screens list (none until the Wi-Fi exchange sets
    // its browser here).
    sharing::PeerList& peers() { return *peers_; }
    void setPeers(std::unique_ptr<sharing::PeerList> peers);
    // TripIt: the sign-in, the import of the user's trips and the deletes.
    TripItClient& tripIt() { return *tripIt_; }
    // The weather feed: the record fetched for a point, fetches on a worker.
    WeatherFeed& weather() { return *weather_; }
    // The device's position and its address for the place screens, and the
    // position the run has found.
    PositionService& position() { return *position_; }
    // The Wi-Fi flight exchange: listener, published service, peer browser, the
    // received flight. Its browser becomes the share screens' peer list through
    // setPeers(std::make_unique<wifi::WifiPeerList>(wifi())) before they are made.
    wifi::WifiExchange& wifi() { return *wifi_; }

private:
    AppDelegateState& state_;
    RecentLists* recents_;
    std::unique_ptr<StatusService> status_;
    std::unique_ptr<TripsService> trips_;
    std::unique_ptr<SearchFeed> searchFeed_;
    std::shared_ptr<Utilities> pictureCache_;
    std::unique_ptr<places::PlacesSearch> places_;
    std::unique_ptr<mapimage::MapImageClient> mapImages_;
    std::unique_ptr<LocalStore> ownStore_;
    std::unique_ptr<RecentLists> ownRecents_;
    std::unique_ptr<FavouriteAirports> favouriteAirports_;
    std::unique_ptr<calendar::FlightCalendar> calendar_;
    std::unique_ptr<sharing::PeerList> peers_;
    std::unique_ptr<TripItClient> tripIt_;
    std::unique_ptr<WeatherRelay> ownRelay_;
    std::unique_ptr<WeatherFeed> weather_;
    std::unique_ptr<PositionService> position_;
    std::unique_ptr<wifi::WifiExchange> wifi_;
};

}  // namespace jl

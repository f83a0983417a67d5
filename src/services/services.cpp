/*
 * Creates the application's services, wires the few that depend on one another, and takes them
 * down in a safe order for those links. The constructor makes most of them at once; the recent
 * lists and the favourite airports wait for their first use. Several services hold plain pointers
 * or references to others, which is why the destructor spells out part of the order.
 */
#include "services.h"

#include "core/appstate.h"
#include "core/localstore.h"
#include "core/recents.h"
#include "services/airports/favouriteairports.h"
#include "services/calendar/flightcalendar.h"
#include "services/location/positionservice.h"
#include "services/mapimage/mapimageclient.h"
#include "services/microblog/picturecache.h"
#include "services/microblog/searchfeed.h"
#include "services/places/placessearch.h"
#include "services/sharing/peerlist.h"
#include "services/sharing/sharers.h"
#include "services/status/statusservice.h"
#include "services/tripit/tripitclient.h"
#include "services/trips/tripsservice.h"
#include "services/weather/weatherfeed.h"
#include "services/wifi/wifiexchange.h"

namespace jl {

Services::Services(AppDelegateState& state, WeatherRelay* weatherRelay, RecentLists* recents)
    : state_(state),
      recents_(recents),
      status_(std::make_unique<StatusService>(state)),
      trips_(std::make_unique<TripsService>(state)),
      searchFeed_(std::make_unique<SearchFeed>()),
      pictureCache_(std::make_shared<Utilities>()),
      places_(std::make_unique<places::PlacesSearch>()),
      mapImages_(std::make_unique<mapimage::MapImageClient>()),
      calendar_(std::make_unique<calendar::FlightCalendar>()),
      peers_(std::make_unique<sharing::PeerList>()),
      tripIt_(std::make_unique<TripItClient>(state)) {
    sharing::registerSharers();
    // The trip service gets a plain pointer while ownership stays here, so the destructor has to
    // clear it before the client goes.
    trips_->setTripIt(tripIt_.get());
    // An import that changed the stored TripIt trips: the trip list follows.
    QObject::connect(tripIt_.get(), &TripItClient::tripsChanged, trips_.get(),
                     &TripsService::reload);
    // The feed keeps using the relay it is given, so an own relay is stored in a member first and
    // outlives the feed.
    if (!weatherRelay) {
        ownRelay_ = std::make_unique<WeatherRelay>();
        weatherRelay = ownRelay_.get();
    }
    weather_ = std::make_unique<WeatherFeed>(*weatherRelay);
    position_ = std::make_unique<PositionService>();
    wifi_ = std::make_unique<wifi::WifiExchange>();
}

RecentLists& Services::recents() {
    if (!recents_) {
        // The state's store wins over the shared one. The choice is made once: `recents_` then
        // stays set, and a store opened later is not picked up.
        LocalStore* store = state_.store ? state_.store : LocalStore::shared();
        if (!store) {
            // No store open yet: lists that read and keep nothing.
            ownStore_ = std::make_unique<LocalStore>();
            store = ownStore_.get();
        }
        ownRecents_ = std::make_unique<RecentLists>(*store);
        recents_ = ownRecents_.get();
    }
    return *recents_;
}

FavouriteAirports& Services::favouriteAirports() {
    if (!favouriteAirports_) favouriteAirports_ = std::make_unique<FavouriteAirports>(recents());
    return *favouriteAirports_;
}

void Services::setPeers(std::unique_ptr<sharing::PeerList> peers) {
    // Null is replaced by an empty list because peers() dereferences the pointer unchecked.
    // References taken from peers() before this call are no longer valid after it.
    peers_ = peers ? std::move(peers) : std::make_unique<sharing::PeerList>();
}

Services::~Services() {
    trips_->setTripIt(nullptr);
    tripIt_.reset();
    weather_.reset();  // its fetches end before the relay goes
    // Left to the members' reverse declaration order, the exchange would go before the peer list.
    peers_.reset();    // it may be the exchange's browser
    wifi_.reset();
}

}  // namespace jl

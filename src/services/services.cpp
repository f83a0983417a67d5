#include "services.h"

#include "services/microblog/picturecache.h"
#include "services/microblog/searchfeed.h"
#include "services/trips/tripsservice.h"

namespace jl {

Services::Services(AppDelegateState& state)
    : state_(state),
      trips_(std::make_unique<TripsService>(state)),
      searchFeed_(std::make_unique<SearchFeed>()),
      pictureCache_(std::make_shared<Utilities>()) {}

Services::~Services() = default;

}  // namespace jl

#include "services.h"

#include "services/trips/tripsservice.h"

namespace jl {

Services::Services(AppDelegateState& state)
    : state_(state), trips_(std::make_unique<TripsService>(state)) {}

Services::~Services() = default;

}  // namespace jl

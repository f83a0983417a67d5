#include "services.h"

#include "flightdata.h"

namespace jl::standin {

void installServices(Server& server) { FlightDataService::installOn(server); }

}  // namespace jl::standin

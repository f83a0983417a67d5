#include "services.h"

#include "flightdata.h"

namespace jl::standin {

void installServices(Server& server) { FlightDataService::on(server).install(server); }

}  // namespace jl::standin

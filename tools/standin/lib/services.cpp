#include "services.h"

#include "alertserver.h"
#include "flightdata.h"

namespace jl::standin {

void installServices(Server& server) {
    FlightDataService::installOn(server);
    AlertServer::on(server);
}

}  // namespace jl::standin

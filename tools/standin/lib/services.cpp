#include "services.h"

#include "alertserver.h"
#include "flightdata.h"
#include "microblog.h"

namespace jl::standin {

void installServices(Server& server) {
    FlightDataService::installOn(server);
    AlertServer::on(server);
    MicroblogService::installOn(server);
}

}  // namespace jl::standin

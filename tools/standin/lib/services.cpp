/*
 * Installs the services included here on one server, one after the other, so that a caller gets
 * them all at one address.
 */
#include "services.h"

#include "alertserver.h"
#include "flightdata.h"
#include "geocodeservice.h"
#include "mapimageservice.h"
#include "mapssite.h"
#include "microblog.h"
#include "placesservice.h"
#include "weatherfeed.h"

namespace jl::standin {

void installServices(Server& server) {
    FlightDataService::installOn(server);
    AlertServer::on(server);
    MicroblogService::installOn(server);
    // Makes a new settings object, so change settings through PlacesService::on() after this call.
    PlacesService::installOn(server);
    MapImageService::installOn(server);
    WeatherFeedService::on(server);
    GeocodeService::installOn(server);
    MapsSiteService::installOn(server);
}

}  // namespace jl::standin

#pragma once
#include "standin.h"

namespace jl::standin {

// The maps web site's stand-in: GET /?z=..&saddr=..&daddr=.. answers a small HTML
// page that names the route's start and destination (the place screens'
// Directions row opens it in the desktop's browser).
class MapsSiteService {
public:
    static void installOn(Server& server);
};

}  // namespace jl::standin

#pragma once
#include "standin.h"

namespace jl::standin {

// Installs the routes of every stand-in service on the server. Each service of
// the application adds its routes here as it is built.
void installServices(Server& server);

}  // namespace jl::standin

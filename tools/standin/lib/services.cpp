#include "services.h"

namespace jl::standin {

void installServices(Server& server) {
    (void)server;  // no services yet: every path answers 404
}

}  // namespace jl::standin

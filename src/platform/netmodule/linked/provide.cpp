// Programs that link the network module's code in (tests, tools, benchmarks)
// provide it from here instead of loading the shared module.
#include "platform/services/netmodule.h"

extern "C" jl::NetModule* jetlore_net_module();

namespace {
const bool provided = (jl::provideLinkedNetModule(&jetlore_net_module), true);
}

#pragma once
// The stand-in services in the test's own process, the one way every suite starts them.
#include <gtest/gtest.h>

#include "platform/foundation/deployment.h"
#include "services.h"
#include "standin.h"

namespace jltest {

// Starts `server` with every stand-in service on a free port of the loopback and
// points the deployment's addresses at it. Call it as
// ASSERT_NO_FATAL_FAILURE(jltest::startStandins(server)).
inline void startStandins(jl::standin::Server& server) {
    jl::standin::installServices(server);
    ASSERT_GT(server.start(0), 0);
    jl::Deployment::shared().useStandinPort(server.port());
}

}  // namespace jltest

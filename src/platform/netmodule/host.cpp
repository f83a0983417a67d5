/*
 * Keeps the module's single copy of the host table, value-initialised until setHost assigns it.
 */
#include "host.h"

namespace jl::net {

namespace {
NetHost attached{};
}  // namespace

const NetHost& host() { return attached; }

void setHost(const NetHost& table) { attached = table; }

}  // namespace jl::net

#pragma once
// The host's functions inside the network module: the table the application
// hands over once right after loading it (NetModule::attach). The module calls
// nothing of the executable but through it.
#include "platform/system/netmodule.h"

namespace jl::net {

const NetHost& host();
void setHost(const NetHost& table);

}  // namespace jl::net

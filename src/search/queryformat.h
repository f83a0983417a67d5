#pragma once
// The query texts moved to the core; this name stays for the screens that include it.
#include "core/queryformat.h"

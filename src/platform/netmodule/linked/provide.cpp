// Programs that link the network module's code in (tests, tools, benchmarks) get
// its plugin as a static one, found by the same lookup instead of loading the
// shared module.
#include <QtPlugin>

Q_IMPORT_PLUGIN(NetPlugin)

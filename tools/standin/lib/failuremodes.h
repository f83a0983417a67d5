#pragma once
#include <QString>
#include <QStringList>

#include "standin.h"

namespace jl::standin {

// The failure modes as the command line names them: slow, truncated, wrong-root,
// http-500 (and live, for no failure).
QStringList failureModeNames();

// Applies `--mode` values to the services on the server: "MODE" sets every route
// that has failure modes, "ROUTE=MODE" (for example "/development/xml=http-500")
// one of them. Each mode starts after `after` good answers. Answers false with a
// message when a mode or route is unknown; nothing is changed then.
bool applyFailureModes(Server& server, const QStringList& values, int after, QString* error);

}  // namespace jl::standin

#include "logging.h"

namespace jl {
// Only critical messages pass unless the rules switch a category on.
Q_LOGGING_CATEGORY(lcNet, "jetlore.net", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcParse, "jetlore.parse", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcStore, "jetlore.store", QtCriticalMsg)

QString safeForLog(const QUrl& url) {
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment).toString();
}
}  // namespace jl

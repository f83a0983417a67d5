#pragma once
#include <QLoggingCategory>
#include <QString>
#include <QUrl>

// The application's logging categories. They are quiet by default; switch them
// on with QT_LOGGING_RULES, for example
//   QT_LOGGING_RULES="jetlore.*=true"          everything
//   QT_LOGGING_RULES="jetlore.net.warning=true" failed transfers only
// A message never carries a login, a token or a URL with its query.
namespace jl {
Q_DECLARE_LOGGING_CATEGORY(lcNet)    // jetlore.net: transfers that fail, HTTP status
Q_DECLARE_LOGGING_CATEGORY(lcParse)  // jetlore.parse: answers that do not read
Q_DECLARE_LOGGING_CATEGORY(lcStore)  // jetlore.store: databases, the data folder

// A URL as it may be logged: scheme, host, port and path, never its query (where
// logins and tokens travel), user or fragment.
QString safeForLog(const QUrl& url);
}  // namespace jl

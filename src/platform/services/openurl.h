#pragma once
#include <QUrl>
#include <functional>

namespace jl {

// Opens a URL outside the application (the desktop's browser, mailer, dialler).
// Only http, https, tel, mailto, sms and the maps link pass; anything else is
// refused and false returned.
bool openURL(const QUrl& url);
bool canOpenURL(const QUrl& url);

// Replaces the desktop hand-off (tests record what would have been opened).
// An empty function restores the desktop's.
void setOpenURLHandler(std::function<bool(const QUrl&)> handler);

}  // namespace jl

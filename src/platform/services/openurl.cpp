/*
 * Lets a URL out only if canOpenURL accepts its scheme, then gives it to the installed handler or,
 * without one, to the desktop. The check comes first, so a replacement handler sees only accepted
 * URLs.
 */
#include "openurl.h"

#include <QDesktopServices>

namespace jl {
namespace {

std::function<bool(const QUrl&)>& handler() {
    static std::function<bool(const QUrl&)> h;
    return h;
}

}  // namespace

bool canOpenURL(const QUrl& url) {
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
           scheme == QLatin1String("tel") || scheme == QLatin1String("mailto") ||
           scheme == QLatin1String("sms") || scheme == QLatin1String("maps");
}

bool openURL(const QUrl& url) {
    if (!canOpenURL(url)) return false;
    if (handler()) return handler()(url);
    return QDesktopServices::openUrl(url);
}

void setOpenURLHandler(std::function<bool(const QUrl&)> h) { handler() = std::move(h); }

}  // namespace jl

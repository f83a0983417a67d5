#pragma once
// The web engine, behind a small interface: a view that loads one page at a time
// and tells of its loads. It lives in the module jetlore-web.so (Qt WebEngine),
// loaded when the first page opens.
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>

namespace jl {

class WebView {
public:
    struct Handlers {
        std::function<void()> started;
        std::function<void(bool ok)> finished;
    };
    virtual ~WebView() = default;
    // The view's widget, owned by its parent.
    virtual QWidget* widget() = 0;
    // Loads an http or https address; anything else is refused (false).
    virtual bool load(const QUrl& url) = 0;
    virtual QUrl url() const = 0;
};

// Pages open with no access to local files, no scripts opening windows and no
// bridge to the application; a link to anything but http or https does not open.
class WebModule {
public:
    virtual ~WebModule() = default;
    virtual std::unique_ptr<WebView> makeView(QWidget* parent, WebView::Handlers handlers) = 0;
};

// The module, loaded on the first call; null (with the reason) when it cannot be.
WebModule* webModule(QString* error = nullptr);
bool webModuleLoaded();

// Starts loading the module on a worker, once per process, so that the page
// opened next finds the engine's libraries loaded and relocated: a screen with a
// row that opens a web page calls it as it shows, while the user reads.
void prepareWebModule();

// Whether the engine refuses to run for this user: Chromium's sandbox does not run
// as the administrator (root), and the engine then ends the whole process as its
// first page starts, unless the environment switches the sandbox off
// (QTWEBENGINE_DISABLE_SANDBOX set, or --no-sandbox among
// QTWEBENGINE_CHROMIUM_FLAGS), as the tests and scripts/run do there. The
// application never switches it off itself: a page then does not open.
bool webEngineRefusesThisUser();
inline bool webEngineRefuses(bool administrator, bool sandboxVariableSet,
                             const QByteArray& chromiumFlags) {
    if (!administrator || sandboxVariableSet) return false;
    return !chromiumFlags.simplified().split(' ').contains(QByteArrayLiteral("--no-sandbox"));
}

// Whether an address may open in the web page: http and https only.
inline bool isWebAddress(const QUrl& url) {
    const QString s = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (s == QLatin1String("http") || s == QLatin1String("https"));
}

// The switches the engine starts with (Qt WebEngine reads them from
// QTWEBENGINE_CHROMIUM_FLAGS as its first profile starts it), given the user's own
// in that variable. Chromium starts two zygote processes before any page: the one
// that forks every page's renderer, and one for helpers that run without a
// sandbox. The pages here never use the second (the network service and the GPU
// work run in this process), so it is not started: the first page no longer
// shares the CPU with it loading and relocating the engine's library once more,
// and its memory is not held for the rest of the run. A helper that would have
// come from it is started directly instead.
inline QByteArray webEngineSwitches(const QByteArray& user) {
    const QByteArray own = QByteArrayLiteral("--no-unsandboxed-zygote");
    const QByteArray given = user.trimmed();
    if (given.isEmpty()) return own;
    if (given.split(' ').contains(own)) return given;
    return given + ' ' + own;
}

inline constexpr const char* kWebModuleFile = "jetlore-web.so";
inline constexpr const char* kWebModuleEntry = "jetlore_web_module";

}  // namespace jl

#include "webmodule.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QThread>
#include <mutex>

#include "lazymodule.h"

QT_BEGIN_NAMESPACE
// Qt's context that the contexts of Qt::AA_ShareOpenGLContexts share (Qt's own
// symbols, which the web engine reads as it loads).
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
QT_END_NAMESPACE

namespace jl {

namespace {

// The context the web engine's contexts share with the window's (Chromium's GPU
// work runs in this process and hands its textures to the view's Qt Quick
// scene, whose GL context shares this one). Qt makes it in the application's
// constructor when Qt::AA_ShareOpenGLContexts is set by then, which is on a
// display a GL context made at every start (tens of milliseconds and megabytes
// with a software driver) for a page that may never open. The application does
// not set the attribute; the context is made here instead, once, before the
// engine's library loads (which reads it) and as Qt would make it. On the
// loader's worker it is then handed to the main thread.
void shareContextForTheEngine() {
    static std::once_flag once;
    std::call_once(once, [] {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app || qt_gl_global_share_context()) return;
        auto* context = new QOpenGLContext;
        context->create();  // fails offscreen, as Qt's own does: the engine draws without GL
        if (context->thread() != app->thread()) context->moveToThread(app->thread());
        qt_gl_set_global_share_context(context);
    });
}

}  // namespace

WebModule* webModule(QString* error) {
    shareContextForTheEngine();
    return static_cast<WebModule*>(
        loadLazyModule(QString::fromLatin1(kWebModuleFile), kWebModuleEntry, error));
}

void prepareWebModule() {
    if (webEngineRefusesThisUser()) return;  // no page will open
    prepareLazyModule(QString::fromLatin1(kWebModuleFile), kWebModuleEntry,
                      shareContextForTheEngine);
}

bool webEngineRefusesThisUser() {
    return webEngineRefuses(::geteuid() == 0,
                            qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"),
                            qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"));
}

bool webModuleLoaded() { return lazyModuleLoaded(QString::fromLatin1(kWebModuleFile)); }

}  // namespace jl

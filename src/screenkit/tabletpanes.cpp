/*
 * Remembers the running shell through a pointer that clears itself when the shell's object dies,
 * and closes a screen's popovers by method name through Qt's meta-object.
 */
#include "tabletpanes.h"

#include <QMetaObject>

#include "platform/ui/viewcontroller.h"

namespace jl {

namespace {

struct Current {
    QPointer<QObject> object;
    TabletPanes* panes = nullptr;
};

Current& running() {
    static Current current;
    return current;
}

}  // namespace

// The plain panes pointer is not cleared with the object, so the guarded one is tested before it
// is handed out.
TabletPanes* TabletPanes::current() { return running().object ? running().panes : nullptr; }

void TabletPanes::becomeCurrent(QObject* self) { running() = {self, this}; }

void TabletPanes::dismissPopoversOf(ui::ViewController* screen) {
    if (screen && screen->metaObject()->indexOfMethod("dismissAllPopOvers()") >= 0)
        QMetaObject::invokeMethod(screen, "dismissAllPopOvers", Qt::DirectConnection);
}

QString screenClassName(const QObject* screen) {
    return QString::fromLatin1(screen->metaObject()->className()).section(QStringLiteral("::"), -1);
}

}  // namespace jl

/*
 * Keeps a window's orientation as a property on the window and checks it against the window's
 * aspect when read. A turn runs from the menu or shortcut through rotate to
 * setInterfaceOrientation, which stores the value, reshapes the window if needed and then tells
 * the root screen. The property is needed because the aspect alone cannot tell two landscapes
 * apart.
 */
#include "rotation.h"

#include <QAction>
#include <QVariant>

#include "window.h"

namespace jl::ui {

namespace {
const char* const kOrientationProperty = "jl_interfaceOrientation";

// The root's answer is not used, so it cannot refuse the turn.
void offer(Window* window, InterfaceOrientation o) {
    if (ViewController* root = window->rootViewController())
        root->shouldAutorotateToInterfaceOrientation(o);
}
}  // namespace

InterfaceOrientation interfaceOrientation(const Window* window) {
    const QVariant v = window->property(kOrientationProperty);
    if (v.isValid()) {
        const auto o = InterfaceOrientation(v.toInt());
        // The aspect wins over a remembered value that no longer fits it.
        if (isPortrait(o) == window->isPortrait()) return o;
    }
    return window->isPortrait() ? InterfaceOrientation::Portrait
                                : InterfaceOrientation::LandscapeLeft;
}

void setInterfaceOrientation(Window* window, InterfaceOrientation o) {
    if (!window) return;
    window->setProperty(kOrientationProperty, int(o));
    // From LandscapeLeft to LandscapeRight the aspect already fits: the stored value changes and
    // the root is still told.
    if (isPortrait(o) != window->isPortrait()) window->setPortrait(isPortrait(o));
    offer(window, o);
}

void rotate(Window* window) {
    if (!window) return;
    // Indexed by the orientation's integer value, so the entries must keep the enum's order.
    static const InterfaceOrientation turn[] = {
        InterfaceOrientation::LandscapeLeft,       // from Portrait
        InterfaceOrientation::LandscapeRight,      // from PortraitUpsideDown
        InterfaceOrientation::PortraitUpsideDown,  // from LandscapeLeft
        InterfaceOrientation::Portrait,            // from LandscapeRight
    };
    setInterfaceOrientation(window, turn[int(interfaceOrientation(window))]);
}

QAction* installRotateCommand(Window* window) {
    auto* action = new QAction(QStringLiteral("Rotate"), window);
    action->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+R")));
    action->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(action, &QAction::triggered, window, [window] { rotate(window); });
    window->addAction(action);
    window->setContextMenuPolicy(Qt::ActionsContextMenu);
    offer(window, interfaceOrientation(window));
    return action;
}

}  // namespace jl::ui

#pragma once
#include "orientation.h"

class QAction;

namespace jl::ui {

class Window;

// The tablet window turns: its aspect is its orientation (taller than wide:
// portrait). The window offers its orientation to its root screen
// (shouldAutorotateToInterfaceOrientation) when rotation is installed and after
// every turn; the root passes it on to the screens it holds.

// The orientation the window is held in.
InterfaceOrientation interfaceOrientation(const Window* window);
// Turns the window to `o` (swapping its width and height when the aspect changes)
// and offers `o` to its root screen.
void setInterfaceOrientation(Window* window, InterfaceOrientation o);
// A quarter turn clockwise.
void rotate(Window* window);
// Adds the "Rotate" command (the window's context menu and Ctrl+Alt+R) and offers
// the window's orientation to its root screen at once.
QAction* installRotateCommand(Window* window);

}  // namespace jl::ui

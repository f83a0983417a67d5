#pragma once
#include <QApplication>
#include <QWidget>

namespace jl::ui {

// A view that goes out of sight with the focus in it lets the focus go first:
// hidden with it, Qt would hand the focus on along the window's tab chain, to a
// text field of another screen or pane, which would start editing with its text
// selected and bring up the keyboard unasked.
inline void letFocusGo(QWidget* leaving) {
    QWidget* focus = QApplication::focusWidget();
    if (leaving && focus && (focus == leaving || leaving->isAncestorOf(focus))) focus->clearFocus();
}

}  // namespace jl::ui

#pragma once
#include <QColor>
#include <QPainter>
#include <QString>

namespace jl::ui {

// The look shared by navigation bars, toolbars and search bars.

// Style sheet of a bordered bar button on a bar of this tint; `done` gives the
// system Done colour.
QString borderedBarButtonStyle(const QColor& tint, bool done);

// Fills `rect` with the glossy bar gradient of `tint` and draws the dark edge
// line along its bottom (or its top, for bars at the bottom of a screen).
void paintBarBackground(QPainter& p, const QRect& rect, const QColor& tint, bool edgeAtTop);

}  // namespace jl::ui

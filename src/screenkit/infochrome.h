#pragma once
#include <QString>
#include <QUrl>
#include <optional>

#include "platform/ui/view.h"

// The look the information and weather screens share: a 320 x 55 header bar over
// a grouped table, a shadow strip under the bar, and a centred line when there is
// nothing to show. Also the addresses their rows open.
namespace jl::airport {

// The bar's background ("airInfoTopbg.png") at (0, 0, 320, 55) in `parent`.
ui::View* addHeaderBackground(QWidget* parent);
// The shadow strip ("shadow.png") at (0, 55, 320, 7) in `parent`.
QWidget* addShadowStrip(QWidget* parent);
// An image at a frame.
QWidget* addImage(QWidget* parent, const QRect& frame, const QString& name);
// A label on a clear background.
ui::Label* addLabel(QWidget* parent, const QRect& frame, const QString& text, double size,
                    bool bold, ui::TextAlignment align = ui::TextAlignment::Left);
// The "Noinfoavailable" line at (20, 170, 280, 40).
ui::Label* addNoInfoLabel(QWidget* parent);

// Height a text takes in the system font of `size`, wrapped by words within
// `width`, at most `maxHeight`.
int textHeight(const QString& text, double size, int width, int maxHeight);

}  // namespace jl::airport

#pragma once
#include <QString>
#include <functional>

#include "platform/ui/toolbar.h"
#include "platform/ui/viewcontroller.h"

namespace jl::search {

// The top toolbar of a tablet picker in the left pane (whose navigation bar is
// hidden): a bordered "Back", a flexible space, the title label, a flexible
// space, and `last` (a Done item or a fixed space).
ui::Toolbar* makePickerToolbar(QWidget* parent, const QString& titleKey, int labelWidth,
                               int itemWidth, std::function<void()> back, ui::BarButtonItem* last);

// Adds the decorative strip "pages.png" (tag 100) at y, behind the other views.
QWidget* addPageStrip(QWidget* view, int y);
inline constexpr int kPageStripTag = 100;

}  // namespace jl::search

/*
 * Builds what the tablet pickers have in common: a toolbar with a Back button and a title, and a
 * strip image that can be found again by its tag. Both become children of the widget passed in.
 */
#include "pickerchrome.h"

#include "platform/foundation/strings.h"
#include "platform/ui/imageview.h"
#include "platform/ui/view.h"

namespace jl::search {

ui::Toolbar* makePickerToolbar(QWidget* parent, const QString& titleKey, int labelWidth,
                               int itemWidth, std::function<void()> back, ui::BarButtonItem* last) {
    auto* bar = new ui::Toolbar(QRect(0, 0, 320, 44), parent);
    bar->setTintColor(ui::barTint());
    auto* label = new ui::Label(QRect(0, 0, labelWidth, 44));
    label->setFontSize(20, true);
    label->setTextColor(Qt::white);
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setText(tr_(titleKey));
    // The label has labelWidth for its text, while itemWidth is the room set for it in the bar;
    // the caller may give two different numbers.
    auto* title = new ui::BarButtonItem(label);
    title->setWidth(itemWidth);
    auto* backItem = new ui::BarButtonItem(tr_(QStringLiteral("Back")),
                                           ui::BarButtonItem::Style::Bordered, std::move(back));
    backItem->setCancelsOnEscape(true);
    bar->setItems({backItem, ui::BarButtonItem::flexibleSpace(), title,
                   ui::BarButtonItem::flexibleSpace(), last});
    return bar;
}

QWidget* addPageStrip(QWidget* view, int y) {
    auto* strip = new ui::ImageView(QRect(0, y, 320, 11), QStringLiteral("pages.png"), view);
    // ListPicker::updateOrientation() finds the strip by this tag; without it the strip would stay
    // at its first position when the table's height changes.
    ui::setTag(strip, kPageStripTag);
    strip->lower();
    return strip;
}

}  // namespace jl::search

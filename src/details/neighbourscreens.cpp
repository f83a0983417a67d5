/*
 * Puts a bold heading and a column of grey lines on a view once it loads, each label tagged for
 * lookup.
 */
#include "details/neighbourscreens.h"

#include "platform/ui/view.h"

namespace jl::details {

void fillPlaceholder(QWidget* view, const QString& className, const QStringList& lines) {
    ui::setBackgroundColor(view, ui::groupTableViewBackgroundColor());
    auto* title = new ui::Label(QRect(10, 20, 300, 24), view);
    title->setFontSize(17, true);
    title->setTextColor(ui::rgb(49, 44, 44));
    title->setText(className);
    ui::setTag(title, 1);
    int y = 54;
    int tag = 2;
    // Tags and positions run on from the heading: entry i gets tag i + 2 and y = 54 + 22 * i, so
    // the third line has tag 4 at y 98.
    for (const QString& line : lines) {
        auto* l = new ui::Label(QRect(10, y, 300, 20), view);
        l->setFontSize(14);
        l->setTextColor(Qt::darkGray);
        l->setText(line);
        ui::setTag(l, tag++);
        y += 22;
    }
}

void NeighbourScreen::viewDidLoad() {
    setTitle(className_);
    fillPlaceholder(view(), className_, lines_);
}

}  // namespace jl::details

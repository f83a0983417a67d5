/*
 * Lays out a tablet pane's toolbar and keeps it as wide as its parent. rebuildItems makes the
 * whole item list anew, from the constructor and again whenever setPortrait changes the
 * orientation, while an event filter on the parent follows its resizes. The button actions hold
 * guarded pointers, so they do nothing once the toolbar or the screen is gone.
 */
#include "panetoolbar.h"

#include <QEvent>
#include <QFontMetrics>

#include "platform/foundation/strings.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/view.h"
#include "screenkit/tabletpanes.h"

namespace jl {

PaneToolbar::PaneToolbar(ui::ViewController* screen, const QString& title, bool backToRoot,
                         QWidget* parent)
    : ui::Toolbar(QRect(0, 0, parent ? parent->width() : 320, 44), parent),
      screen_(screen),
      title_(title),
      backToRoot_(backToRoot) {
    setTintColor(ui::rgb(39, 92, 176));
    rebuildItems();
    // As wide as the screen, whatever the pane makes of it.
    if (parent) parent->installEventFilter(this);
}

bool PaneToolbar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(0, 0, parentWidget()->width(), 44);
    // The event is passed on rather than consumed, so the parent still handles its own resize.
    return ui::Toolbar::eventFilter(watched, event);
}

void PaneToolbar::setPortrait(bool portrait) {
    // Without this check, repeated calls with the same orientation would replace the buttons for
    // no change.
    if (portrait == portrait_) return;
    portrait_ = portrait;
    rebuildItems();
}

void PaneToolbar::rebuildItems() {
    QList<ui::BarButtonItem*> left;
    // Cleared first so that the accessors return null for a button the new layout leaves out, such
    // as the search button in landscape.
    searchItem_ = nullptr;
    tripsItem_ = nullptr;
    if (portrait_) {
        QPointer<PaneToolbar> self(this);
        searchItem_ = new ui::BarButtonItem(tr_(QStringLiteral("Jetlore")),
                                            ui::BarButtonItem::Style::Bordered, [self] {
                                                TabletPanes* shell = TabletPanes::current();
                                                if (self && shell)
                                                    shell->showSearchPanePopover(self->searchItem_);
                                            });
        left << searchItem_;
    }
    if (backToRoot_) {
        QPointer<ui::ViewController> screen = screen_;
        tripsItem_ = new ui::BarButtonItem(
            tr_(QStringLiteral("Trips")), ui::BarButtonItem::Style::Bordered, [screen] {
                if (screen && screen->navigationController())
                    screen->navigationController()->popToRootViewControllerAnimated(false);
            });
        tripsItem_->setCancelsOnEscape(true);
        left << tripsItem_;
    }
    auto* label = new ui::Label(QRect(0, 0, 260, 44));
    label->setFontSize(20, true);
    label->setTextColor(Qt::white);
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setText(title_);
    label->setAdjustsFontSizeToFitWidth(true, 12);
    QList<ui::BarButtonItem*> items = left;
    items << ui::BarButtonItem::flexibleSpace() << new ui::BarButtonItem(label)
          << ui::BarButtonItem::flexibleSpace();
    // Balances the buttons on the left, so that the title stays in the middle.
    int leftWidth = 0;
    // Each button counts its text width plus 34: a title 50 wide reserves 10 + 50 + 24 = 84, and
    // two such buttons reserve 168. The same width is then added on the right.
    for (ui::BarButtonItem* item : left)
        leftWidth += 10 + QFontMetrics(font()).horizontalAdvance(item->title()) + 24;
    if (leftWidth) items << ui::BarButtonItem::fixedSpace(leftWidth);
    setItems(items);
}

}  // namespace jl

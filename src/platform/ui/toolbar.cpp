/*
 * Keeps a list of items in step with a list of the widgets that show them, matched by index, with
 * a null widget for a space. setItems and setTintColor both end in rebuild, which reuses or makes
 * the widgets and then calls layoutItems; a resize or a titled item's change signal goes straight
 * to layoutItems. Both lists hold guarded pointers, so an entry turns null when its object is
 * destroyed elsewhere.
 */
#include "toolbar.h"

#include <QPainter>
#include <QPushButton>

#include "barstyle.h"
#include "view.h"

namespace jl::ui {

// Builds the button from the item's present state, then follows its title and enabled state
// through the changed signal. `item` must not be null here, but it may be destroyed before the
// button: the handlers then do nothing. Both connections have the button as context and end with
// it.
QWidget* makeBarItemButton(BarButtonItem* item, const QColor& tint, QWidget* parent) {
    const BarButton::Look look =
        item->style() == BarButtonItem::Style::Plain  ? BarButton::Look::Plain
        : item->style() == BarButtonItem::Style::Done ? BarButton::Look::Done
                                                      : BarButton::Look::Bordered;
    auto* b = new BarButton(item->title(), look, tint, parent);
    b->setFocusPolicy(Qt::NoFocus);
    b->setEnabled(item->isEnabled());
    b->adjustSize();
    QPointer<BarButtonItem> guarded(item);
    QObject::connect(b, &QPushButton::clicked, b, [guarded] {
        if (guarded) guarded->trigger();
    });
    QObject::connect(item, &BarButtonItem::changed, b, [b, guarded] {
        if (!guarded) return;
        b->setText(guarded->title());
        b->setEnabled(guarded->isEnabled());
        b->adjustSize();
    });
    return b;
}

Toolbar::Toolbar(QWidget* parent) : QWidget(parent), tint_(barTint()) { resize(320, 44); }

Toolbar::Toolbar(const QRect& frame, QWidget* parent) : Toolbar(parent) { setGeometry(frame); }

void Toolbar::setItems(const QList<BarButtonItem*>& items, bool) {
    // An item that stays keeps its view (its button is not made again); the views
    // of the others go.
    QList<QPointer<QWidget>> kept;
    for (BarButtonItem* item : items) {
        // Finds the item's old place, and by it the old view. An item listed twice gets that view
        // once: for A, A the result is A's view, then null, which leaves the second place to
        // rebuild.
        const int at = item ? int(items_.indexOf(item)) : -1;
        QWidget* v = at >= 0 ? views_.value(at) : nullptr;
        kept.append(v && !kept.contains(v) ? v : nullptr);
    }
    for (int i = 0; i < items_.size(); ++i) {
        QWidget* v = views_.value(i);
        if (!v || kept.contains(v)) continue;
        BarButtonItem* item = items_[i];
        // A custom view its item still holds is detached and not deleted, so the item can bring it
        // to a bar again.
        if (item && item->kind() == BarButtonItem::Kind::Custom && item->customView() == v) {
            v->hide();
            v->setParent(nullptr);
        } else {
            delete v;
        }
    }
    views_.clear();
    // Only items this bar owns go, and only if the new list lacks them; items with another parent
    // are left to that parent.
    for (const auto& old : items_)
        if (old && old->parent() == this && !items.contains(old.data())) old->deleteLater();
    items_.clear();
    for (BarButtonItem* item : items) {
        if (item && !item->parent()) item->setParent(this);
        items_.append(item);
    }
    views_ = kept;
    rebuild(true);
}

QList<BarButtonItem*> Toolbar::items() const {
    QList<BarButtonItem*> list;
    for (const auto& i : items_)
        if (i) list.append(i);
    return list;
}

void Toolbar::setTintColor(const QColor& c) {
    tint_ = c;
    // Makes every button again, as a button is given its tint only when it is made.
    rebuild();
    update();
}

QWidget* Toolbar::viewForItem(const BarButtonItem* item) const {
    for (int i = 0; i < items_.size(); ++i)
        if (items_[i] == item) return views_.value(i);
    return nullptr;
}

void Toolbar::rebuild(bool keepViews) {
    // Kept: the views at their items' places in views_ (a title's button stays made).
    QList<QPointer<QWidget>> kept = keepViews ? views_ : QList<QPointer<QWidget>>();
    if (!keepViews) {
        for (int i = 0; i < views_.size(); ++i) {
            QWidget* v = views_[i];
            if (v && !(items_.value(i) && items_[i]->customView() == v)) delete v;
        }
    }
    views_.clear();
    for (int i = 0; i < items_.size(); ++i) {
        BarButtonItem* item = items_[i];
        QWidget* v = kept.value(i);
        if (item && v && item->kind() == BarButtonItem::Kind::Title) {
            // Stacked as a button made now would be: over the views before it.
            v->raise();
        } else if (item) {
            v = nullptr;
            switch (item->kind()) {
                case BarButtonItem::Kind::Title:
                    v = makeBarItemButton(item, tint_, this);
                    // An item outlives its buttons when the tint changes. Without the unique
                    // connection each rebuild would add one more layoutItems call per change.
                    connect(item, &BarButtonItem::changed, this, &Toolbar::layoutItems,
                            Qt::UniqueConnection);
                    break;
                case BarButtonItem::Kind::Custom:
                    v = item->customView();
                    if (v) v->setParent(this);
                    break;
                default:
                    break;
            }
        }
        if (v) v->show();
        views_.append(v);
    }
    layoutItems();
}

// Sums the widths first, then places the items, as a flexible space's share is known only after
// the sum. In a bar 320 wide with a button of 60, a flexible space and a button of 80, 320 - 12 -
// 140 - 20 leaves 148 for the space, so the last button runs from 234 to 314, 6 short of the edge.
void Toolbar::layoutItems() {
    const int h = height();
    constexpr int kMargin = 6, kGap = 10;
    // Widths: fixed spaces and views as they are; flexible spaces share the rest.
    QList<int> widths;
    int used = 0, flexible = 0, visibleCount = 0;
    for (int i = 0; i < items_.size(); ++i) {
        BarButtonItem* item = items_[i];
        int w = 0;
        if (!item) {
        } else if (item->kind() == BarButtonItem::Kind::FlexibleSpace) {
            ++flexible;
        } else if (item->kind() == BarButtonItem::Kind::FixedSpace) {
            w = item->width();
        } else if (QWidget* v = views_.value(i)) {
            w = item->width() > 0 ? item->width()
                                  : (v->size().isEmpty() ? v->sizeHint().width() : v->width());
            ++visibleCount;
        }
        widths.append(w);
        used += w;
    }
    const int gaps = std::max(0, int(items_.size()) - 1) * kGap;
    // Clamped at zero: when the items are too wide, flexible spaces vanish and the row runs past
    // the right edge.
    const int spare = std::max(0, width() - 2 * kMargin - used - gaps);
    int x = kMargin;
    for (int i = 0; i < items_.size(); ++i) {
        BarButtonItem* item = items_[i];
        int w = widths[i];
        if (item && item->kind() == BarButtonItem::Kind::FlexibleSpace && flexible > 0)
            w = spare / flexible;
        if (QWidget* v = views_.value(i)) {
            QSize s = v->size().isEmpty() ? v->sizeHint() : v->size();
            s.setHeight(std::min(s.height(), h));
            if (item->kind() == BarButtonItem::Kind::Title)
                s.setHeight(std::min(s.height(), h - 12));
            // A view narrower or wider than its item is centred on the item.
            v->setGeometry(x + (w - s.width()) / 2, (h - s.height()) / 2, s.width(), s.height());
        }
        x += w + kGap;
    }
}

void Toolbar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintBarBackground(p, rect(), tint_, true);
}

void Toolbar::resizeEvent(QResizeEvent*) { layoutItems(); }

}  // namespace jl::ui

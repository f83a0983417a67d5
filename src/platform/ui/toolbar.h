#pragma once
#include <QColor>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include "viewcontroller.h"

namespace jl::ui {

// A tinted bar of items laid out left to right: titled buttons (plain, bordered,
// Done), custom views, fixed spaces and flexible spaces that share what is left.
class Toolbar : public QWidget {
    Q_OBJECT
public:
    explicit Toolbar(QWidget* parent = nullptr);
    Toolbar(const QRect& frame, QWidget* parent = nullptr);

    // The toolbar takes ownership of items without a parent. An item it already
    // shows keeps its view (a title's button is not made again).
    void setItems(const QList<BarButtonItem*>& items, bool animated = false);
    QList<BarButtonItem*> items() const;
    void setTintColor(const QColor& c);
    QColor tintColor() const { return tint_; }

    // The widget that shows an item (its button or custom view); nullptr for spaces.
    QWidget* viewForItem(const BarButtonItem* item) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    // Makes the items' views; with `keepViews`, views_ holds a view already made for
    // an item at its place (or nullptr).
    void rebuild(bool keepViews = false);
    void layoutItems();
    QColor tint_;
    QList<QPointer<BarButtonItem>> items_;
    QList<QPointer<QWidget>> views_;  // parallel to items_
};

// A button that shows a bar item on a bar of the given tint.
QWidget* makeBarItemButton(BarButtonItem* item, const QColor& tint, QWidget* parent);

}  // namespace jl::ui

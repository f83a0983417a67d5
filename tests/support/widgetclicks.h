#pragma once
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <optional>

#include "platform/mapview/mapview.h"
#include "platform/ui/tableview.h"
#include "screenkit/markers.h"

namespace jltest {

// Where a press at `at` (in `target`'s coordinates) lands in `target`'s window: the
// widget Qt's hit-testing hands it to, the deepest visible child there that is not
// transparent for the mouse (or the window itself).
inline QWidget* widgetHitAt(QWidget* target, QPoint at) {
    QWidget* top = target->window();
    const QPoint p = target->mapTo(top, at);
    QWidget* hit = top->childAt(p);
    return hit ? hit : top;
}

// Whether a person's press at `at` in `target` reaches it: it lands on `target` or on
// a view inside it (which hands on what it does not take).
inline bool clickReaches(QWidget* target, QPoint at) {
    QWidget* hit = widgetHitAt(target, at);
    return hit == target || target->isAncestorOf(hit);
}
inline bool clickReaches(QWidget* target) { return clickReaches(target, target->rect().center()); }

// Clicks `target` as a person does: a press and release at `at` in it (its centre
// unless told), given to its top-level window, so that Qt's hit-testing decides who
// gets it: views laid over it, views transparent for the mouse and modal boxes are
// part of the click. Fails the test when the press would land outside `target`.
inline void clickInWindow(QWidget* target, std::optional<QPoint> at = std::nullopt) {
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(target->isVisible()) << target->metaObject()->className() << " is not visible";
    const QPoint local = at.value_or(target->rect().center());
    QWidget* top = target->window();
    QWindow* handle = top->windowHandle();
    ASSERT_NE(handle, nullptr) << "the window of " << target->metaObject()->className()
                               << " is not shown";
    QWidget* hit = widgetHitAt(target, local);
    ASSERT_TRUE(hit == target || target->isAncestorOf(hit))
        << "a click at the middle of " << target->metaObject()->className() << " '"
        << target->objectName().toStdString() << "' lands on " << hit->metaObject()->className()
        << " '" << hit->objectName().toStdString() << "'";
    QTest::mouseClick(handle, Qt::LeftButton, {}, target->mapTo(top, local));
}

// The shown button titled `title` in `window` that a click at its centre reaches
// (none when every such button is hidden or under another view).
inline QAbstractButton* reachableButton(QWidget* window, const QString& title) {
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (b->isVisible() && b->text() == title && clickReaches(b)) return b;
    }
    return nullptr;
}

// Clicks a row of `table` as a user does: scrolled into view, at `at` in its cell.
inline void clickCell(jl::ui::TableView* table, const jl::ui::IndexPath& p,
                      QPoint at = QPoint(150, 20)) {
    table->scrollToRowAtIndexPath(p, jl::ui::TableView::ScrollPosition::Middle, false);
    jl::ui::TableViewCell* cell = table->cellForRowAtIndexPath(p);
    ASSERT_NE(cell, nullptr) << "row " << p.section << "/" << p.row;
    QTest::mouseClick(cell, Qt::LeftButton, {}, at);
}

// Clicks the first aircraft of `map` that `wanted` accepts, at its view's centre,
// as a user's tap reaches it; false when none is on the map (or none can be
// reached under the others).
inline bool clickAircraft(jl::map::MapView* map,
                          const std::function<bool(const jl::FlightAnotation&)>& wanted) {
    QImage image(map->size(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    map->render(painter);  // the older drawings add their aircraft as they paint
    for (const auto& a : map->annotations()) {
        auto plane = std::dynamic_pointer_cast<jl::FlightAnotation>(a);
        if (!plane || !wanted(*plane)) continue;
        jl::map::AnnotationView* view = map->viewForAnnotation(a);
        if (!view) continue;
        const QPoint at = view->frame().center().toPoint();
        if (map->annotationViewAt(at) != view) continue;
        QTest::mouseClick(map, Qt::LeftButton, {}, at);
        return true;
    }
    return false;
}

}  // namespace jltest

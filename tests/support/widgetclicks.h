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

#include "platform/foundation/runloop.h"
#include "platform/mapview/mapview.h"
#include "platform/ui/alertview.h"
#include "platform/ui/segmentedcontrol.h"
#include "platform/ui/tableview.h"
#include "platform/ui/transitions.h"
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
        << "a click at (" << local.x() << "," << local.y() << ") in "
        << target->metaObject()->className() << " '" << target->objectName().toStdString()
        << "' lands on " << hit->metaObject()->className() << " '"
        << hit->objectName().toStdString() << "'";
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

// Lets the transitions and slides playing in `window` end, as a person waits for
// them (they take the clicks made meanwhile); false if one still plays after
// `seconds`.
inline bool transitionsEnded(QWidget* window, double seconds = 5) {
    return jl::runMainLoopUntil(
        [window] {
            for (QWidget* w : window->findChildren<QWidget*>())
                if ((qobject_cast<jl::ui::TransitionOverlay*>(w) ||
                     qobject_cast<jl::ui::SlideOverlay*>(w)) &&
                    w->isVisible())
                    return false;
            return true;
        },
        seconds);
}

// Clicks a row of `table` as a person does: scrolled into view, at `at` in its
// cell (its middle unless told), through the window (see clickInWindow).
inline void clickRowInWindow(jl::ui::TableView* table, const jl::ui::IndexPath& p,
                             std::optional<QPoint> at = std::nullopt) {
    ASSERT_NE(table, nullptr);
    table->scrollToRowAtIndexPath(p, jl::ui::TableView::ScrollPosition::Middle, false);
    jl::ui::TableViewCell* cell = table->cellForRowAtIndexPath(p);
    ASSERT_NE(cell, nullptr) << "row " << p.section << "/" << p.row;
    clickInWindow(cell, at);
}

// Swipes a row of `table` as a person does to offer its delete button: scrolled
// into view, pressed at its middle, dragged sideways across it and released,
// through the window.
inline void swipeRowInWindow(jl::ui::TableView* table, const jl::ui::IndexPath& p) {
    ASSERT_NE(table, nullptr);
    table->scrollToRowAtIndexPath(p, jl::ui::TableView::ScrollPosition::Middle, false);
    jl::ui::TableViewCell* cell = table->cellForRowAtIndexPath(p);
    ASSERT_NE(cell, nullptr) << "row " << p.section << "/" << p.row;
    const QPoint from = cell->rect().center();
    ASSERT_TRUE(clickReaches(cell, from)) << "the row is under another view";
    QWidget* top = cell->window();
    QWindow* handle = top->windowHandle();
    ASSERT_NE(handle, nullptr) << "the window of the table is not shown";
    const QPoint start = cell->mapTo(top, from);
    const QPoint end = start - QPoint(80, 0);  // well past a swipe's length
    QTest::mousePress(handle, Qt::LeftButton, {}, start);
    QTest::mouseMove(handle, end);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, end);
}

// Clicks segment `index` of `control` at its middle, through the window.
inline void clickSegmentInWindow(jl::ui::SegmentedControl* control, int index) {
    ASSERT_NE(control, nullptr);
    ASSERT_LT(index, control->numberOfSegments());
    clickInWindow(control, control->rectForSegment(index).center());
}

// Clicks the button titled `title` of the alert box `box`, through the window.
inline void clickAlertButton(jl::ui::AlertView* box, const QString& title) {
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->overlay(), nullptr) << "the box is not on show";
    for (QAbstractButton* b : box->overlay()->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->text() == title) {
            clickInWindow(b);
            return;
        }
    FAIL() << "the box has no button " << title.toStdString();
}

// Clicks the first aircraft of `map` that `wanted` accepts, at its view's centre,
// through the window, as a user's tap reaches it; false when none is on the map
// (or none can be reached under the others).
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
        clickInWindow(map, at);
        return !::testing::Test::HasFatalFailure();
    }
    return false;
}

}  // namespace jltest

#pragma once
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTest>
#include <functional>

#include "platform/mapview/mapview.h"
#include "platform/ui/tableview.h"
#include "screenkit/markers.h"

namespace jltest {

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

// The airport maps' row of place categories lies over the bar beneath it: what
// the bar draws shows through the row wherever no button or label draws.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QWidget>

#include "screenkit/categorybar.h"

namespace {

// A bar that draws its own red (its palette is the application's).
struct Bar : QWidget {
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(200, 20, 20)); }
};

TEST(CategoryRow, TheBarBeneathShowsBetweenTheButtons) {
    Bar bar;
    bar.resize(320, 80);
    auto* row = new jl::CategoryScrollView(QRect(0, 10, 320, 60), &bar);
    row->setContentSize(QSize(640, 60));
    const QImage shown = bar.grab().toImage();
    for (const QPoint at : {QPoint(5, 15), QPoint(160, 40), QPoint(315, 65)})
        EXPECT_EQ(shown.pixelColor(at), QColor(200, 20, 20)) << at.x() << "," << at.y();
}

}  // namespace

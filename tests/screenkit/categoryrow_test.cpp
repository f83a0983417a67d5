// The airport maps' row of place categories lies over the bar beneath it: what
// the bar draws shows through the row wherever no button or label draws.
#include <gtest/gtest.h>

#include <QAbstractButton>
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

// A category's button is its icon: pressed, held or let go, the button adds
// nothing of its own over the icon and the bar, and a tap reaches the delegate.
TEST(CategoryRow, AButtonDrawsNothingOfItsOwnPressedOrNot) {
    struct Taps : jl::CategoryBarDelegate {
        QStringList queries;
        void backToAirports(const jl::CategoryObject& c, double) override { queries << c.query; }
    } taps;
    Bar bar;
    bar.resize(80, 60);
    auto* view = new jl::ActionView(QRect(0, 0, 70, 60), {"Hotels", "hotel", "lodging", "hotel"},
                                    jl::places::BarFamily::Phone, &bar);
    view->setVDelegate(&taps);
    auto* button = view->findChild<QAbstractButton*>();
    ASSERT_NE(button, nullptr);
    const QImage idle = bar.grab().toImage();
    button->setDown(true);
    EXPECT_EQ(bar.grab().toImage(), idle) << "pressed";
    button->setDown(false);
    button->setFocus();
    EXPECT_EQ(bar.grab().toImage(), idle) << "focused";
    button->click();
    EXPECT_EQ(taps.queries, QStringList{"hotel"});
}

}  // namespace

#pragma once
#include <QImage>
#include <QScrollBar>

namespace jl::ui {

// A scroll bar that keeps the pixels of the looks it drew. A tall bar is costly to
// draw for what it shows: the style fills its groove with a gradient and draws its
// edges row by row, and Qt's raster engine hands each such fill of more than 95
// rows to its thread pool and waits for it. The bar draws each look once into an
// image and copies it after: a look is kept when every pixel of it is opaque (so
// it does not depend on what lies under the bar), for the style, size, pixel
// ratio, palette, state and every value the style is given; while the pointer is
// over the bar or holds it, the bar draws itself as any other (the style then
// shows what the pointer does).
class ScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit ScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

    // How many looks the bars keep now (the last few drawn, for all bars).
    static int keptLooks();

protected:
    void paintEvent(QPaintEvent* e) override;
};

}  // namespace jl::ui

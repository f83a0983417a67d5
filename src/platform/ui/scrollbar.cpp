#include "scrollbar.h"

#include "image.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>
#include <vector>

namespace jl::ui {

namespace {

// What the style is given to draw a bar, and what it draws with.
struct Look {
    const QStyle* style = nullptr;
    qreal ratio = 1;
    QSize size;
    // By its colours: each bar has a palette of its own, even in the same colours.
    QPalette palette;
    int state = 0;
    int direction = 0;
    int orientation = 0;
    int minimum = 0, maximum = 0, position = 0, value = 0, singleStep = 0, pageStep = 0;
    bool upsideDown = false;
    int tickPosition = 0, tickInterval = 0;
    int subControls = 0, activeSubControls = 0;

    bool operator==(const Look&) const = default;
};

Look lookOf(const QStyle* style, qreal ratio, const QStyleOptionSlider& o) {
    return {style,
            ratio,
            o.rect.size(),
            o.palette,
            int(o.state),
            int(o.direction),
            int(o.orientation),
            o.minimum,
            o.maximum,
            o.sliderPosition,
            o.sliderValue,
            o.singleStep,
            o.pageStep,
            o.upsideDown,
            int(o.tickPosition),
            o.tickInterval,
            int(o.subControls),
            int(o.activeSubControls)};
}

// The last looks drawn, the latest first: a screen's bar in each orientation and a
// few more.
constexpr size_t kKept = 4;
std::vector<std::pair<Look, QImage>>& kept() {
    static std::vector<std::pair<Look, QImage>> looks;
    return looks;
}

}  // namespace

ScrollBar::ScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent) {}

int ScrollBar::keptLooks() { return int(kept().size()); }

void ScrollBar::paintEvent(QPaintEvent* e) {
    // The pointer over the bar or holding it changes what the style shows (the part
    // under it, pressed), which only the bar itself knows.
    if (testAttribute(Qt::WA_UnderMouse) || mouseGrabber() == this || isSliderDown()) {
        QScrollBar::paintEvent(e);
        return;
    }
    // As the bar draws itself with nothing under the pointer.
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_All;
    option.activeSubControls = QStyle::SC_None;
    const qreal ratio = devicePixelRatioF();
    const Look look = lookOf(style(), ratio, option);
    auto& looks = kept();
    auto found = std::find_if(looks.begin(), looks.end(),
                              [&](const auto& entry) { return entry.first == look; });
    QImage image;
    if (found != looks.end()) {
        image = found->second;
        std::rotate(looks.begin(), found, found + 1);
    } else {
        image = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter p(&image);
        style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &p, this);
        p.end();
        if (!isOpaque(image)) {
            QScrollBar::paintEvent(e);
            return;
        }
        looks.insert(looks.begin(), {look, image});
        if (looks.size() > kKept) looks.pop_back();
    }
    // Every pixel opaque: copied as it is, each rectangle of the paint region on its
    // own (a clip of one rectangle copies the rows on this thread).
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& r : e->region()) {
        p.setClipRect(r);
        p.drawImage(0, 0, image);
    }
}

}  // namespace jl::ui

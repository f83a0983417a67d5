// A scroll bar that keeps the pixels of its looks shows, after every change of
// what it shows and again when it comes back to a look it drew before, what Qt's
// own scroll bar shows in the same state over the same background; a look that is
// not opaque everywhere is drawn as Qt draws it, over what lies under the bar.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QProxyStyle>
#include <QScreen>
#include <QScrollBar>
#include <functional>

#include "platform/ui/scrollbar.h"

namespace scrollbar_test {

constexpr int kHalf = 350;

// A window whose every pixel differs from its neighbours (the same in its left and
// right halves), with Qt's bar on the left and the kept one at the same place on
// the right, of the same size and values.
class Backdrop : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QImage image(size(), QImage::Format_RGB32);
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x)
                image.setPixel(x, y, qRgb(x % kHalf * 7 % 256, y * 3 % 256, (x % kHalf + y) % 256));
        QPainter(this).drawImage(0, 0, image);
    }
};

struct Bars {
    Backdrop window;
    QScrollBar* plain = new QScrollBar(Qt::Vertical, &window);
    jl::ui::ScrollBar* kept = new jl::ui::ScrollBar(Qt::Vertical, &window);
    Bars() {
        window.resize(2 * kHalf, 420);
        for (QScrollBar* bar : {plain, static_cast<QScrollBar*>(kept)}) {
            bar->setRange(0, 900);
            bar->setPageStep(400);
            bar->setValue(120);
        }
        plain->setGeometry(10, 10, 15, 400);
        kept->setGeometry(kHalf + 10, 10, 15, 400);
        window.show();
        QCoreApplication::processEvents();
    }
    void change(const std::function<void(QScrollBar*)>& f) {
        f(plain);
        f(kept);
        kept->move(plain->x() + kHalf, plain->y());
        QCoreApplication::processEvents();
    }
    // Each bar's pixels with what lies around it, as the window shows them.
    std::pair<QImage, QImage> shown() {
        const QImage all = window.screen()->grabWindow(window.winId()).toImage();
        const QRect around = plain->geometry().adjusted(-5, -5, 5, 5);
        return {all.copy(around), all.copy(around.translated(kept->pos() - plain->pos()))};
    }
};

// The application's style with scroll bars drawn half transparent.
class Faded : public QProxyStyle {
public:
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* p,
                            const QWidget* w) const override {
        p->save();
        p->setOpacity(0.5);
        QProxyStyle::drawComplexControl(control, option, p, w);
        p->restore();
    }
};

QPalette withButton(const QColor& colour) {
    QPalette p = QApplication::palette();
    for (auto role : {QPalette::Button, QPalette::Window}) p.setColor(role, colour);
    return p;
}

}  // namespace scrollbar_test

using namespace scrollbar_test;

TEST(KeptScrollBar, ShowsWhatQtsBarShowsAfterEachChangeAndOnItsWayBack) {
    const struct {
        const char* name;
        std::function<void(QScrollBar*)> change;
    } cases[] = {
        {"as made", [](QScrollBar*) {}},
        {"scrolled", [](QScrollBar* b) { b->setValue(500); }},
        {"scrolled to the end", [](QScrollBar* b) { b->setValue(b->maximum()); }},
        {"a longer range", [](QScrollBar* b) { b->setRange(0, 3000); }},
        {"a larger page", [](QScrollBar* b) { b->setPageStep(800); }},
        {"shorter", [](QScrollBar* b) { b->resize(15, 250); }},
        {"wider", [](QScrollBar* b) { b->resize(22, 400); }},
        {"turned on its side",
         [](QScrollBar* b) {
             b->setOrientation(Qt::Horizontal);
             b->resize(300, 15);
         }},
        {"disabled", [](QScrollBar* b) { b->setEnabled(false); }},
        {"in other colours", [](QScrollBar* b) { b->setPalette(withButton(QColor(90, 140, 60))); }},
        {"laid out right to left", [](QScrollBar* b) { b->setLayoutDirection(Qt::RightToLeft); }},
        {"upside down", [](QScrollBar* b) { b->setInvertedAppearance(true); }},
    };
    const auto asMade = [](QScrollBar* b) {
        b->setOrientation(Qt::Vertical);
        b->setGeometry(10, 10, 15, 400);
        b->setRange(0, 900);
        b->setPageStep(400);
        b->setValue(120);
        b->setEnabled(true);
        b->setPalette(QApplication::palette());
        b->setLayoutDirection(Qt::LeftToRight);
        b->setInvertedAppearance(false);
    };
    Bars bars;
    for (const auto& c : cases) {
        // Changed, back as made, and changed again: the last two are looks drawn
        // just before.
        const std::pair<const char*, std::function<void(QScrollBar*)>> steps[] = {
            {"changed", c.change}, {"back as made", asMade}, {"changed again", c.change}};
        for (const auto& [step, change] : steps) {
            SCOPED_TRACE(std::string(c.name) + ", " + step);
            bars.change(change);
            const auto [plain, kept] = bars.shown();
            EXPECT_EQ(plain, kept);
        }
        bars.change(asMade);
    }
    // The looks above are opaque: the bar copied them.
    EXPECT_GT(jl::ui::ScrollBar::keptLooks(), 0);
}

TEST(KeptScrollBar, ALookThatShowsWhatLiesUnderItIsDrawnAsQtDrawsIt) {
    Faded faded;
    Bars bars;
    bars.change([&](QScrollBar* b) { b->setStyle(&faded); });
    for (int value : {120, 600, 120}) {
        SCOPED_TRACE(value);
        bars.change([&](QScrollBar* b) { b->setValue(value); });
        const auto [plain, kept] = bars.shown();
        EXPECT_EQ(plain, kept);
    }
}

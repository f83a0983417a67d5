#pragma once
#include <QFontMetrics>
#include <QImage>
#include <QPixmap>
#include <QStringList>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "platform/ui/view.h"

namespace jltest {

// Where the letters of the single-line label `l` are drawn (from the side of
// the first to the side of the last, from the top of the highest to the foot of
// the lowest), by its alignment, in `root`'s coordinates.
inline QRect lettersOf(jl::ui::Label* l, QWidget* root) {
    const QString text = l->displayedText();
    const QRect box = l->contentsRect();
    const QFontMetrics metrics(l->font());
    const int width = metrics.horizontalAdvance(text);
    int x = box.left();
    if (l->alignment() & Qt::AlignRight) x = box.right() + 1 - width;
    if (l->alignment() & Qt::AlignHCenter) x = box.left() + (box.width() - width) / 2;
    int line = box.top() + (box.height() - metrics.height()) / 2;
    if (l->alignment() & Qt::AlignTop) line = box.top();
    if (l->alignment() & Qt::AlignBottom) line = box.bottom() + 1 - metrics.height();
    const QRect ink = metrics.tightBoundingRect(text);  // about the baseline
    const int baseline = line + metrics.ascent();
    return QRect(l->mapTo(root, QPoint(x, baseline + ink.top())), QSize(width, ink.height()));
}

// The texts of the shown labels under `root` whose letters `cover` (a view
// drawn over them, or beside them in the same window) lies over.
inline QStringList textsUnder(QWidget* cover, QWidget* root) {
    QStringList under;
    const QRect over(cover->mapTo(root, QPoint(0, 0)), cover->size());
    for (jl::ui::Label* l : root->findChildren<jl::ui::Label*>()) {
        if (!l->isVisible() || l->text().isEmpty() || l->wordWrap() || l == cover ||
            cover->isAncestorOf(l))
            continue;
        if (lettersOf(l, root).intersects(over)) under << l->text();
    }
    return under;
}

// The contrast, from 1 (none) to 21 (black on white) as accessibility guidelines
// count it, between the colour of `l`'s text and what its window draws behind
// its letters (the average colour there, drawn without the label).
inline double contrastBehind(jl::ui::Label* l) {
    QWidget* top = l->window();
    const QRect letters = lettersOf(l, top) & top->rect();
    if (letters.isEmpty()) return 0;
    l->hide();
    const QImage behind = top->grab(letters).toImage();
    l->show();
    double r = 0, g = 0, b = 0;
    int n = 0;
    for (int y = 0; y < behind.height(); ++y)
        for (int x = 0; x < behind.width(); ++x, ++n) {
            const QColor c = behind.pixelColor(x, y);
            r += c.redF(), g += c.greenF(), b += c.blueF();
        }
    const auto luminance = [](double red, double green, double blue) {
        const auto linear = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(red) + 0.7152 * linear(green) + 0.0722 * linear(blue);
    };
    const QColor t = l->textColor();
    const double a = luminance(t.redF(), t.greenF(), t.blueF());
    const double z = luminance(r / n, g / n, b / n);
    return (std::max(a, z) + 0.05) / (std::min(a, z) + 0.05);
}

// The largest step of colour (0 to 255, in red, green or blue) from one row of
// pixels to the next of what `l`'s window draws behind its letters, drawn
// without the label: a line across the text shows as a step.
inline int stepBehind(jl::ui::Label* l) {
    QWidget* top = l->window();
    const QRect letters = lettersOf(l, top) & top->rect();
    if (letters.isEmpty()) return 0;
    l->hide();
    const QImage behind = top->grab(letters).toImage();
    l->show();
    int step = 0;
    QColor before;
    for (int y = 0; y < behind.height(); ++y) {
        double r = 0, g = 0, b = 0;
        for (int x = 0; x < behind.width(); ++x) {
            const QColor c = behind.pixelColor(x, y);
            r += c.red(), g += c.green(), b += c.blue();
        }
        const int w = behind.width();
        const QColor row(int(r / w), int(g / w), int(b / w));
        if (y > 0)
            step = std::max({step, std::abs(row.red() - before.red()),
                             std::abs(row.green() - before.green()),
                             std::abs(row.blue() - before.blue())});
        before = row;
    }
    return step;
}

// The texts of the shown single-line labels under `root` that are not shown
// whole: ended in an ellipsis, or reaching past the sides of what the views
// around the label show of it (a label scrolled out of view is not judged).
inline QStringList cutTexts(QWidget* root) {
    QStringList cut;
    for (jl::ui::Label* l : root->findChildren<jl::ui::Label*>()) {
        const QString text = l->text();
        if (!l->isVisible() || text.isEmpty() || l->wordWrap()) continue;
        if (l->displayedText() != text) {
            cut << text;
            continue;
        }
        // Where the text's letters are, by the label's alignment.
        const QRect box = l->contentsRect();
        const int width = QFontMetrics(l->font()).horizontalAdvance(text);
        int x = box.left();
        if (l->alignment() & Qt::AlignRight) x = box.right() + 1 - width;
        if (l->alignment() & Qt::AlignHCenter) x = box.left() + (box.width() - width) / 2;
        QRect letters(l->mapTo(root, QPoint(x, box.top())), QSize(width, box.height()));
        // What the label's parents show of it.
        QRect shown(l->mapTo(root, QPoint(0, 0)), l->size());
        for (QWidget* p = l->parentWidget(); p && p != root->parentWidget(); p = p->parentWidget())
            shown &= QRect(p->mapTo(root, QPoint(0, 0)), p->size());
        if (shown.top() > letters.bottom() || shown.bottom() < letters.top())
            continue;  // out of view
        if (letters.left() < shown.left() || letters.right() > shown.right()) cut << text;
    }
    return cut;
}

}  // namespace jltest

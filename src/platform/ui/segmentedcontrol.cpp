/*
 * Draws a row of equal segments and lets the user pick one with the left mouse button. Titles and
 * enabled flags are lists indexed by segment, while colours set for single segments sit in hashes
 * keyed by index, with the control's tint or a style default for the rest. A press is mapped to a
 * segment by the same rectangles that painting uses, then changes the selection and runs the
 * signal and the targets. Setting the selection from code repaints but notifies nobody.
 */
#include "segmentedcontrol.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include "view.h"

namespace jl::ui {

SegmentedControl::SegmentedControl(const QStringList& items, QWidget* parent)
    : QWidget(parent), titles_(items), tint_(QColor(118, 134, 158)) {
    for (int i = 0; i < titles_.size(); ++i) enabled_.append(true);
    setFont(systemFont(13, true));
    // The corners outside the rounded shape are not painted and must show what lies behind.
    setAttribute(Qt::WA_TranslucentBackground);
    // Later title changes and inserts do not resize the control; its segments share the width it
    // has.
    resize(sizeHint());
}

void SegmentedControl::setSegmentedControlStyle(Style s) {
    style_ = s;
    update();
}

void SegmentedControl::setTintColor(const QColor& c) {
    tint_ = c;
    update();
}

void SegmentedControl::setTintColorForSegment(const QColor& c, int index) {
    if (index < 0 || index >= numberOfSegments()) return;
    // An invalid colour removes the segment's own tint, so it follows the control's tint again.
    if (c.isValid())
        segmentTints_[index] = c;
    else
        segmentTints_.remove(index);
    update();
}

void SegmentedControl::setTextColorForSegment(const QColor& c, int index) {
    if (index < 0 || index >= numberOfSegments()) return;
    if (c.isValid())
        segmentTexts_[index] = c;
    else
        segmentTexts_.remove(index);
    update();
}

QColor SegmentedControl::tintColorForSegment(int index) const {
    return segmentTints_.value(index, tint_);
}

void SegmentedControl::setTitleForSegmentAtIndex(const QString& title, int index) {
    if (index < 0 || index >= numberOfSegments()) return;
    titles_[index] = title;
    update();
}

void SegmentedControl::insertSegmentWithTitle(const QString& title, int index, bool) {
    index = std::clamp(index, 0, numberOfSegments());
    titles_.insert(index, title);
    enabled_.insert(index, true);
    // Tints are keyed by index, so those at or after the new segment move up by one. Building a
    // second hash keeps a moved key from overwriting its neighbour. Inserting at 1 turns tint 1
    // into 2 and a selection of 1 into 2, so the same segment stays selected.
    QHash<int, QColor> tints;
    for (auto it = segmentTints_.begin(); it != segmentTints_.end(); ++it)
        tints[it.key() >= index ? it.key() + 1 : it.key()] = it.value();
    segmentTints_ = tints;
    if (selected_ >= index) ++selected_;
    update();
}

void SegmentedControl::removeSegmentAtIndex(int index, bool) {
    if (index < 0 || index >= numberOfSegments()) return;
    titles_.removeAt(index);
    enabled_.removeAt(index);
    QHash<int, QColor> tints;
    for (auto it = segmentTints_.begin(); it != segmentTints_.end(); ++it)
        if (it.key() != index) tints[it.key() > index ? it.key() - 1 : it.key()] = it.value();
    segmentTints_ = tints;
    // Removing the selected segment leaves none selected, and one before it pulls the selection
    // down: with 2 selected, removing 0 gives 1. Neither case notifies the targets.
    if (selected_ == index)
        selected_ = noSegment;
    else if (selected_ > index)
        --selected_;
    update();
}

void SegmentedControl::removeAllSegments() {
    titles_.clear();
    enabled_.clear();
    segmentTints_.clear();
    segmentTexts_.clear();
    selected_ = noSegment;
    update();
}

void SegmentedControl::setEnabledForSegmentAtIndex(bool enabled, int index) {
    if (index < 0 || index >= numberOfSegments()) return;
    enabled_[index] = enabled;
    update();
}

bool SegmentedControl::isEnabledForSegmentAtIndex(int index) const {
    return index >= 0 && index < numberOfSegments() && enabled_[index];
}

void SegmentedControl::setSelectedSegmentIndex(int index) {
    selected_ = (index >= 0 && index < numberOfSegments()) ? index : noSegment;
    update();
}

void SegmentedControl::addTarget(std::function<void()> action) {
    actions_.push_back(std::move(action));
}

QRect SegmentedControl::rectForSegment(int index) const {
    const int n = numberOfSegments();
    if (index < 0 || index >= n) return {};
    // Both edges come from the same formula, so neighbours meet without a gap and rounding never
    // loses a pixel: 100 pixels for 3 segments give edges 0, 33, 66 and 100, hence widths 33, 33
    // and 34.
    const int x0 = width() * index / n, x1 = width() * (index + 1) / n;
    return QRect(x0, 0, x1 - x0, height());
}

int SegmentedControl::segmentAt(const QPoint& p) const {
    if (!rect().contains(p)) return noSegment;
    for (int i = 0; i < numberOfSegments(); ++i)
        if (rectForSegment(i).contains(p)) return i;
    return noSegment;
}

QSize SegmentedControl::sizeHint() const {
    // All segments take the width of the widest title plus 20, at least 40. Three titles with a
    // widest of 50 ask for 210 pixels; a control with no segments still asks for 40.
    int w = 0;
    QFontMetrics fm(font());
    for (const QString& t : titles_) w = std::max(w, fm.horizontalAdvance(t) + 20);
    return QSize(std::max(40, w) * std::max<qsizetype>(1, titles_.size()),
                 style_ == Style::Bar ? 30 : 44);
}

void SegmentedControl::fire() {
    // A slot or target may delete the control, so the guard is checked after each call before
    // going on. The targets run from a copy, so one that adds another does not disturb the loop;
    // the new one first runs at the next change.
    QPointer<SegmentedControl> self(this);
    emit valueChanged(selected_);
    if (!self) return;
    const auto actions = actions_;
    for (const auto& a : actions) {
        if (a) a();
        if (!self) return;
    }
}

void SegmentedControl::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const int i = segmentAt(e->position().toPoint());
    if (i == noSegment || !isEnabledForSegmentAtIndex(i)) return;
    if (momentary_) {
        // Shown pressed until the release; the value is the pressed segment for
        // the length of the actions.
        pressed_ = i;
        // Set before fire() so that targets reading the selection see the pressed segment. Nothing
        // may touch the control after fire(), which can delete it.
        selected_ = i;
        update();
        fire();
        return;
    }
    // Pressing the selected segment again is no change, so nothing fires.
    if (i == selected_) return;
    selected_ = i;
    update();
    fire();
}

void SegmentedControl::mouseReleaseEvent(QMouseEvent*) {
    // Ends the momentary press without firing: targets hear of the press, not of the release.
    if (momentary_ && pressed_ != noSegment) {
        pressed_ = noSegment;
        selected_ = noSegment;
        update();
    }
}

QFont SegmentedControl::fontForSegment(int index) const {
    QFont f = font();
    const int room = rectForSegment(index).width() - 8;
    const QString title = titles_.value(index);
    const bool pixels = f.pixelSize() > 0;
    double size = pixels ? f.pixelSize() : f.pointSizeF();
    // The font shrinks one unit at a time to no less than 10/13 of its size, so 13 may go to 12,
    // 11 and 10. A title still too wide at that size is cut with an ellipsis when painted. The
    // size is changed in the unit the font was set in, pixels or points.
    const double smallest = size * 10 / 13;
    while (QFontMetrics(f).horizontalAdvance(title) > room && size - 1 >= smallest) {
        size -= 1;
        if (pixels)
            f.setPixelSize(int(size));
        else
            f.setPointSizeF(size);
    }
    return f;
}

void SegmentedControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, so the one pixel outline falls on whole pixels and is not cut off at the
    // widget's edge.
    const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = style_ == Style::Bar ? 4 : 7;
    QPainterPath shape;
    shape.addRoundedRect(outer, radius, radius);
    p.setClipPath(shape);
    const bool bar = style_ == Style::Bar || style_ == Style::Bezeled;
    for (int i = 0; i < numberOfSegments(); ++i) {
        const QRect r = rectForSegment(i);
        const bool on = i == selected_;
        // Bar and Bezeled fill every segment with its tint and darken the selected one. The other
        // styles are white, and their selected segment is blue unless it has a tint of its own.
        QColor base = bar ? tintColorForSegment(i) : (on ? tintColorForSegment(i) : Qt::white);
        if (!bar && on && !segmentTints_.contains(i) && style_ != Style::Bar)
            base = QColor(38, 108, 230);
        if (bar && on) base = base.darker(135);
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, base.lighter(on ? 110 : 125));
        g.setColorAt(0.5, base.lighter(on ? 100 : 108));
        // The stop right after 0.5 makes a sharp step in the middle, which gives the glossy look.
        g.setColorAt(0.51, base);
        g.setColorAt(1, base.darker(108));
        p.fillRect(r, g);
        QColor text = segmentTexts_.value(i, (bar || on) ? QColor(Qt::white) : QColor(76, 86, 108));
        if (!isEnabledForSegmentAtIndex(i)) text.setAlpha(110);
        p.setPen(text);
        p.setFont(fontForSegment(i));
        p.drawText(r.adjusted(4, 0, -4, 0), Qt::AlignCenter,
                   p.fontMetrics().elidedText(titles_[i], Qt::ElideRight, r.width() - 8));
        if (i > 0) {
            p.setPen(bar ? tint_.darker(160) : QColor(150, 150, 150));
            p.drawLine(QPointF(r.left() + 0.5, 0), QPointF(r.left() + 0.5, height()));
        }
    }
    // The clip follows the very path the outline is drawn on and would cut away the outer half of
    // the line.
    p.setClipping(false);
    p.setPen(QPen(bar ? tint_.darker(160) : QColor(150, 150, 150), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
}

}  // namespace jl::ui

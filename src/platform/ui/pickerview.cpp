/*
 * Keeps a row count, a selected row and a rectangle for each wheel, filled from a delegate, and
 * paints the wheels around a fixed middle row. A reload reads the counts first and then the
 * widths; titles are asked for anew at painting. Mouse, wheel and key input all end in one turning
 * method, which moves the selection and tells the delegate, while selection by code goes round it.
 * Input handlers and painting share the focused column, whose index has to stay inside the column
 * list.
 */
#include "pickerview.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <algorithm>

#include "view.h"

namespace jl::ui {

namespace {
constexpr int kFrame = 10;  // the dark frame around the wheels
}

PickerView::PickerView(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    resize(sizeHint());
}

// The delegate is asked for its counts and widths before this returns, so it must be ready to
// answer. A null delegate leaves no columns.
void PickerView::setDelegate(PickerViewDelegate* d) {
    delegate_ = d;
    reloadAllComponents();
}

void PickerView::setShowsSelectionIndicator(bool on) {
    indicator_ = on;
    update();
}

void PickerView::reloadAllComponents() {
    const int n = delegate_ ? std::max(0, delegate_->numberOfComponentsInPickerView(this)) : 0;
    // Columns that remain keep their selected row through the resize; the reload of each then fits
    // it to the new count.
    columns_.resize(size_t(n));
    for (int c = 0; c < n; ++c) reloadComponent(c);
    layoutColumns();
    // With no columns the focus rests at 0, which is not a valid index then, so users of it check
    // the column count first.
    focus_ = std::clamp(focus_, 0, std::max(0, n - 1));
    update();
}

// Reads the row count again but not the width, which takes a full reload or a resize of the
// widget.
void PickerView::reloadComponent(int component) {
    if (component < 0 || component >= numberOfComponents()) return;
    Column& col = columns_[size_t(component)];
    col.rows = delegate_ ? std::max(0, delegate_->numberOfRowsInComponent(this, component)) : 0;
    // With 4 rows left, a selection of 9 becomes 3. With none it becomes 0, which
    // selectedRowInComponent reports as -1.
    col.selected = std::clamp(col.selected, 0, std::max(0, col.rows - 1));
    update();
}

int PickerView::numberOfRowsInComponent(int component) const {
    if (component < 0 || component >= numberOfComponents()) return 0;
    return columns_[size_t(component)].rows;
}

int PickerView::selectedRowInComponent(int component) const {
    if (component < 0 || component >= numberOfComponents()) return -1;
    const Column& col = columns_[size_t(component)];
    return col.rows > 0 ? col.selected : -1;
}

void PickerView::selectRow(int row, int component, bool) {
    if (component < 0 || component >= numberOfComponents()) return;
    Column& col = columns_[size_t(component)];
    col.selected = std::clamp(row, 0, std::max(0, col.rows - 1));
    update();
}

QString PickerView::titleForRow(int row, int component) const {
    if (!delegate_ || row < 0 || row >= numberOfRowsInComponent(component)) return {};
    return delegate_->titleForRow(const_cast<PickerView*>(this), row, component);
}

// Fixed widths are taken first and the other columns split the rest. In a picker 320 wide, 300 lie
// inside the frame; beside a column of 100, one sharing column gets 300 - 100 - 4 = 196.
void PickerView::layoutColumns() {
    const int n = numberOfComponents();
    if (n == 0) return;
    const int inner = width() - 2 * kFrame;
    // -1 marks a column that shares the width, until its share is known.
    std::vector<int> widths(size_t(n), -1);
    int fixed = 0, flexible = 0;
    for (int c = 0; c < n; ++c) {
        const double w = delegate_ ? delegate_->widthForComponent(this, c) : -1;
        if (w > 0) {
            widths[size_t(c)] = int(w);
            fixed += int(w);
        } else {
            ++flexible;
        }
    }
    const int gap = 4;
    int share = flexible ? std::max(0, (inner - fixed - gap * (n - 1)) / flexible) : 0;
    int total = gap * (n - 1);
    for (int c = 0; c < n; ++c) {
        if (widths[size_t(c)] < 0) widths[size_t(c)] = share;
        total += widths[size_t(c)];
    }
    // Columns wider than the picker are narrowed alike; what is left centres them.
    if (total > inner && total > 0) {
        // Two columns of 200 make 404 with their gap, so in 300 each becomes 200 * 300 / 404 =
        // 148. The gaps themselves are not narrowed.
        for (int& w : widths) w = w * inner / total;
        total = inner;
    }
    int x = kFrame + std::max(0, (inner - total) / 2);
    for (int c = 0; c < n; ++c) {
        columns_[size_t(c)].rect = QRect(x, kFrame, widths[size_t(c)], height() - 2 * kFrame);
        x += widths[size_t(c)] + gap;
    }
}

void PickerView::resizeEvent(QResizeEvent*) { layoutColumns(); }

// The offset counts from the selected row and is not checked against the row count. At height 216
// the middle row starts at 86, so offset -1 starts at 42.
QRect PickerView::rowRect(int component, int offset) const {
    if (component < 0 || component >= numberOfComponents()) return {};
    const QRect col = columns_[size_t(component)].rect;
    const int middle = height() / 2 - kRowHeight / 2;
    return QRect(col.x(), middle + offset * kRowHeight, col.width(), kRowHeight);
}

int PickerView::columnAt(int x) const {
    for (int c = 0; c < numberOfComponents(); ++c)
        if (x >= columns_[size_t(c)].rect.left() && x <= columns_[size_t(c)].rect.right()) return c;
    // The frame and the gaps between columns belong to no column.
    return -1;
}

// The component must be valid, as it is used unchecked. A turn past either end stops at the last
// row there, and one that changes nothing is not reported.
void PickerView::turnTo(int component, int row) {
    Column& col = columns_[size_t(component)];
    if (col.rows == 0) return;
    row = std::clamp(row, 0, col.rows - 1);
    if (row == col.selected) return;
    col.selected = row;
    update();
    // The delegate comes last, when the new row is already stored: it may reload the picker from
    // here, after which the column reference above may no longer hold.
    if (delegate_) delegate_->didSelectRow(this, row, component);
}

void PickerView::mousePressEvent(QMouseEvent* e) {
    const int c = columnAt(int(e->position().x()));
    if (c < 0) return;
    focus_ = c;
    const int middle = height() / 2 - kRowHeight / 2;
    const int dy = int(e->position().y()) - middle;
    // Rounds away from the middle above the band, where plain division would count the first 43
    // pixels as offset 0. A dy of -1 or -44 gives -1, and -45 gives -2; below, 43 gives 0 and 44
    // gives 1.
    const int offset = dy >= 0 ? dy / kRowHeight : -((-dy + kRowHeight - 1) / kRowHeight);
    if (offset != 0) turnTo(c, columns_[size_t(c)].selected + offset);
    update();
}

void PickerView::wheelEvent(QWheelEvent* e) {
    int c = columnAt(int(e->position().x()));
    if (c < 0) c = focus_;
    if (c < 0 || c >= numberOfComponents()) return;
    // Small wheel movements add up until they make a notch of 120. Three of 50 make 150: one step,
    // with 30 kept for the next event. Turning the wheel up is positive and goes to a lower row.
    wheelRest_ += e->angleDelta().y();
    const int steps = wheelRest_ / 120;
    wheelRest_ -= steps * 120;
    if (steps != 0) turnTo(c, columns_[size_t(c)].selected - steps);
    e->accept();
}

void PickerView::keyPressEvent(QKeyEvent* e) {
    // Without columns the focus index below would reach outside the list.
    if (numberOfComponents() == 0) return QWidget::keyPressEvent(e);
    switch (e->key()) {
        case Qt::Key_Up:
            turnTo(focus_, columns_[size_t(focus_)].selected - 1);
            break;
        case Qt::Key_Down:
            turnTo(focus_, columns_[size_t(focus_)].selected + 1);
            break;
        case Qt::Key_Left:
            focus_ = std::max(0, focus_ - 1);
            update();
            break;
        case Qt::Key_Right:
            focus_ = std::min(numberOfComponents() - 1, focus_ + 1);
            update();
            break;
        default:
            QWidget::keyPressEvent(e);
    }
}

void PickerView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The dark metal frame.
    QLinearGradient frame(0, 0, 0, height());
    frame.setColorAt(0, QColor(74, 76, 88));
    frame.setColorAt(0.5, QColor(40, 42, 52));
    frame.setColorAt(1, QColor(74, 76, 88));
    p.fillRect(rect(), frame);
    const int middle = height() / 2 - kRowHeight / 2;
    for (int c = 0; c < numberOfComponents(); ++c) {
        const Column& col = columns_[size_t(c)];
        // The wheel: white in the middle, shaded towards its rims.
        QLinearGradient wheel(0, col.rect.top(), 0, col.rect.bottom());
        wheel.setColorAt(0, QColor(150, 150, 156));
        wheel.setColorAt(0.22, QColor(246, 246, 246));
        wheel.setColorAt(0.78, QColor(246, 246, 246));
        wheel.setColorAt(1, QColor(150, 150, 156));
        p.fillRect(col.rect, wheel);
        p.save();
        p.setClipRect(col.rect);
        p.setFont(systemFont(20, true));
        // Three rows either way are more than the default height shows; the clip cuts those at the
        // rim.
        for (int off = -3; off <= 3; ++off) {
            const int row = col.selected + off;
            if (row < 0 || row >= col.rows) continue;
            const QRect r(col.rect.x() + 12, middle + off * kRowHeight, col.rect.width() - 24,
                          kRowHeight);
            // Text gets paler away from the middle: offsets 0 to 3 give fades of 0, 55, 110 and
            // 150, so grey levels 0, 18, 36 and 50.
            const int fade = std::min(150, std::abs(off) * 55);
            p.setPen(QColor(fade / 3, fade / 3, fade / 3));
            const QString text = titleForRow(row, c);
            p.drawText(r, Qt::AlignVCenter | Qt::AlignLeft,
                       p.fontMetrics().elidedText(text, Qt::ElideRight, r.width()));
        }
        // Drops the clip, so that the border and the next column are drawn in full.
        p.restore();
        p.setPen(QColor(30, 30, 36));
        p.setBrush(Qt::NoBrush);
        p.drawRect(col.rect.adjusted(0, 0, -1, -1));
    }
    if (indicator_ && numberOfComponents() > 0) {
        // The glassy band across the middle row.
        const QRect band(kFrame - 4, middle, width() - 2 * (kFrame - 4), kRowHeight);
        QLinearGradient glass(0, band.top(), 0, band.bottom());
        glass.setColorAt(0, QColor(214, 220, 240, 150));
        glass.setColorAt(0.5, QColor(150, 162, 205, 120));
        // The two stops almost on top of each other make the sharp line across the glass. The
        // colours are translucent, as the band is painted over the row's text.
        glass.setColorAt(0.51, QColor(120, 134, 186, 130));
        glass.setColorAt(1, QColor(150, 162, 205, 150));
        QPainterPath path;
        path.addRoundedRect(band, 3, 3);
        p.fillPath(path, glass);
        p.setPen(QColor(90, 100, 140));
        p.drawPath(path);
    }
    if (hasFocus() && numberOfComponents() > 1) {
        p.setPen(QPen(QColor(80, 130, 220), 2));
        p.drawRect(columns_[size_t(focus_)].rect.adjusted(1, 1, -2, -2));
    }
}

}  // namespace jl::ui

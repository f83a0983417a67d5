/*
 * Shows a long list through few widgets: rows have cells only while in view. computeMetrics asks
 * the data source and delegate for counts, titles and heights and stores running positions in
 * content coordinates; layoutVisible compares these with the scroll offset, keeps cells still in
 * view, queues the rest by reuse identifier and requests the missing ones. Cells pass mouse events
 * up to the table, which holds the selected, pressed, hovered and delete paths and hands the state
 * back through placeCell. After the data changes, a reload, insert or delete call must follow.
 */
#include "tableview.h"

#include "image.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cstdlib>

#include "imageview.h"

namespace jl::ui {

namespace {

// The content's left inset, the area that takes a press and the centre of the drawn minus badge
// come from this one width, so they move together.
constexpr int kEditControlWidth = 38;
constexpr int kGroupedRadius = 8;

QColor checkmarkColor() { return QColor(50, 79, 133); }

// The table's own view for a section title.
class SectionTitleView : public QWidget {
public:
    SectionTitleView(const QString& text, bool grouped, bool header, int inset, QWidget* parent)
        : QWidget(parent), grouped_(grouped), header_(header), inset_(inset) {
        label_ = new Label(this);
        label_->setText(text);
        label_->setNumberOfLines(0);
        if (grouped_) {
            // defaultHeaderHeight measures a grouped title with these same sizes and bold flags. A
            // change here needs the same change there, or long titles no longer fit their height.
            label_->setFontSize(header ? 17 : 15, header);
            label_->setTextColor(QColor(76, 86, 108));
            label_->setShadow(Qt::white, QPoint(0, 1));
            label_->setTextAlignment(header ? TextAlignment::Left : TextAlignment::Center);
        } else {
            label_->setFontSize(18, true);
            label_->setTextColor(Qt::white);
            label_->setShadow(QColor(0, 0, 0, 110), QPoint(0, 1));
        }
    }
    Label* label() const { return label_; }

protected:
    void resizeEvent(QResizeEvent*) override {
        if (grouped_) {
            // Nine points inside the cells' edge on both sides match the 18 that
            // defaultHeaderHeight takes off. With cells inset by 10 in a 320-point table the label
            // is 282 wide, the very width its text was measured at.
            const int x = inset_ + 9;
            label_->setGeometry(x, header_ ? 6 : 2, width() - 2 * x, height() - (header_ ? 8 : 4));
        } else {
            label_->setGeometry(12, 0, width() - 24, height());
        }
    }
    void paintEvent(QPaintEvent*) override {
        // Grouped titles stand on the table's own background; the gradient band belongs to plain
        // tables.
        if (grouped_) return;
        QPainter p(this);
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, QColor(144, 159, 170));
        g.setColorAt(1, QColor(184, 193, 200));
        p.fillRect(rect(), g);
        p.setPen(QColor(113, 125, 133));
        p.drawLine(0, 0, width(), 0);
    }

private:
    Label* label_;
    bool grouped_, header_;
    int inset_;
};

// The scroll indicator: a thin dark bar with rounded ends over the rows' right
// edge, as long as the part of the content on show (20 points at least) and
// placed where that part lies.
class ScrollIndicator : public QWidget {
public:
    explicit ScrollIndicator(QScrollBar* bar, QWidget* parent) : QWidget(parent), bar_(bar) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
        setFocusPolicy(Qt::NoFocus);
        connect(bar, &QScrollBar::rangeChanged, this, qOverload<>(&QWidget::update));
        connect(bar, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const int span = bar_->maximum() - bar_->minimum();
        const int page = std::max(1, bar_->pageStep());
        const int length = height();
        // The handle takes the share of the track that the page has of the content. A track of 412
        // with a page of 416 and a span of 832 gives 412 * 416 / 1248 = 137. The page is at least
        // 1, so the divisor cannot be zero, and the lower bound gives way on a track under 20
        // points because std::clamp needs its bounds in order.
        const int handle = std::clamp(int(double(length) * page / double(span + page)),
                                      std::min(20, length), length);
        // Only the travel left beside the handle is shared out, so the bar meets the end of the
        // track exactly at the maximum. Halfway through the example above, (412 - 137) * 416 / 832
        // gives 137.
        const int top =
            span > 0 ? int(double(length - handle) * (bar_->value() - bar_->minimum()) / span) : 0;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 120));
        // Qt's raster engine hands a translucent fill of 96 rows or more to its
        // thread pool, starting the pool's threads the first time, and waits for
        // them. The bar is filled in bands of fewer rows, each clipped to its rows:
        // the same pixels, filled on this thread.
        const QRectF bar(1, top, width() - 3, handle);
        // The whole rounded bar is drawn for each band and only the clip moves, so no band gets
        // rounded ends of its own. A handle of 137 rows is filled as 48, 48 and 41.
        for (int y = top; y < top + handle; y += kBandRows) {
            p.setClipRect(QRect(0, y, width(), std::min(kBandRows, top + handle - y)));
            p.drawRoundedRect(bar, 2, 2);
        }
    }

private:
    static constexpr int kBandRows = 48;
    QScrollBar* bar_;
};

}  // namespace

// ---------------------------------------------------------------------------
// TableViewCell

TableViewCell::TableViewCell(Style style, const QString& reuseIdentifier, QWidget* parent)
    : QWidget(parent), style_(style), reuseIdentifier_(reuseIdentifier) {
    // Labels and the image view live in this inner widget, not in the cell itself, so that
    // layoutSubviews can shrink it to make room for the accessory and the editing control.
    contentView_ = new QWidget(this);
    contentView_->setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_Hover, false);
    // Holds until placeCell puts the table's separator colour in its place.
    separator_ = QColor(224, 224, 224);
}

Label* TableViewCell::textLabel() {
    if (!textLabel_) {
        textLabel_ = new Label(contentView_);
        switch (style_) {
            case Style::Default:
                textLabel_->setFontSize(20, true);
                break;
            case Style::Value1:
                textLabel_->setFontSize(17, true);
                break;
            case Style::Value2:
                textLabel_->setFontSize(12, true);
                textLabel_->setTextColor(QColor(82, 102, 145));
                textLabel_->setTextAlignment(TextAlignment::Right);
                break;
            case Style::Subtitle:
                textLabel_->setFontSize(18, true);
                break;
        }
        textLabel_->setHighlighted(highlighted_ || selected_);
        // A plain row's label is made when first asked for (a row of labels of its
        // own never asks), under the row's other views, where the cell once made it.
        if (style_ == Style::Default) textLabel_->lower();
        // A child made after its parent is already on screen stays hidden until it is shown
        // explicitly.
        textLabel_->show();
        // The cell's size does not change when a label is added, so no resize event would come to
        // place it.
        layoutSubviews();
    }
    return textLabel_;
}

Label* TableViewCell::detailTextLabel() {
    if (!detailTextLabel_) {
        detailTextLabel_ = new Label(contentView_);
        switch (style_) {
            case Style::Value1:
                detailTextLabel_->setFontSize(17);
                detailTextLabel_->setTextColor(QColor(56, 84, 135));
                detailTextLabel_->setTextAlignment(TextAlignment::Right);
                break;
            case Style::Value2:
                detailTextLabel_->setFontSize(15, true);
                break;
            case Style::Subtitle:
                detailTextLabel_->setFontSize(14);
                detailTextLabel_->setTextColor(QColor(128, 128, 128));
                break;
            case Style::Default:
                detailTextLabel_->setFontSize(15);
                break;
        }
        detailTextLabel_->setHighlighted(highlighted_ || selected_);
        detailTextLabel_->show();
        layoutSubviews();
    }
    return detailTextLabel_;
}

ImageView* TableViewCell::imageView() {
    if (!imageView_) {
        imageView_ = new ImageView(contentView_);
        imageView_->show();
        layoutSubviews();
    }
    return imageView_;
}

// The accessory's width is taken from the content's room, so a new type needs a layout as well as
// a repaint.
void TableViewCell::setAccessoryType(AccessoryType t) {
    if (accessory_ == t) return;
    accessory_ = t;
    layoutSubviews();
    update();
}

// The cell takes the view over as its child and deletes the one it replaces. Deletion waits for
// the event loop, so a view may be replaced from within its own event handler. Null removes the
// view, and the plain accessory type counts again.
void TableViewCell::setAccessoryView(QWidget* v) {
    if (accessoryView_ && accessoryView_ != v) accessoryView_->deleteLater();
    accessoryView_ = v;
    if (v) {
        v->setParent(this);
        v->show();
    }
    layoutSubviews();
}

void TableViewCell::setBackgroundColor(const QColor& c) {
    background_ = c;
    update();
}

void TableViewCell::setSelected(bool selected, bool) {
    if (selected_ == selected) return;
    selected_ = selected;
    applyHighlight();
}

void TableViewCell::setHighlighted(bool highlighted, bool) {
    if (highlighted_ == highlighted) return;
    highlighted_ = highlighted;
    applyHighlight();
}

// Selected and highlighted are separate flags that light the row alike: clearing one leaves it lit
// while the other is set. With selection style None the flags still change but nothing lights up.
// The label search goes through nested children too, so labels a screen put deeper inside the
// content follow along.
void TableViewCell::applyHighlight() {
    const bool on = (selected_ || highlighted_) && selectionStyle_ != SelectionStyle::None;
    for (Label* label : contentView_->findChildren<Label*>()) label->setHighlighted(on);
    update();
}

void TableViewCell::setEditingState(bool editing) {
    if (editing_ == editing) return;
    editing_ = editing;
    layoutSubviews();
    update();
}

// Room kept free at the right end. A custom view takes precedence over the accessory type, and its
// extra 10 is the margin layoutSubviews leaves to its right: a view 30 wide in a 320-point row
// takes 40 and stands at 280, just where the content ends.
int TableViewCell::accessoryWidth() const {
    if (accessoryView_) return accessoryView_->width() + 10;
    switch (accessory_) {
        case AccessoryType::None:
            return 0;
        case AccessoryType::DisclosureIndicator:
            return 20;  // the arrow stands at 300 to 305 of a 320-point row
        case AccessoryType::Checkmark:
            return 30;
        case AccessoryType::DetailDisclosureButton:
            return 40;
    }
    return 0;
}

// Outside editing the rect is null and contains no point. A row that may not be deleted is not put
// in the editing state, so a press there cannot count as one on the control, even while the table
// is editing.
QRect TableViewCell::editingControlRect() const {
    return editing_ ? QRect(0, 0, kEditControlWidth, height()) : QRect();
}

void TableViewCell::resizeEvent(QResizeEvent*) { layoutSubviews(); }

void TableViewCell::narrowContentToEdge() {
    // A label the screen placed by the full row's width stops at the content's
    // edge, left free for the accessory: the text is narrowed, never hidden
    // under the arrow. A single line that would not fit then moves left into the
    // room the edge took from it, as far as its text needs (one that shrinks its
    // font to fit stays and shrinks). The frame it was given comes back when the
    // room does.
    const int edge = contentView_->width();
    for (Label* l : contentView_->findChildren<Label*>(Qt::FindDirectChildrenOnly)) {
        // layoutSubviews places the cell's own two labels inside the edge by itself.
        if (l == textLabel_ || l == detailTextLabel_) continue;
        // A label the screen placed anew since it was narrowed has that frame as given.
        std::optional<Label::Narrowing> was = l->narrowing();
        if (was && l->geometry() != was->made) was.reset();
        const QRect frame = was ? was->given : l->geometry();
        // QRect's right() is the last column inside, hence the + 1. A label that starts at or
        // beyond the edge is left alone, since cutting it at the edge would leave no width.
        if (frame.right() + 1 > edge && frame.x() < edge) {
            const int lost = frame.right() + 1 - edge;
            int x = frame.x();
            if (!l->wordWrap() && !l->adjustsFontSizeToFitWidth()) {
                // A text exactly as wide as its label is still elided: one more.
                const int needs =
                    textWidth(l->font(), l->text()) + 1 + l->width() - l->contentsRect().width();
                // Take an edge of 300 and a label at 200, 120 wide: 20 is lost and 100 remains.
                // Text needing 110 moves the label left by 10, to 190; text needing 150 moves it
                // by the full 20, to 180, which gives back its original width and no more.
                x -= std::clamp(needs - (edge - frame.x()), 0, lost);
            }
            l->setGeometry(x, frame.y(), edge - x, frame.height());
            // Both frames are needed by the next pass: the made one tells this method's placement
            // from a new one by the screen, and the given one is the starting point, so repeated
            // layouts do not narrow the label step by step.
            l->setNarrowing(Label::Narrowing{frame, l->geometry()});
        } else {
            if (was) l->setGeometry(frame);
            l->setNarrowing(std::nullopt);
        }
    }
}

// The content view gets its width first, because the labels' narrowing and the style's own columns
// are worked out from it. Runs on a resize and whenever the accessory, the editing state or the
// set of subviews changes.
void TableViewCell::layoutSubviews() {
    const int left = editing_ ? kEditControlWidth : 0;
    const int right = accessoryWidth();
    // The bottom row of pixels is left to the separator, which the cell paints itself and a child
    // would cover.
    const int h = height() - (separatorShown_ ? 1 : 0);
    contentView_->setGeometry(left, 0, std::max(0, width() - left - right), std::max(0, h));
    if (accessoryView_) {
        const QSize s = accessoryView_->size();
        accessoryView_->move(width() - s.width() - 10, (height() - s.height()) / 2);
    }
    const int cw = contentView_->width();
    narrowContentToEdge();
    int x = 10;
    // Without an image the view takes no room, and the text starts at 10.
    if (imageView_ && !imageView_->image().isNull()) {
        QSize s = imageView_->image().size();
        // The box is no larger than the image, so a small one is never enlarged. An 80 x 40 image
        // with h of 43 gets a 43 x 40 box, scales to 43 x 21 and pushes the text to 10 + 43 + 10 =
        // 63.
        s.scale(std::min(s.width(), h), std::min(s.height(), h), Qt::KeepAspectRatio);
        imageView_->setGeometry(x, (h - s.height()) / 2, s.width(), s.height());
        x += s.width() + 10;
    }
    const int avail = std::max(0, cw - x - 10);
    switch (style_) {
        case Style::Default:
            if (textLabel_) textLabel_->setGeometry(x, 0, avail, h);
            if (detailTextLabel_) detailTextLabel_->setGeometry(x, h / 2, avail, h / 2);
            break;
        case Style::Value1: {
            const int half = avail / 2;
            if (textLabel_) textLabel_->setGeometry(x, 0, half, h);
            // The second column takes what the halving left over, so an odd width loses no point.
            if (detailTextLabel_) detailTextLabel_->setGeometry(x + half, 0, avail - half, h);
            break;
        }
        case Style::Value2:
            // A fixed caption column of 67 and a gap of 6 put the value at 73, so the values line
            // up from row to row whatever the captions say.
            if (textLabel_) textLabel_->setGeometry(x, 0, 67, h);
            if (detailTextLabel_)
                detailTextLabel_->setGeometry(x + 73, 0, std::max(0, avail - 73), h);
            break;
        case Style::Subtitle:
            // With h of 43 the title gets 23 points from 2 down and the detail 17 points from 23
            // down, which ends 3 above the bottom.
            if (textLabel_) textLabel_->setGeometry(x, 2, avail, h * 11 / 20);
            if (detailTextLabel_)
                detailTextLabel_->setGeometry(x, h * 11 / 20, avail, h * 9 / 20 - 2);
            break;
    }
}

// The name is kept and looked up at each paint for the size the cell then has. Only plain cells
// draw it; a grouped cell fills its rounded shape with colour or gradient instead.
void TableViewCell::setBackgroundImage(const QString& name) {
    backgroundImage_ = name;
    update();
}

void TableViewCell::setSelectedBackgroundImage(const QString& name) {
    selectedBackgroundImage_ = name;
    update();
}

void TableViewCell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The same test as in applyHighlight, so that background and label colours change together.
    const bool lit = (selected_ || highlighted_) && selectionStyle_ != SelectionStyle::None;
    QBrush fill(background_);
    if (lit) {
        QLinearGradient g(0, 0, 0, height());
        if (selectionStyle_ == SelectionStyle::Gray) {
            g.setColorAt(0, QColor(180, 180, 180));
            g.setColorAt(1, QColor(140, 140, 140));
        } else {
            g.setColorAt(0, QColor(5, 140, 245));
            g.setColorAt(1, QColor(1, 93, 230));
        }
        fill = QBrush(g);
    }
    if (grouped_) {
        // Rounded outer corners on the first and last row of a group; each cell
        // draws its sides and bottom edge, the first one also its top.
        const bool roundTop = position_ == GroupPosition::Top || position_ == GroupPosition::Single;
        const bool roundBottom =
            position_ == GroupPosition::Bottom || position_ == GroupPosition::Single;
        // The half point puts the 1-point outline on whole pixels. Without a rounded top the shape
        // starts 1.5 above the cell, where its top edge is clipped away: the bottom edge of the
        // cell above is the line between the two rows.
        QRectF r = QRectF(rect()).adjusted(0.5, roundTop ? 0.5 : -1.5, -0.5, -0.5);
        const double rad = kGroupedRadius;
        QPainterPath path;
        path.moveTo(r.left(), r.top() + (roundTop ? rad : 0));
        if (roundTop) {
            // The path runs clockwise from the left side: negative sweeps turn clockwise, and
            // arcTo draws the straight line to the start of its arc.
            path.arcTo(QRectF(r.left(), r.top(), 2 * rad, 2 * rad), 180, -90);
            path.lineTo(r.right() - rad, r.top());
            path.arcTo(QRectF(r.right() - 2 * rad, r.top(), 2 * rad, 2 * rad), 90, -90);
        } else {
            path.lineTo(r.left(), r.top());
            path.lineTo(r.right(), r.top());
        }
        if (roundBottom) {
            path.lineTo(r.right(), r.bottom() - rad);
            path.arcTo(QRectF(r.right() - 2 * rad, r.bottom() - 2 * rad, 2 * rad, 2 * rad), 0, -90);
            path.lineTo(r.left() + rad, r.bottom());
            path.arcTo(QRectF(r.left(), r.bottom() - 2 * rad, 2 * rad, 2 * rad), 270, -90);
        } else {
            path.lineTo(r.right(), r.bottom());
            path.lineTo(r.left(), r.bottom());
        }
        path.closeSubpath();
        p.fillPath(path, fill);
        // The outline doubles as the separator here, so a table without separators shows its
        // groups without a border too.
        if (separatorShown_) {
            p.setPen(QPen(separator_, 1));
            p.drawPath(path);
        }
    } else {
        const QString& image = lit ? selectedBackgroundImage_ : backgroundImage_;
        // A lit row looks only at the selected image. Where none is set it gets the selection
        // gradient, not the normal image.
        const QPixmap drawn =
            image.isEmpty() ? QPixmap() : imageNamed(image, size(), devicePixelRatioF());
        if (!drawn.isNull())
            p.drawPixmap(rect(), drawn);
        else
            p.fillRect(rect(), fill);
        if (separatorShown_ && !lit) {
            p.setPen(separator_);
            // An antialiased 1-point line on whole coordinates would spread over two pixel rows at
            // half strength.
            p.setRenderHint(QPainter::Antialiasing, false);
            p.drawLine(0, height() - 1, width(), height() - 1);
            p.setRenderHint(QPainter::Antialiasing);
        }
    }

    if (editing_) {
        const QPointF c(kEditControlWidth / 2.0 + 2, height() / 2.0);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(210, 40, 30));
        p.drawEllipse(c, 10, 10);
        p.setPen(QPen(Qt::white, 3));
        p.drawLine(QPointF(c.x() - 5, c.y()), QPointF(c.x() + 5, c.y()));
    }
    if (!accessoryView_ && accessory_ != AccessoryType::None) {
        // In a 320-point row cx is 304, so the arrow runs from 300 to 305, the checkmark from 296
        // to 309 and the round button from 289 to 311. These lie within the widths accessoryWidth
        // keeps free; a move here has to be checked against it.
        const double cx = width() - 16, cy = height() / 2.0;
        switch (accessory_) {
            case AccessoryType::DisclosureIndicator:
                p.setPen(QPen(lit ? Qt::white : QColor(128, 128, 128), 3, Qt::SolidLine,
                              Qt::SquareCap, Qt::MiterJoin));
                p.drawPolyline(QPolygonF(
                    {QPointF(cx - 4, cy - 5), QPointF(cx + 1, cy), QPointF(cx - 4, cy + 5)}));
                break;
            case AccessoryType::Checkmark:
                p.setPen(QPen(lit ? Qt::white : checkmarkColor(), 3, Qt::SolidLine, Qt::RoundCap,
                              Qt::RoundJoin));
                p.drawPolyline(QPolygonF(
                    {QPointF(cx - 8, cy), QPointF(cx - 3, cy + 6), QPointF(cx + 5, cy - 7)}));
                break;
            case AccessoryType::DetailDisclosureButton:
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(38, 108, 230));
                p.drawEllipse(QPointF(cx - 4, cy), 11, 11);
                p.setPen(QPen(Qt::white, 2.5));
                p.drawPolyline(QPolygonF(
                    {QPointF(cx - 6, cy - 5), QPointF(cx - 1, cy), QPointF(cx - 6, cy + 5)}));
                break;
            case AccessoryType::None:
                break;
        }
    }
}

void TableViewCell::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !table_) {
        e->ignore();
        return;
    }
    // Set before the table is told, because cellPressed may clear it again when the tap only takes
    // away the delete button.
    pressed_ = true;
    pressPos_ = e->position().toPoint();
    table_->cellPressed(this, pressPos_);
    e->accept();
}

void TableViewCell::mouseReleaseEvent(QMouseEvent* e) {
    // The flag is already down when a swipe or the table used up the press, and the release then
    // selects nothing.
    if (!pressed_ || e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    pressed_ = false;
    e->accept();
    // Told last, as the delegate may reload the table in answer to the tap, and that can queue
    // this cell or detach it from the table.
    if (table_) table_->cellReleased(this, rect().contains(e->position().toPoint()));
}

void TableViewCell::mouseMoveEvent(QMouseEvent* e) {
    e->accept();
    // A sideways drag across the row is the swipe that offers its delete button.
    if (!pressed_ || !table_) return;
    const QPoint d = e->position().toPoint() - pressPos_;
    // The drag must be at least twice as wide as it is high: 30 across and 15 down passes this
    // part, 30 across and 16 down does not. The direction, left or right, makes no difference.
    if (std::abs(d.x()) < kSwipeDistance || std::abs(d.x()) < 2 * std::abs(d.y())) return;
    // Ends the press, so one drag reports one swipe and the release after it does not select the
    // row.
    pressed_ = false;
    table_->cellSwiped(this);
}

void TableViewCell::enterEvent(QEnterEvent*) {
    if (table_) table_->cellEntered(this);
}

void TableViewCell::leaveEvent(QEvent*) {
    if (table_) table_->cellLeft(this);
}

// ---------------------------------------------------------------------------
// TableViewDelegate

double TableViewDelegate::heightForRowAtIndexPath(TableView* table, const IndexPath&) {
    // A delegate that does not override this gives its table rows of one uniform height.
    return table->rowHeight();
}

// ---------------------------------------------------------------------------
// TableView

TableView::TableView(const QRect& frame, Style style, QWidget* parent)
    : QAbstractScrollArea(parent), style_(style) {
    init();
    setGeometry(frame);
}

TableView::TableView(Style style, QWidget* parent) : QAbstractScrollArea(parent), style_(style) {
    init();
}

TableView::~TableView() {
    // Cells and section views are children of the viewport and go with it.
    dataSource_ = nullptr;
    delegate_ = nullptr;
}

void TableView::init() {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar is hidden but still at work: its value is the scroll offset, and its range and page
    // step drive the indicator.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::TabFocus);
    separatorColor_ = style_ == Style::Grouped ? QColor(171, 171, 171) : QColor(224, 224, 224);
    setBackgroundColor(style_ == Style::Grouped ? groupTableViewBackgroundColor()
                                                : QColor(Qt::white));
    verticalScrollBar()->setSingleStep(22);
}

// The scroll indicator floats over the rows as on the phone instead of taking
// width from them. It only shows where the content is; touches go to the rows
// beneath. Made the first time it is to show.
QWidget* TableView::indicator() {
    if (indicator_) return indicator_;
    indicator_ = new ScrollIndicator(verticalScrollBar(), this);
    indicator_->hide();
    indicatorTimer_ = new QTimer(this);
    indicatorTimer_->setSingleShot(true);
    // flashScrollIndicators restarts the timer, so the bar goes 900 ms after the last scroll step,
    // not after the first.
    indicatorTimer_->setInterval(900);
    connect(indicatorTimer_, &QTimer::timeout, indicator_, &QWidget::hide);
    placeIndicator();
    return indicator_;
}

void TableView::placeIndicator() {
    if (!indicator_) return;
    QScrollBar* bar = verticalScrollBar();
    // In a viewport 320 wide the bar takes columns 312 to 318, one short of the edge, and keeps 2
    // points clear at top and bottom.
    indicator_->setGeometry(viewport()->geometry().right() - 7, viewport()->y() + 2, 7,
                            std::max(0, viewport()->height() - 4));
    // This only ever hides the bar; showing it is left to flashScrollIndicators.
    if (!scrollEnabled_ || bar->maximum() <= 0) indicator_->hide();
    indicator_->raise();
}

int TableView::numberOfRowsInSection(int section) const {
    if (section < 0 || section >= int(sections_.size())) return 0;
    return sections_[size_t(section)].rows;
}

// Grouped cells stand in from both sides: 300 wide in a 320-point viewport, 678 wide in one of
// 768. Plain cells run from edge to edge.
int TableView::cellX() const {
    if (style_ == Style::Plain) return 0;
    return viewport()->width() > 400 ? 45 : 10;
}

int TableView::cellWidth() const { return std::max(0, viewport()->width() - 2 * cellX()); }

int TableView::defaultHeaderHeight(const Section& s, int, bool header) const {
    const QString& title = header ? s.headerTitle : s.footerTitle;
    // A plain title has a fixed height, and a section without one has no band at all. A grouped
    // section without a title still gets 10 points, the gap between the groups.
    if (style_ == Style::Plain) return title.isEmpty() ? 0 : 22;
    if (title.isEmpty()) return 10;
    const QSize text =
        sizeWithFont(title, systemFont(header ? 17 : 15, header), std::max(1, cellWidth() - 18));
    // SectionTitleView keeps 8 points of a header and 4 of a footer for its margins, so in both
    // cases the label ends up 6 taller than the measured text.
    return text.height() + (header ? 14 : 10);
}

// Reads the whole data source again and builds the positions from the top down. rowY has one entry
// more than there are rows, so row r spans rowY[r] to rowY[r + 1] and the last entry is where the
// footer starts. A 22-point header at 0 with two 44-point rows gives rowY 22, 66, 110 and a footer
// at 110. The data source must already hold the new data when this runs.
void TableView::computeMetrics() {
    sections_.clear();
    int y = tableHeader_ ? tableHeader_->height() : 0;
    tableHeaderH_ = y;
    const int count = dataSource_ ? std::max(0, dataSource_->numberOfSectionsInTableView(this)) : 0;
    sections_.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        Section& s = sections_[size_t(i)];
        s.rows = std::max(0, dataSource_->numberOfRowsInSection(this, i));
        s.headerTitle = dataSource_->titleForHeaderInSection(this, i);
        s.footerTitle = dataSource_->titleForFooterInSection(this, i);
        // A negative height means that the table measures the title itself; zero is a real answer
        // and hides the header. The choice is remembered, so that remeasureTitles leaves the
        // delegate's own heights alone.
        double hh = delegate_ ? delegate_->heightForHeaderInSection(this, i) : -1;
        s.headerY = y;
        s.headerMeasured = hh < 0;
        s.headerH = hh < 0 ? defaultHeaderHeight(s, i, true) : int(hh + 0.5);
        y += s.headerH;
        s.rowY.resize(size_t(s.rows) + 1);
        s.rowY[0] = y;
        for (int r = 0; r < s.rows; ++r) {
            double h =
                delegate_ ? delegate_->heightForRowAtIndexPath(this, IndexPath{i, r}) : rowHeight_;
            if (h < 0) h = rowHeight_;
            // Each height is rounded before it is added, so 43.5 becomes 44 and neighbouring rows
            // share a whole-number edge, with neither gap nor overlap.
            y += int(h + 0.5);
            s.rowY[size_t(r) + 1] = y;
        }
        double fh = delegate_ ? delegate_->heightForFooterInSection(this, i) : -1;
        s.footerY = y;
        s.footerMeasured = fh < 0;
        s.footerH = fh < 0 ? defaultHeaderHeight(s, i, false) : int(fh + 0.5);
        y += s.footerH;
    }
    contentHeight_ = y + (tableFooter_ ? tableFooter_->height() : 0);
}

// The titles' headers and footers measured again at the table's width (a title
// wraps to fewer lines in a wider table), the sections below moved to match.
void TableView::remeasureTitles() {
    int y = tableHeaderH_;
    for (int i = 0; i < int(sections_.size()); ++i) {
        Section& s = sections_[size_t(i)];
        if (s.headerMeasured) s.headerH = defaultHeaderHeight(s, i, true);
        s.headerY = y;
        y += s.headerH;
        // Rows keep their heights and move as a block. A header that shrinks from 54 to 34 gives a
        // shift of -20, and y carries it on to the footer and the sections below. Neither the data
        // source nor the delegate is asked.
        const int shift = y - s.rowY[0];
        for (int& rowY : s.rowY) rowY += shift;
        y = s.rowY.back();
        if (s.footerMeasured) s.footerH = defaultHeaderHeight(s, i, false);
        s.footerY = y;
        y += s.footerH;
    }
    contentHeight_ = y + (tableFooter_ ? tableFooter_->height() : 0);
}

void TableView::updateScrollRange() {
    const int h = viewport()->height();
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(std::max(1, h));
    // Content of 1248 in a viewport of 416 scrolls from 0 to 832. A shrinking range can pull the
    // value down, which calls scrollContentsBy and so a layout; the reloading methods hold
    // inLayout_ over this call for that reason.
    bar->setRange(0, std::max(0, contentHeight_ - h));
    placeIndicator();
}

QPoint TableView::contentOffset() const { return QPoint(0, verticalScrollBar()->value()); }

void TableView::setContentOffset(const QPoint& offset, bool) {
    // The scroll bar limits the offset to its range, and a changed value leads through
    // scrollContentsBy to the layout. An offset set before the content is measured is therefore
    // cut to the old range.
    verticalScrollBar()->setValue(offset.y());
}

void TableView::scrollContentsBy(int, int) { layoutVisible(); }

void TableView::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    // Only the width affects how titles wrap. The order matters: the range needs the new content
    // height, and the layout needs the new range.
    if (e->size().width() != e->oldSize().width()) remeasureTitles();
    updateScrollRange();
    layoutAll();
}

void TableView::wheelEvent(QWheelEvent* e) {
    if (!scrollEnabled_) {
        // An ignored wheel event goes on to the parent, so a scroll area around a fixed table can
        // still scroll.
        e->ignore();
        return;
    }
    // At either end the value does not move, and then neither the indicator nor the settle timer
    // starts.
    const int before = verticalScrollBar()->value();
    QAbstractScrollArea::wheelEvent(e);
    // The user scrolls: the indicator shows (a scroll by code shows none).
    if (verticalScrollBar()->value() != before) userScrolled();
}

// A scroll comes to rest once no step has followed for a moment: a wheel's
// clicks and a held key come in quick steps.
void TableView::userScrolled() {
    flashScrollIndicators();
    if (!settleTimer_) {
        settleTimer_ = new QTimer(this);
        settleTimer_->setSingleShot(true);
        settleTimer_->setInterval(150);
        connect(settleTimer_, &QTimer::timeout, this, [this] {
            if (delegate_) delegate_->scrollViewDidEndDecelerating(this);
        });
    }
    // Starting it again puts the call off, so the delegate hears once, 150 ms after the last step.
    settleTimer_->start();
}

void TableView::setScrollEnabled(bool on) {
    scrollEnabled_ = on;
    updateScrollRange();
}

void TableView::flashScrollIndicators() {
    if (scrollEnabled_ && verticalScrollBar()->maximum() > 0) {
        // indicator() has to come first: it creates the bar and also the timer started below.
        indicator()->show();
        indicator_->raise();
        indicatorTimer_->start();
    }
}

bool TableView::isScrollIndicatorShown() const { return indicator_ && indicator_->isVisible(); }

// Takes a cell out of use; removing it from visible_ is the caller's part. A cell with an
// identifier stays a child of the viewport and waits in its queue. One without could not be asked
// for again and is deleted.
void TableView::enqueue(TableViewCell* cell) {
    // The button is a child of the cell it is offered on. Left there, it would be deleted with the
    // cell or turn up on another row.
    if (deleteButton_ && deleteButton_->parentWidget() == cell) hideDeleteButton();
    cell->setHighlighted(false);
    cell->pressed_ = false;
    if (cell->reuseIdentifier().isEmpty()) {
        cell->hide();
        cell->table_ = nullptr;
        cell->deleteLater();
        return;
    }
    QList<TableViewCell*>& queue = reuse_[cell->reuseIdentifier()];
    // Not hidden here: layoutVisible hides what is still queued at its end, so a cell that is
    // taken again in the same pass does not flicker. The check keeps a cell from being queued
    // twice and then handed out for two rows.
    if (!queue.contains(cell)) queue.append(cell);
}

TableViewCell* TableView::dequeueReusableCellWithIdentifier(const QString& identifier) {
    auto it = reuse_.find(identifier);
    // Null tells the data source to make a new cell.
    if (it == reuse_.end() || it->isEmpty()) return nullptr;
    TableViewCell* cell = it->takeLast();
    // Written directly, so that applyHighlight runs once for the three and also resets labels
    // whose flags were already clear. It comes before prepareForReuse, which therefore starts from
    // an unlit row.
    cell->selected_ = false;
    cell->highlighted_ = false;
    cell->pressed_ = false;
    cell->applyHighlight();
    cell->prepareForReuse();
    return cell;
}

// Brings a cell into line with the table's present state: its place in the group, separator,
// editing, selection, press and frame. It can be called again at any time for a row on show, but
// the path must exist in sections_, as the indexes are not checked.
void TableView::placeCell(TableViewCell* cell, const IndexPath& path) {
    const Section& s = sections_[size_t(path.section)];
    const int y = s.rowY[size_t(path.row)];
    const int h = s.rowY[size_t(path.row) + 1] - y;
    cell->table_ = this;
    cell->grouped_ = style_ == Style::Grouped;
    cell->position_ = s.rows == 1              ? TableViewCell::GroupPosition::Single
                      : path.row == 0          ? TableViewCell::GroupPosition::Top
                      : path.row == s.rows - 1 ? TableViewCell::GroupPosition::Bottom
                                               : TableViewCell::GroupPosition::Middle;
    cell->separator_ = separatorColor_;
    cell->separatorShown_ = separatorStyle_ == SeparatorStyle::SingleLine;
    // canDelete puts questions to the data source and the delegate; the order of the test spares
    // them these outside editing.
    cell->setEditingState(editing_ && canDelete(path));
    cell->setSelected(path == selected_);
    cell->setHighlighted(path == pressed_);
    // Content position less scroll offset: a row at 1000 with the table scrolled to 900 stands at
    // 100 in the viewport.
    cell->setGeometry(cellX(), y - contentOffset().y(), cellWidth(), h);
    // A resize event comes only with a new size. A reused cell of the same size whose labels the
    // data source has just placed again needs this call to have them narrowed.
    cell->narrowContentToEdge();
    cell->update();
}

void TableView::adopt(QWidget* v) {
    // setParent hides the widget; the callers show it after this.
    if (v->parentWidget() != viewport()) v->setParent(viewport());
    // A child takes its parent's updates setting when it joins it. Qt switches the
    // viewport's updates off for the moment it hands over a resize held back while
    // the table was hidden, as it does when it grabs the table's pixels (a
    // transition that shows the table), and lays out the rows then: a row made in
    // that moment would keep its updates off and never paint. The table's own
    // setting is the one that holds (Qt's setter refuses while the parent's are off).
    if (!updatesEnabled() || v->updatesEnabled()) return;
    v->setAttribute(Qt::WA_UpdatesDisabled, false);
    for (QWidget* w : v->findChildren<QWidget*>())
        if (!w->isWindow() && !w->testAttribute(Qt::WA_ForceUpdatesDisabled))
            w->setAttribute(Qt::WA_UpdatesDisabled, false);
}

QWidget* TableView::makeSectionView(int section, bool header) {
    QWidget* v = nullptr;
    if (delegate_)
        v = header ? delegate_->viewForHeaderInSection(this, section)
                   : delegate_->viewForFooterInSection(this, section);
    if (!v) {
        const Section& s = sections_[size_t(section)];
        const QString& title = header ? s.headerTitle : s.footerTitle;
        // With neither a view nor a title the section keeps the height the delegate gave it, as an
        // empty gap.
        if (title.isEmpty()) return nullptr;
        v = new SectionTitleView(title, style_ == Style::Grouped, header, cellX(), viewport());
    }
    // The delegate may return a view that was released a moment ago. Left in this list, it would
    // be deleted at the end of the layout while in use.
    retiring_.erase(std::remove(retiring_.begin(), retiring_.end(), QPointer<QWidget>(v)),
                    retiring_.end());
    adopt(v);
    v->show();
    return v;
}

void TableView::releaseSectionViews() {
    // Kept until the next layout: the delegate may hand the same view back.
    for (auto* views : {&headerViews_, &footerViews_}) {
        for (auto& [section, v] : *views)
            if (v) retiring_.push_back(v);
        views->clear();
    }
}

// Runs at the end of a layout, once the delegate has had its chance to hand a released view back.
// Views destroyed in the meantime read as null and are skipped.
void TableView::deleteRetiredViews() {
    for (QPointer<QWidget>& v : retiring_) {
        if (!v) continue;
        v->hide();
        v->deleteLater();
    }
    retiring_.clear();
}

void TableView::layoutAll() { layoutVisible(); }

void TableView::layoutVisible() {
    // A layout asked for by a callback, or by a range change inside a reload, is dropped rather
    // than nested, as the maps are half filled at that point.
    if (inLayout_) return;
    inLayout_ = true;
    const int top = contentOffset().y();
    const int bottom = top + viewport()->height();

    // Rows in view.
    std::vector<IndexPath> wanted;
    for (int i = 0; i < int(sections_.size()); ++i) {
        const Section& s = sections_[size_t(i)];
        // Skips sections wholly above or below the view without looking at their rows.
        if (s.rows == 0 || s.rowY.back() <= top || s.rowY.front() >= bottom) continue;
        // Finds the first row edge below the top; the row before it is the one the top cuts. With
        // edges 22, 66, 110 and a top of 70 that is index 2, so row 1. With the top still in the
        // header the index is 0, and the max keeps r at row 0.
        auto first = std::upper_bound(s.rowY.begin(), s.rowY.end(), top);
        int r = std::max(0, int(first - s.rowY.begin()) - 1);
        for (; r < s.rows && s.rowY[size_t(r)] < bottom; ++r) {
            // A row of no height gets no cell.
            if (s.rowY[size_t(r) + 1] > s.rowY[size_t(r)]) wanted.push_back(IndexPath{i, r});
        }
    }
    std::map<IndexPath, TableViewCell*> old;
    old.swap(visible_);
    for (const IndexPath& p : wanted) {
        auto it = old.find(p);
        if (it != old.end()) {
            visible_[p] = it->second;
            old.erase(it);
        }
    }
    // Cells that left the view are queued before the data source is asked for new ones, so the
    // loop below can reuse them at once. Asked the other way round, it would have to make new
    // cells on each scroll.
    for (auto& [p, cell] : old) enqueue(cell);

    QPointer<TableView> self(this);
    for (const IndexPath& p : wanted) {
        TableViewCell* cell = nullptr;
        auto it = visible_.find(p);
        if (it != visible_.end()) {
            cell = it->second;
        } else if (dataSource_) {
            ++cellRequests_;
            cell = dataSource_->cellForRowAtIndexPath(this, p);
            // The data source may have destroyed the table in this call; no member may be touched
            // after that.
            if (!self) return;
            // A null cell leaves the row blank. It is not noted in visible_, so the next layout
            // asks again.
            if (!cell) continue;
            // A cell handed back without going through dequeue leaves its queue.
            auto q = reuse_.find(cell->reuseIdentifier());
            if (q != reuse_.end()) q->removeAll(cell);
            adopt(cell);
            visible_[p] = cell;
        }
        if (!cell) continue;
        placeCell(cell, p);
        cell->show();
    }
    // Queued cells are out of view.
    for (auto& queue : reuse_)
        for (TableViewCell* cell : queue)
            if (!cell->isHidden()) cell->hide();

    // Section views in view.
    std::map<int, QPointer<QWidget>> oldHeaders, oldFooters;
    // Views still needed move back from these maps one by one; what remains in them afterwards has
    // scrolled away and is retired.
    oldHeaders.swap(headerViews_);
    oldFooters.swap(footerViews_);
    const int x = 0, w = viewport()->width();
    for (int i = 0; i < int(sections_.size()); ++i) {
        const Section& s = sections_[size_t(i)];
        if (s.headerH > 0) {
            int y = s.headerY;
            int visibleTop = y, visibleBottom = y + s.headerH;
            // With a header of 22 at 0 and the footer at 110, a top of 50 puts it at 50, the
            // view's upper edge. A top of 100 allows only 110 - 22 = 88, so it is drawn at -12,
            // pushed out by the end of its section.
            if (style_ == Style::Plain) {
                // Plain headers stay at the top while their section scrolls under them.
                y = std::max(s.headerY, std::min(top, s.footerY - s.headerH));
                visibleTop = y;
                visibleBottom = std::max(visibleBottom, std::min(s.footerY, y + s.headerH));
            }
            if (visibleBottom > top && visibleTop < bottom) {
                QPointer<QWidget> v;
                auto it = oldHeaders.find(i);
                if (it != oldHeaders.end() && it->second) {
                    v = it->second;
                    oldHeaders.erase(it);
                } else {
                    v = makeSectionView(i, true);
                    if (!self) return;
                }
                if (v) {
                    v->setGeometry(x, y - top, w, s.headerH);
                    // Rows pass beneath a header held at the top, so it has to lie above cells
                    // that were added later.
                    v->raise();
                    headerViews_[i] = v;
                }
            }
        }
        if (s.footerH > 0 && s.footerY + s.footerH > top && s.footerY < bottom) {
            QPointer<QWidget> v;
            auto it = oldFooters.find(i);
            if (it != oldFooters.end() && it->second) {
                v = it->second;
                oldFooters.erase(it);
            } else {
                v = makeSectionView(i, false);
                if (!self) return;
            }
            if (v) {
                v->setGeometry(x, s.footerY - top, w, s.footerH);
                footerViews_[i] = v;
            }
        }
    }
    for (auto* views : {&oldHeaders, &oldFooters})
        for (auto& [i, v] : *views)
            if (v) retiring_.push_back(v);
    deleteRetiredViews();

    // Table header and footer views span the table's width.
    if (tableHeader_) tableHeader_->setGeometry(0, -top, w, tableHeader_->height());
    if (tableFooter_) {
        // contentHeight_ already includes the footer view, so taking its height off gives the end
        // of the last section.
        const int footerTop = contentHeight_ - tableFooter_->height();
        tableFooter_->setGeometry(0, footerTop - top, w, tableFooter_->height());
    }
    // Once the row has no cell on show, the offer to delete it lapses.
    if (deletePath_.isValid() && !visible_.count(deletePath_)) hideDeleteButton();
    if (indicator_) indicator_->raise();
    inLayout_ = false;
}

// Forgets selection, press and delete button, then builds everything anew. Cells on show go to the
// queues first, so the data source can fill the same widgets again instead of making others.
void TableView::reloadData() {
    hideDeleteButton();
    pressed_ = noIndexPath();
    selected_ = noIndexPath();
    for (auto& [p, cell] : visible_) enqueue(cell);
    visible_.clear();
    releaseSectionViews();
    computeMetrics();
    inLayout_ = true;  // the range change below must not lay out a half-updated table
    updateScrollRange();
    inLayout_ = false;
    // Laid out explicitly, since a range change that leaves the offset alone triggers no layout.
    layoutVisible();
    updateNoResults();
}

void TableView::setNoResultsText(const QString& text) {
    noResultsText_ = text;
    updateNoResults();
}

void TableView::updateNoResults() {
    // A table without sections counts as empty too. The label is made on first need and only
    // hidden after that.
    bool empty = true;
    for (int s = 0; s < numberOfSections() && empty; ++s)
        if (numberOfRowsInSection(s) > 0) empty = false;
    const bool shown = empty && !noResultsText_.isEmpty();
    if (!shown) {
        if (noResults_) noResults_->hide();
        return;
    }
    if (!noResults_) {
        noResults_ = new Label(viewport());
        noResults_->setTextAlignment(TextAlignment::Center);
        noResults_->setFontSize(16, true);
        noResults_->setTextColor(QColor(128, 128, 128));
    }
    noResults_->setText(noResultsText_);
    noResults_->setGeometry(0, tableHeaderH_ + 20, viewport()->width(), 24);
    noResults_->show();
    noResults_->raise();
}

// Only the named sections get new cells and title views, but the metrics are read again for the
// whole table. The other sections keep their cells by path, so their rows must still be the same
// ones.
void TableView::reloadSections(const QList<int>& sections, RowAnimation) {
    if (sections.contains(selected_.section)) selected_ = noIndexPath();
    for (auto it = visible_.begin(); it != visible_.end();) {
        if (sections.contains(it->first.section)) {
            enqueue(it->second);
            // erase returns the next entry, which is why the loop advances by itself only in the
            // other branch.
            it = visible_.erase(it);
        } else {
            ++it;
        }
    }
    for (int s : sections) {
        for (auto* views : {&headerViews_, &footerViews_}) {
            auto it = views->find(s);
            if (it == views->end()) continue;
            if (it->second) retiring_.push_back(it->second);
            views->erase(it);
        }
    }
    hideDeleteButton();
    computeMetrics();
    inLayout_ = true;
    updateScrollRange();
    inLayout_ = false;
    // Rows of other sections may have moved; re-place everything.
    layoutVisible();
}

void TableView::reloadRowsAtIndexPaths(const QList<IndexPath>& paths, RowAnimation) {
    for (const IndexPath& p : paths) {
        if (p == selected_) selected_ = noIndexPath();
        auto it = visible_.find(p);
        // A row out of view has no cell to replace; the new metrics are enough for it.
        if (it == visible_.end()) continue;
        enqueue(it->second);
        // With its entry gone, the layout below sees the row as missing and requests it again.
        // Rows that stay in the map are merely moved to their new positions.
        visible_.erase(it);
    }
    computeMetrics();
    inLayout_ = true;
    updateScrollRange();
    inLayout_ = false;
    layoutVisible();
}

// Keeps the selection on the same item when rows above it go. With row 5 selected, deleting rows 1
// and 3 of its section gives a shift of 2 and selects row 3. Other sections do not count, a
// deleted selection is dropped, and a path listed twice would count twice.
void TableView::shiftSelection(const QList<IndexPath>& paths, int direction) {
    if (!selected_.isValid()) return;
    if (direction < 0 && paths.contains(selected_)) {
        selected_ = noIndexPath();
        return;
    }
    int shift = 0;
    for (const IndexPath& p : paths)
        if (p.section == selected_.section && p.row < selected_.row) ++shift;
    selected_.row += direction * shift;
}

// The data source must have removed the rows already, as the new counts come from it; the paths
// are the old ones and serve the selection only. Every row below a deleted one gets a new path, so
// cells kept by path would show the wrong items, and all of them are queued.
void TableView::deleteRowsAtIndexPaths(const QList<IndexPath>& paths, RowAnimation) {
    shiftSelection(paths, -1);
    hideDeleteButton();
    pressed_ = noIndexPath();
    // Another row may now lie under the pointer, and the Delete key must not act on the old path.
    hovered_ = noIndexPath();
    for (auto& [p, cell] : visible_) enqueue(cell);
    visible_.clear();
    computeMetrics();
    inLayout_ = true;
    updateScrollRange();
    inLayout_ = false;
    layoutVisible();
}

// As with deleting, the data source holds the new rows before this call, and the shown cells are
// requested anew because their paths no longer name the same items.
void TableView::insertRowsAtIndexPaths(const QList<IndexPath>& paths, RowAnimation) {
    shiftSelection(paths, +1);
    hideDeleteButton();
    for (auto& [p, cell] : visible_) enqueue(cell);
    visible_.clear();
    computeMetrics();
    inLayout_ = true;
    updateScrollRange();
    inLayout_ = false;
    layoutVisible();
}

// Looks only at cells on show and asks the data source for nothing, so a row out of view gives
// null even if it exists.
TableViewCell* TableView::cellForRowAtIndexPath(const IndexPath& path) const {
    auto it = visible_.find(path);
    return it == visible_.end() ? nullptr : it->second;
}

QList<TableViewCell*> TableView::visibleCells() const {
    QList<TableViewCell*> list;
    for (const auto& [p, cell] : visible_) list.append(cell);
    return list;
}

QList<IndexPath> TableView::indexPathsForVisibleRows() const {
    QList<IndexPath> list;
    for (const auto& [p, cell] : visible_) list.append(p);
    return list;
}

// A cell that is queued or foreign gives noIndexPath, which the mouse handlers take as a sign to
// do nothing.
IndexPath TableView::indexPathForCell(const TableViewCell* cell) const {
    for (const auto& [p, c] : visible_)
        if (c == cell) return p;
    return noIndexPath();
}

IndexPath TableView::indexPathForRowAtPoint(const QPoint& point) const {
    const QPoint inViewport = viewport()->mapFrom(this, point);
    const int y = inViewport.y() + contentOffset().y();
    // The margins beside grouped cells belong to no row.
    if (inViewport.x() < cellX() || inViewport.x() >= cellX() + cellWidth()) return noIndexPath();
    for (int i = 0; i < int(sections_.size()); ++i) {
        const Section& s = sections_[size_t(i)];
        if (s.rows == 0 || y < s.rowY.front() || y >= s.rowY.back()) continue;
        // A point on an edge belongs to the row below it: with edges 22, 66, 110 a y of 66 gives
        // index 2, so row 1. Rows of no height are passed over in the same way.
        auto it = std::upper_bound(s.rowY.begin(), s.rowY.end(), y);
        return IndexPath{i, int(it - s.rowY.begin()) - 1};
    }
    return noIndexPath();
}

// In content coordinates, so the scroll offset is not taken off. Other methods use isValid() on
// the result to test that a row exists; a row of no height fails that test just like a path out of
// range.
QRect TableView::rectForRowAtIndexPath(const IndexPath& path) const {
    if (path.section < 0 || path.section >= int(sections_.size())) return {};
    const Section& s = sections_[size_t(path.section)];
    if (path.row < 0 || path.row >= s.rows) return {};
    const int y = s.rowY[size_t(path.row)];
    return QRect(cellX(), y, cellWidth(), s.rowY[size_t(path.row) + 1] - y);
}

QRect TableView::rectForHeaderInSection(int section) const {
    if (section < 0 || section >= int(sections_.size())) return {};
    const Section& s = sections_[size_t(section)];
    // The header's own place in the content, not the place it is held at while a plain table
    // scrolls.
    return QRect(0, s.headerY, viewport()->width(), s.headerH);
}

QRect TableView::rectForFooterInSection(int section) const {
    if (section < 0 || section >= int(sections_.size())) return {};
    const Section& s = sections_[size_t(section)];
    return QRect(0, s.footerY, viewport()->width(), s.footerH);
}

QWidget* TableView::headerViewForSection(int section) const {
    auto it = headerViews_.find(section);
    return it == headerViews_.end() ? nullptr : it->second.data();
}

QWidget* TableView::footerViewForSection(int section) const {
    auto it = footerViews_.find(section);
    return it == footerViews_.end() ? nullptr : it->second.data();
}

void TableView::selectRowAtIndexPath(const IndexPath& path, bool animated,
                                     ScrollPosition position) {
    if (selected_.isValid() && selected_ != path)
        if (TableViewCell* c = cellForRowAtIndexPath(selected_)) c->setSelected(false, animated);
    // A path that names no row clears the selection instead of keeping the old one.
    if (!rectForRowAtIndexPath(path).isValid()) {
        selected_ = noIndexPath();
        return;
    }
    // Set before the scroll, because the layout that brings the row into view reads it in
    // placeCell. The last line then serves a row that was on show already. The delegate is not
    // told of a selection made here.
    selected_ = path;
    if (position != ScrollPosition::None) scrollToRowAtIndexPath(path, position, animated);
    if (TableViewCell* c = cellForRowAtIndexPath(path)) c->setSelected(true, animated);
}

void TableView::deselectRowAtIndexPath(const IndexPath& path, bool animated) {
    if (path != selected_) return;
    selected_ = noIndexPath();
    if (TableViewCell* c = cellForRowAtIndexPath(path)) c->setSelected(false, animated);
}

void TableView::scrollToRowAtIndexPath(const IndexPath& path, ScrollPosition position, bool) {
    const QRect r = rectForRowAtIndexPath(path);
    if (!r.isValid()) return;
    const int h = viewport()->height();
    const int current = contentOffset().y();
    // A plain table's section header stays at the top over the rows of its
    // section: a row brought to the top goes below it, not under it.
    int header = 0;
    if (style_ == Style::Plain && path.section >= 0 && path.section < int(sections_.size()))
        header = sections_[size_t(path.section)].headerH;
    int y = current;
    // Take a view of 416 scrolled to 100, a header of 22 and a row from 500 to 544. Top scrolls to
    // 478, Middle to 314 and Bottom to 128. None moves only as far as needed: the row ends below
    // 516, so it acts like Bottom here, and a row fully in view does not move at all.
    switch (position) {
        case ScrollPosition::Top:
            y = r.top() - header;
            break;
        case ScrollPosition::Middle:
            y = r.top() + r.height() / 2 - h / 2;
            break;
        case ScrollPosition::Bottom:
            y = r.bottom() + 1 - h;
            break;
        case ScrollPosition::None:
            if (r.top() - header < current)
                y = r.top() - header;
            else if (r.bottom() + 1 > current + h)
                y = r.bottom() + 1 - h;
            break;
    }
    verticalScrollBar()->setValue(std::clamp(y, 0, verticalScrollBar()->maximum()));
}

void TableView::setEditing(bool editing, bool) {
    if (editing_ == editing) return;
    editing_ = editing;
    hideDeleteButton();
    // Row heights do not depend on editing, so placing the shown cells again is enough, and no new
    // layout is needed. Rows that scroll in later get the state from the same method.
    for (auto& [p, cell] : visible_) placeCell(cell, p);
}

QPushButton* TableView::deleteConfirmationButton() const {
    return deleteButton_ && deleteButton_->isVisible() ? deleteButton_.data() : nullptr;
}

void TableView::setTableHeaderView(QWidget* v) {
    // Setting the same view again does nothing, even if its height has changed; the next
    // computeMetrics picks that up.
    if (tableHeader_ == v) return;
    if (tableHeader_) {
        tableHeader_->hide();
        tableHeader_->deleteLater();
    }
    tableHeader_ = v;
    const int oldH = tableHeaderH_;
    tableHeaderH_ = v ? v->height() : 0;
    if (v) {
        v->setParent(viewport());
        v->show();
    }
    // A header only moves what lies below it, so the stored positions are shifted and the data
    // source is not asked. The old height comes from the metrics, not from the old view, because
    // that is the value the positions were built on.
    const int delta = tableHeaderH_ - oldH;
    for (Section& s : sections_) {
        s.headerY += delta;
        s.footerY += delta;
        for (int& y : s.rowY) y += delta;
    }
    contentHeight_ += delta;
    updateScrollRange();
    layoutVisible();
}

void TableView::setTableFooterView(QWidget* v) {
    if (tableFooter_ == v) return;
    const int oldH = tableFooter_ ? tableFooter_->height() : 0;
    if (tableFooter_) {
        tableFooter_->hide();
        tableFooter_->deleteLater();
    }
    tableFooter_ = v;
    if (v) {
        v->setParent(viewport());
        v->show();
    }
    // Nothing lies below the footer view, so only the end of the content moves.
    contentHeight_ += (v ? v->height() : 0) - oldH;
    updateScrollRange();
    layoutVisible();
}

void TableView::setBackgroundColor(const QColor& c) {
    QPalette p = viewport()->palette();
    p.setColor(QPalette::Window, c);
    p.setColor(QPalette::Base, c);
    viewport()->setPalette(p);
    // A fully transparent colour turns the fill off and lets the parent show through.
    viewport()->setAutoFillBackground(c.alpha() > 0);
    viewport()->setBackgroundRole(QPalette::Window);
}

QColor TableView::backgroundColor() const { return viewport()->palette().color(QPalette::Window); }

void TableView::setSeparatorColor(const QColor& c) {
    separatorColor_ = c;
    for (auto& [p, cell] : visible_) placeCell(cell, p);
}

void TableView::setSeparatorStyle(SeparatorStyle s) {
    separatorStyle_ = s;
    for (auto& [p, cell] : visible_) placeCell(cell, p);
}

int TableView::cellWidgetCount() const {
    // Counts queued cells as well as those on show, since both are direct children of the
    // viewport.
    return int(viewport()->findChildren<TableViewCell*>(Qt::FindDirectChildrenOnly).size());
}

bool TableView::canDelete(const IndexPath& path) const {
    // Passing this test guarantees a data source, which commitDelete relies on when it calls it
    // without a check of its own.
    if (!dataSource_ || !rectForRowAtIndexPath(path).isValid()) return false;
    if (!dataSource_->canEditRowAtIndexPath(const_cast<TableView*>(this), path)) return false;
    const EditingStyle style =
        delegate_ ? delegate_->editingStyleForRowAtIndexPath(const_cast<TableView*>(this), path)
                  : EditingStyle::Delete;
    return style == EditingStyle::Delete;
}

QPushButton* TableView::ensureDeleteButton() {
    if (deleteButton_) return deleteButton_;
    deleteButton_ = new QPushButton(QStringLiteral("Delete"), viewport());
    deleteButton_->setObjectName(QStringLiteral("TableDeleteButton"));
    deleteButton_->setStyleSheet(QStringLiteral(
        "QPushButton { color: white; font-weight: bold; font-size: 14px; background: #d0281e;"
        " border: 1px solid #8b1a13; border-radius: 5px; padding: 4px 8px; }"
        "QPushButton:pressed { background: #a01e16; }"));
    deleteButton_->setFocusPolicy(Qt::NoFocus);
    deleteButton_->hide();
    // The path is read at the click, not when the button is made, so one button can serve
    // whichever row it is offered on.
    connect(deleteButton_, &QPushButton::clicked, this, [this] {
        if (deletePath_.isValid()) commitDelete(deletePath_);
    });
    return deleteButton_;
}

void TableView::showDeleteButton(IndexPath path) {
    TableViewCell* cell = cellForRowAtIndexPath(path);
    if (!cell) return;
    deletePath_ = path;
    QPushButton* button = ensureDeleteButton();
    // As a child of the cell the button scrolls along with it. The change of parent hides it,
    // hence the show() below.
    button->setParent(cell);
    button->adjustSize();
    // At least 64 wide, at most 30 high and never closer than 3 points to the row's edges: a
    // 44-point row gives a height of 30, a 30-point row one of 24.
    const QSize s(std::max(64, button->width()), std::min(30, cell->height() - 6));
    button->setGeometry(cell->width() - s.width() - 8, (cell->height() - s.height()) / 2, s.width(),
                        s.height());
    button->show();
    button->raise();
}

void TableView::hideDeleteButton() {
    deletePath_ = noIndexPath();
    if (!deleteButton_) return;
    deleteButton_->hide();
    // Back to the viewport, so that the button outlives the cell it was on.
    if (deleteButton_->parentWidget() != viewport()) deleteButton_->setParent(viewport());
}

// The path is taken by value on purpose: the button's handler passes deletePath_ itself, and
// hideDeleteButton resets that before the path is used. Permission is asked again here, as the key
// reaches this without a button. No row is removed by the table; that is up to the data source's
// commit.
void TableView::commitDelete(IndexPath path) {
    hideDeleteButton();
    if (!canDelete(path)) return;
    dataSource_->commitEditingStyle(this, EditingStyle::Delete, path);
}

void TableView::cellPressed(TableViewCell* cell, const QPoint& pos) {
    const IndexPath path = indexPathForCell(cell);
    if (!path.isValid()) return;
    // A text field that is being typed in keeps the keyboard.
    if (!qobject_cast<QLineEdit*>(QApplication::focusWidget())) setFocus(Qt::MouseFocusReason);
    if (editing_) {
        if (cell->editingControlRect().contains(pos) && canDelete(path)) {
            // A second press on the same control takes the offer back.
            if (deletePath_ == path)
                hideDeleteButton();
            else
                showDeleteButton(path);
        } else {
            hideDeleteButton();
        }
        return;
    }
    if (deletePath_.isValid()) {
        // A tap anywhere takes the offered delete button away; on its own row
        // the tap does nothing else.
        const bool same = deletePath_ == path;
        hideDeleteButton();
        if (same) {
            // The tap is used up: with the flag down the cell ignores the release, so the row is
            // not selected.
            cell->pressed_ = false;
            return;
        }
    }
    if (!allowsSelection_) return;
    pressed_ = path;
    cell->setHighlighted(true);
}

void TableView::cellReleased(TableViewCell* cell, bool inside) {
    const IndexPath path = indexPathForCell(cell);
    const IndexPath was = pressed_;
    pressed_ = noIndexPath();
    cell->setHighlighted(false);
    // Selects only if press and release fall on the same row. A reload in between clears pressed_,
    // so a cell that now shows another item is not selected by a press meant for the old one.
    if (editing_ || !allowsSelection_ || !inside || !path.isValid() || path != was) return;
    if (selected_.isValid() && selected_ != path) {
        const IndexPath old = selected_;
        if (TableViewCell* c = cellForRowAtIndexPath(old)) c->setSelected(false);
        selected_ = noIndexPath();
    }
    selected_ = path;
    cell->setSelected(true);
    // Comes after the selection is in place, so the delegate may deselect the row, reload or
    // select another here. A tap on the row already selected reaches it again.
    if (delegate_) delegate_->didSelectRowAtIndexPath(this, path);
}

void TableView::cellSwiped(TableViewCell* cell) {
    const IndexPath path = indexPathForCell(cell);
    // The drag has become a swipe, so the press must not light the row in a later layout.
    if (pressed_ == path) pressed_ = noIndexPath();
    cell->setHighlighted(false);
    if (editing_ || !path.isValid() || !canDelete(path)) return;
    showDeleteButton(path);
}

// The row under the pointer is the Delete key's row when none is selected; the
// pointer alone offers no button (a swipe does).
void TableView::cellEntered(TableViewCell* cell) { hovered_ = indexPathForCell(cell); }

void TableView::cellLeft(TableViewCell* cell) {
    // Compared first, so that a leave arriving after another row was entered does not wipe out the
    // newer path.
    if (hovered_ == indexPathForCell(cell)) hovered_ = noIndexPath();
}

void TableView::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Delete || e->key() == Qt::Key_Backspace) {
        // The selected row goes before the one under the pointer, and the deletion is committed at
        // once, with no button shown. If the row may not be deleted, the key goes on to the base
        // class.
        const IndexPath target = selected_.isValid() ? selected_ : hovered_;
        if (target.isValid() && canDelete(target)) {
            commitDelete(target);
            e->accept();
            return;
        }
    }
    const int before = verticalScrollBar()->value();
    QAbstractScrollArea::keyPressEvent(e);
    if (verticalScrollBar()->value() != before) userScrolled();
}

}  // namespace jl::ui

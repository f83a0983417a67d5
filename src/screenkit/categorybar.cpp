#include "screenkit/categorybar.h"

#include <QAbstractButton>
#include <QMouseEvent>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <algorithm>

#include "platform/foundation/strings.h"
#include "platform/mapview/mapview.h"
#include "platform/ui/imageview.h"
#include "platform/ui/view.h"

namespace jl {

namespace {
// A button with no face of its own.
class TapArea : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

protected:
    void paintEvent(QPaintEvent*) override {}
};
}  // namespace

ActionView::ActionView(const QRect& frame, const CategoryObject& category, places::BarFamily family,
                       QWidget* parent)
    : QWidget(parent), catgryObj_(category), positionOfFlash_(frame.x()) {
    setGeometry(frame);
    const bool tablet = family == places::BarFamily::Tablet;
    // The label is wider than the button: it stands in the row beside it.
    const QRect labelFrame = tablet ? QRect(-5, 43, 80, 15) : QRect(-10, 43, 80, 15);
    label_ = new ui::Label(labelFrame.translated(frame.topLeft()), parent ? parent : this);
    label_->setTextAlignment(ui::TextAlignment::Center);
    label_->setTextColor(Qt::white);
    label_->setFontSize(11);
    label_->setText(tr_(category.categoryName));
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    label_->lower();
    label_->show();
    auto* icon = new ui::ImageView(tablet ? QRect(15, 0, 40, 40) : QRect(10, 6, 38, 38),
                                   category.imgName, this);
    (void)icon;
    // The icon is the button's face: the button itself only takes the taps and
    // paints nothing, pressed or not (a style sheet to keep a push button blank
    // made every opening of the row polish it through the style sheet's style).
    auto* button = new TapArea(this);
    ui::setFrame(button, tablet ? QRect(15, 0, 40, 40) : QRect(10, 6, 40, 40));
    button->setCursor(Qt::PointingHandCursor);
    connect(button, &QAbstractButton::clicked, this, [this] { clickEvent(); });
}

ActionView::~ActionView() { delete label_.data(); }

void ActionView::clickEvent() {
    if (vDelegate_) vDelegate_->backToAirports(catgryObj_, positionOfFlash_);
}

CategoryScrollView::CategoryScrollView(const QRect& frame, QWidget* parent)
    : QScrollArea(parent), content_(new QWidget) {
    setGeometry(frame);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    // Neither the row nor its content fills a background: the bar beneath shows
    // between the buttons. No style sheet: it would make every widget of the row
    // go through the style sheet's style, which is slow to polish them. Given a
    // widget, QScrollArea turns on filling its background.
    viewport()->setAutoFillBackground(false);
    setWidget(content_);
    content_->setAutoFillBackground(false);
    content_->installEventFilter(this);
}

void CategoryScrollView::setContentSize(const QSize& s) {
    content_->resize(std::max(s.width(), 1), s.height());
    for (QWidget* w : content_->findChildren<QWidget*>()) w->installEventFilter(this);
    setContentOffset(offset_);
}

QSize CategoryScrollView::contentSize() const { return content_->size(); }

double CategoryScrollView::contentOffset() const { return offset_; }

void CategoryScrollView::setContentOffset(double x, bool animated) {
    auto apply = [this](double v) {
        offset_ = v;
        horizontalScrollBar()->setValue(int(std::lround(v)));
        content_->move(-int(std::lround(v)), content_->y());
    };
    if (!animated || !map::MapView::animationsEnabled()) {
        apply(x);
        return;
    }
    auto* a = new QVariantAnimation(this);
    a->setStartValue(offset_);
    a->setEndValue(x);
    a->setDuration(250);
    connect(a, &QVariantAnimation::valueChanged, this,
            [apply](const QVariant& v) { apply(v.toDouble()); });
    connect(a, &QVariantAnimation::finished, this, [apply, x] { apply(x); });
    a->start(QAbstractAnimation::DeleteWhenStopped);
}

void CategoryScrollView::decisionMake() {
    setContentOffset(places::snappedOffset(offset_, family_), true);
}

QList<ActionView*> CategoryScrollView::buttons() const {
    QList<ActionView*> out;
    for (QObject* o : content_->children())
        if (auto* b = qobject_cast<ActionView*>(o)) out << b;
    std::sort(out.begin(), out.end(),
              [](ActionView* a, ActionView* b) { return ui::tag(a) < ui::tag(b); });
    return out;
}

bool CategoryScrollView::eventFilter(QObject* watched, QEvent* event) {
    // Drags anywhere on the row (over the buttons too) scroll it.
    if (watched == content_ || content_->isAncestorOf(qobject_cast<QWidget*>(watched))) {
        // Only the three mouse cases below read the event as a mouse event.
        auto mouse = [event] { return static_cast<QMouseEvent*>(event); };
        switch (event->type()) {
            case QEvent::MouseButtonPress:
                dragging_ = true, moved_ = false;
                pressPos_ = mouse()->globalPosition();
                pressOffset_ = offset_;
                break;
            case QEvent::MouseMove:
                if (dragging_) {
                    const double dx = mouse()->globalPosition().x() - pressPos_.x();
                    if (std::abs(dx) > 4) moved_ = true;
                    if (moved_) setContentOffset(pressOffset_ - dx);
                }
                break;
            case QEvent::MouseButtonRelease:
                if (dragging_ && moved_) {
                    dragging_ = false;
                    decisionMake();
                    return true;
                }
                dragging_ = false;
                break;
            default:
                break;
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

void CategoryScrollView::wheelEvent(QWheelEvent* e) {
    const QPoint d = e->angleDelta();
    const double step = (d.x() != 0 ? d.x() : d.y()) / 120.0 * 64;
    const double maxOffset = std::max(0, contentSize().width() - width());
    setContentOffset(std::clamp(offset_ - step, 0.0, maxOffset));
    decisionMake();
    e->accept();
}

CategoryBadge makeCategoryBadge(const QRect& frame, QWidget* parent, int badgeTag, int labelTag) {
    CategoryBadge b;
    b.badge = new ui::ImageView(frame, QStringLiteral("tp.png"), parent);
    ui::setTag(b.badge, badgeTag);
    b.label = new ui::Label(QRect(3, 4, 80, 18), b.badge);
    ui::setTag(b.label, labelTag);
    b.label->setTextAlignment(ui::TextAlignment::Center);
    b.label->setFontSize(12, true);
    b.label->setTextColor(Qt::white);
    return b;
}

}  // namespace jl

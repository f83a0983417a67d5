/*
 * Computes and paints a date wheel around one local date and time, date_. The mode picks the
 * columns, and stepped() works out the date a column would reach after some steps. Painting and
 * input share it: paintEvent labels the rows with stepped() at offsets around the middle, while
 * mouse, wheel and keys go through turn(), which steps, clamps to the bounds and reports a change.
 * columnRect() serves both drawing and hit testing. The setters change the date without reporting
 * it.
 */
#include "datepicker.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>

#include "platform/foundation/clock.h"
#include "view.h"

namespace jl::ui {

namespace {
// The remainder in C++ takes the sign of the dividend, so count is added before a second
// remainder: wrap(-1, 12) goes -1, 11, 11. The count must be positive.
int wrap(int value, int count) { return ((value % count) + count) % count; }

// The same wall-clock time on another day; a time that the day skips (a clock
// change) moves forward as the local calendar does.
QDateTime onDate(const QDate& day, const QTime& time) { return QDateTime(day, time); }
}  // namespace

DatePicker::DatePicker(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    date_ = jl::Clock::now().toLocalTime();
    resize(sizeHint());
}

DatePicker::DatePicker(const QRect& frame, QWidget* parent) : DatePicker(parent) {
    setGeometry(frame);
}

void DatePicker::setDatePickerMode(Mode m) {
    mode_ = m;
    // Modes differ in their number of columns, so an index kept from Date mode, such as 2, could
    // lie outside Time mode's two.
    focus_ = 0;
    update();
}

void DatePicker::setDate(const QDateTime& d, bool) {
    // An invalid date is ignored and the current one stays, unlike in the bound setters, where it
    // clears the bound.
    if (!d.isValid()) return;
    date_ = clamped(d.toLocalTime());
    update();
}

void DatePicker::setMinimumDate(const QDateTime& d) {
    min_ = d.isValid() ? d.toLocalTime() : QDateTime();
    // A new bound can leave the current date outside, so it is pulled in at once; valueChanged is
    // not emitted for this.
    date_ = clamped(date_);
    update();
}

void DatePicker::setMaximumDate(const QDateTime& d) {
    max_ = d.isValid() ? d.toLocalTime() : QDateTime();
    date_ = clamped(date_);
    update();
}

void DatePicker::setMinuteInterval(int minutes) {
    // The lower limit keeps stepped() from dividing by zero. The current minute is left as it is
    // until a turn.
    minuteInterval_ = std::clamp(minutes, 1, 30);
    update();
}

void DatePicker::addTarget(std::function<void()> action) { actions_.push_back(std::move(action)); }

bool DatePicker::inRange(const QDateTime& d) const {
    return (!min_.isValid() || d >= min_) && (!max_.isValid() || d <= max_);
}

QDateTime DatePicker::clamped(const QDateTime& d) const {
    if (min_.isValid() && d < min_) return min_;
    if (max_.isValid() && d > max_) return max_;
    return d;
}

std::vector<DatePicker::Column> DatePicker::columns() const {
    switch (mode_) {
        case Mode::Date:
            return {Column::Month, Column::Day, Column::Year};
        case Mode::DateAndTime:
            return {Column::DayOfYear, Column::Hour, Column::Minute};
        case Mode::Time:
            return {Column::Hour, Column::Minute};
    }
    return {};
}

QDateTime DatePicker::stepped(Column c, int delta) const {
    const QDate day = date_.date();
    const QTime time = date_.time();
    switch (c) {
        case Column::Month: {
            // The month wraps inside the same year: December plus one gives January of that year.
            // The day is cut to the new month's length, so 31 January plus one becomes 28 or 29
            // February instead of an invalid date.
            const int month = wrap(day.month() - 1 + delta, 12) + 1;
            const QDate first(day.year(), month, 1);
            return onDate(QDate(day.year(), month, std::min(day.day(), first.daysInMonth())), time);
        }
        case Column::Day: {
            const int n = day.daysInMonth();
            // Days wrap within the month: on 30 April one step gives wrap(30, 30) + 1, which is 1
            // April.
            return onDate(QDate(day.year(), day.month(), wrap(day.day() - 1 + delta, n) + 1), time);
        }
        case Column::Year: {
            const int year = day.year() + delta;
            const QDate first(year, day.month(), 1);
            // Only 29 February needs the cut here: from 2024 one step on gives 28 February 2025.
            return onDate(QDate(year, day.month(), std::min(day.day(), first.daysInMonth())), time);
        }
        case Column::DayOfYear:
            // Unlike the wrapping columns, this one carries over into the next or previous month
            // and year.
            return onDate(day.addDays(delta), time);
        case Column::Hour:
            return onDate(day, QTime(wrap(time.hour() + delta, 24), time.minute(), time.second()));
        case Column::Minute: {
            const int steps = 60 / minuteInterval_;
            // Minutes move on the interval's grid and leave the hour alone. With an interval of
            // 15, minute 37 has index 2, so one step on gives 45 and one step back gives 15.
            const int index = wrap(time.minute() / minuteInterval_ + delta, steps);
            return onDate(day, QTime(time.hour(), index * minuteInterval_, time.second()));
        }
    }
    return date_;
}

QString DatePicker::label(Column c, const QDateTime& d) const {
    const QLocale locale;
    switch (c) {
        case Column::Month:
            return locale.standaloneMonthName(d.date().month(), QLocale::LongFormat);
        case Column::Day:
            return QString::number(d.date().day());
        case Column::Year:
            return QString::number(d.date().year());
        case Column::DayOfYear:
            if (d.date() == jl::Clock::now().toLocalTime().date()) return QStringLiteral("Today");
            return locale.toString(d.date(), QStringLiteral("ddd MMM d"));
        case Column::Hour:
            return QString::number(d.time().hour());
        case Column::Minute:
            return QStringLiteral("%1").arg(d.time().minute(), 2, 10, QChar(u'0'));
    }
    return {};
}

QString DatePicker::columnText(int column) const {
    const auto cols = columns();
    if (column < 0 || column >= int(cols.size())) return {};
    return label(cols[size_t(column)], date_);
}

void DatePicker::turn(int column, int delta) {
    const auto cols = columns();
    if (column < 0 || column >= int(cols.size()) || delta == 0) return;
    const QDateTime next = clamped(stepped(cols[size_t(column)], delta));
    // A turn that ends on the same date, as when already at a bound, tells nobody.
    if (next == date_) return;
    date_ = next;
    update();
    // A slot or action may delete the picker, so the guard is checked after each call before going
    // on.
    QPointer<DatePicker> self(this);
    emit valueChanged(date_);
    if (!self) return;
    // The loop runs over a copy, so an action may call addTarget() or delete the picker without
    // upsetting the iteration.
    const auto actions = actions_;
    for (const auto& a : actions) {
        if (a) a();
        if (!self) return;
    }
}

QRect DatePicker::columnRect(int column) const {
    const auto cols = columns();
    const int n = int(cols.size());
    if (column < 0 || column >= n) return {};
    // Relative widths: names and days of the year get more room.
    auto weight = [](Column c) {
        switch (c) {
            case Column::Month:
                return 9;
            case Column::Day:
                return 4;
            case Column::Year:
                return 6;
            case Column::DayOfYear:
                return 10;
            case Column::Hour:
            case Column::Minute:
                return 5;
        }
        return 5;
    };
    // Both edges come from running sums of the weights, so rounding leaves no gap between
    // neighbours. At width 320 in Date mode the weights are 9, 4 and 6 of 19 over 300 pixels: the
    // first column spans 10 to 152 and the second starts at 152.
    int total = 0, before = 0;
    for (int i = 0; i < n; ++i) {
        total += weight(cols[size_t(i)]);
        if (i < column) before += weight(cols[size_t(i)]);
    }
    const int inner = width() - 20;
    const int x0 = 10 + inner * before / total;
    const int x1 = 10 + inner * (before + weight(cols[size_t(column)])) / total;
    return QRect(x0, 0, x1 - x0, height());
}

QRect DatePicker::rowRect(int column, int offset) const {
    const QRect c = columnRect(column);
    if (c.isNull()) return {};
    // At height 216 the middle row starts at 108 - 16 = 92, and the row above it at 60.
    const int mid = height() / 2 - rowHeight() / 2;
    return QRect(c.left(), mid + offset * rowHeight(), c.width(), rowHeight());
}

int DatePicker::columnAt(int x) const {
    for (int i = 0; i < int(columns().size()); ++i)
        if (x >= columnRect(i).left() && x <= columnRect(i).right()) return i;
    // The margins beside the columns belong to none, and callers drop the event on -1.
    return -1;
}

void DatePicker::setFocusedColumn(int c) {
    focus_ = std::clamp(c, 0, std::max(0, int(columns().size()) - 1));
    update();
}

void DatePicker::mousePressEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    const int column = columnAt(p.x());
    if (column < 0) return;
    setFocusedColumn(column);
    setFocus(Qt::MouseFocusReason);
    const int mid = height() / 2 - rowHeight() / 2;
    // Division truncates towards zero, so rows above the middle are counted separately. With mid
    // at 92, y 130 gives 1, y 91 gives -1 and y 59 gives -2. A click on the middle row gives 0,
    // which moves the focus but turns nothing.
    const int offset =
        p.y() >= mid ? (p.y() - mid) / rowHeight() : -((mid - p.y() - 1) / rowHeight() + 1);
    // Targets may delete the picker inside turn(), so no member may be touched after it; the wheel
    // and key handlers keep to this too.
    turn(column, offset);
}

void DatePicker::wheelEvent(QWheelEvent* e) {
    const int column = columnAt(int(e->position().x()));
    if (column < 0) return;
    wheelRest_ += e->angleDelta().y();
    // Qt reports 120 for one notch of a common wheel, and finer devices send less. The remainder
    // is carried over: three events of 50 make one step and leave 30. It keeps its sign, so
    // turning back works alike.
    const int steps = wheelRest_ / 120;
    wheelRest_ -= steps * 120;
    // Rolling up gives a positive delta but should go to the rows above, as the Up key does, hence
    // the minus.
    turn(column, -steps);
    e->accept();
}

void DatePicker::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
        case Qt::Key_Up:
            turn(focus_, -1);
            break;
        case Qt::Key_Down:
            turn(focus_, 1);
            break;
        case Qt::Key_PageUp:
            turn(focus_, -5);
            break;
        case Qt::Key_PageDown:
            turn(focus_, 5);
            break;
        case Qt::Key_Left:
            setFocusedColumn(focus_ - 1);
            break;
        case Qt::Key_Right:
            setFocusedColumn(focus_ + 1);
            break;
        default:
            // Keys without a use here go to the base class, which ignores them so that a parent
            // can react.
            QWidget::keyPressEvent(e);
            return;
    }
    e->accept();
}

void DatePicker::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(40, 42, 54));
    const auto cols = columns();
    // Rows drawn on each side of the middle, one to spare for those cut by the edge: 216 / 32 / 2
    // + 1 = 4.
    const int rows = height() / rowHeight() / 2 + 1;
    p.setFont(systemFont(20, true));
    for (int i = 0; i < int(cols.size()); ++i) {
        const QRect c = columnRect(i).adjusted(2, 4, -2, -4);
        QLinearGradient g(0, c.top(), 0, c.bottom());
        g.setColorAt(0, QColor(170, 170, 170));
        g.setColorAt(0.2, Qt::white);
        g.setColorAt(0.8, Qt::white);
        g.setColorAt(1, QColor(170, 170, 170));
        p.fillRect(c, g);
        p.save();
        p.setClipRect(c);
        for (int k = -rows; k <= rows; ++k) {
            const QDateTime d = stepped(cols[size_t(i)], k);
            const QRect r = rowRect(i, k).adjusted(8, 0, -8, 0);
            // Rows outside the bounds are greyed but still take clicks; turn() then stops at the
            // bound.
            p.setPen(inRange(d) ? QColor(Qt::black) : QColor(160, 160, 160));
            const Qt::Alignment align =
                cols[size_t(i)] == Column::Month || cols[size_t(i)] == Column::DayOfYear
                    ? Qt::AlignLeft | Qt::AlignVCenter
                    : Qt::AlignRight | Qt::AlignVCenter;
            p.drawText(r, align, label(cols[size_t(i)], d));
        }
        // Lifts the clip, which would otherwise cut off the next column and the band.
        p.restore();
    }
    // The selection band across the middle row.
    const QRect band(4, height() / 2 - rowHeight() / 2, width() - 8, rowHeight());
    p.setPen(QPen(QColor(120, 130, 160), 1));
    // The fill is translucent because the band is painted over the middle row's text.
    p.setBrush(QColor(150, 160, 220, 70));
    p.drawRoundedRect(band, 3, 3);
    if (hasFocus()) {
        const QRect f = rowRect(focus_, 0).adjusted(3, 1, -3, -1);
        p.setPen(QPen(QColor(38, 108, 230), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(f);
    }
}

}  // namespace jl::ui

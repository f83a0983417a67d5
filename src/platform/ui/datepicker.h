#pragma once
#include <QDateTime>
#include <QRect>
#include <QWidget>
#include <functional>
#include <vector>

namespace jl::ui {

// A date wheel: columns that turn one step at a time (mouse wheel, a click on a
// row above or below the middle, or the Up/Down keys on the focused column;
// Left/Right move the focus). Date mode has month, day and year columns; date and
// time mode a day column and hour and minute columns; time mode hour and minute.
// Turning a column keeps the other parts, the time of day included. The date
// never leaves [minimumDate, maximumDate]: a turn past a bound stops at the
// bound, and a date set by code is brought inside. Dates are in local time.
class DatePicker : public QWidget {
    Q_OBJECT
public:
    enum class Mode { Time, Date, DateAndTime };
    enum class Column { Month, Day, Year, DayOfYear, Hour, Minute };

    explicit DatePicker(QWidget* parent = nullptr);
    DatePicker(const QRect& frame, QWidget* parent = nullptr);

    void setDatePickerMode(Mode m);
    Mode datePickerMode() const { return mode_; }
    QDateTime date() const { return date_; }
    void setDate(const QDateTime& d, bool animated = false);
    // An invalid date removes the bound.
    void setMinimumDate(const QDateTime& d);
    void setMaximumDate(const QDateTime& d);
    QDateTime minimumDate() const { return min_; }
    QDateTime maximumDate() const { return max_; }
    void setMinuteInterval(int minutes);

    // Called on every change the user makes.
    void addTarget(std::function<void()> action);

    // The columns shown, left to right, and where a row of one sits (offset 0 is
    // the middle row, -1 the one above).
    std::vector<Column> columns() const;
    QRect rowRect(int column, int offset) const;
    int focusedColumn() const { return focus_; }
    void setFocusedColumn(int c);
    // The text a column shows in its middle row.
    QString columnText(int column) const;

    QSize sizeHint() const override { return QSize(320, 216); }

signals:
    void valueChanged(const QDateTime& date);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    QDateTime stepped(Column c, int delta) const;
    QDateTime clamped(const QDateTime& d) const;
    bool inRange(const QDateTime& d) const;
    QString label(Column c, const QDateTime& d) const;
    void turn(int column, int delta);
    int columnAt(int x) const;
    QRect columnRect(int column) const;
    int rowHeight() const { return 32; }

    Mode mode_ = Mode::DateAndTime;
    QDateTime date_;
    QDateTime min_, max_;
    int minuteInterval_ = 1;
    int focus_ = 0;
    int wheelRest_ = 0;
    std::vector<std::function<void()>> actions_;
};

}  // namespace jl::ui

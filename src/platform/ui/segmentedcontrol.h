#pragma once
#include <QColor>
#include <QFont>
#include <QHash>
#include <QRect>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace jl::ui {

// A row of segments of which one is selected. A press selects the segment under
// the mouse and fires the value-changed actions; a momentary control fires and
// shows no lasting selection. Setting the selection by code fires nothing.
// Works as a navigation title view or a toolbar item (give it a frame).
class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    enum class Style { Plain, Bordered, Bar, Bezeled };
    static constexpr int noSegment = -1;

    explicit SegmentedControl(const QStringList& items = {}, QWidget* parent = nullptr);

    void setSegmentedControlStyle(Style s);
    Style segmentedControlStyle() const { return style_; }
    // The tint of the bar style (the whole control).
    void setTintColor(const QColor& c);
    QColor tintColor() const { return tint_; }
    // A tint for one segment, over the control's tint (invalid colour: none).
    void setTintColorForSegment(const QColor& c, int index);
    QColor tintColorForSegment(int index) const;
    // A text colour for one segment (invalid colour: the style's own).
    void setTextColorForSegment(const QColor& c, int index);
    QColor textColorForSegment(int index) const { return segmentTexts_.value(index); }

    int numberOfSegments() const { return int(titles_.size()); }
    QString titleForSegmentAtIndex(int index) const { return titles_.value(index); }
    void setTitleForSegmentAtIndex(const QString& title, int index);
    void insertSegmentWithTitle(const QString& title, int index, bool animated = false);
    void removeSegmentAtIndex(int index, bool animated = false);
    void removeAllSegments();
    void setEnabledForSegmentAtIndex(bool enabled, int index);
    bool isEnabledForSegmentAtIndex(int index) const;

    int selectedSegmentIndex() const { return selected_; }
    void setSelectedSegmentIndex(int index);
    void setMomentary(bool on) { momentary_ = on; }
    bool isMomentary() const { return momentary_; }

    // Called on every value change made by the user.
    void addTarget(std::function<void()> action);

    QRect rectForSegment(int index) const;
    // The font a segment's title is drawn in: the control's, or one down to ten
    // thirteenths of its size where the title is wider than its segment (a title
    // wider still ends in an ellipsis).
    QFont fontForSegment(int index) const;
    QSize sizeHint() const override;

signals:
    void valueChanged(int index);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    int segmentAt(const QPoint& p) const;
    void fire();

    QStringList titles_;
    QList<bool> enabled_;
    QHash<int, QColor> segmentTints_;  // keyed by position
    QHash<int, QColor> segmentTexts_;  // keyed by position
    Style style_ = Style::Plain;
    QColor tint_;
    int selected_ = noSegment;
    int pressed_ = noSegment;
    bool momentary_ = false;
    std::vector<std::function<void()>> actions_;
};

}  // namespace jl::ui

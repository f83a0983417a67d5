#pragma once
#include <QColor>
#include <QPainter>
#include <QPushButton>
#include <QString>

namespace jl::ui {

// The look shared by navigation bars, toolbars and search bars.

// A button of a navigation bar, toolbar or search bar, drawn by itself: bold
// white text, dimmed while disabled. Bordered: 12 px text in a box with rounded
// corners of the bar's tint (darker), darker still while pressed; Done: the same
// in the system Done colour; Plain: 14 px text alone, fainter while pressed.
// Both have 8 px of room left and right of the text, 4 px above and below.
class BarButton : public QPushButton {
public:
    enum class Look { Bordered, Done, Plain };
    BarButton(const QString& title, Look look, const QColor& tint, QWidget* parent = nullptr);

    Look look() const { return look_; }
    void setTint(const QColor& tint);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Whether the button shows the focus mark: it has the focus and came to it
    // from the keyboard (Tab), not from a click.
    bool showsFocusMark() const { return keyboardFocus_ && hasFocus(); }

protected:
    void paintEvent(QPaintEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    Look look_;
    QColor tint_;
    bool keyboardFocus_ = false;
};

// Fills `rect` with the glossy bar gradient of `tint` and draws the dark edge
// line along its bottom (or its top, for bars at the bottom of a screen).
void paintBarBackground(QPainter& p, const QRect& rect, const QColor& tint, bool edgeAtTop);

}  // namespace jl::ui

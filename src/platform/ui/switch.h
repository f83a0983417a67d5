#pragma once
#include <QWidget>
#include <functional>
#include <vector>

namespace jl::ui {

// An on/off switch of 94 x 27 points: the blue "ON" side or the grey "OFF" side
// with the round knob beside it. A click flips it and fires the value-changed
// actions; setting the value by code fires nothing.
class Switch : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 94, kHeight = 27;

    explicit Switch(QWidget* parent = nullptr);
    Switch(const QPoint& origin, QWidget* parent = nullptr);

    bool isOn() const { return on_; }
    void setOn(bool on, bool animated = false);
    // Called on every change made by the user.
    void addTarget(std::function<void()> action);

    QSize sizeHint() const override { return {kWidth, kHeight}; }

signals:
    void valueChanged(bool on);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    void toggleByUser();
    bool on_ = false;
    bool pressed_ = false;
    std::vector<std::function<void()>> actions_;
};

}  // namespace jl::ui

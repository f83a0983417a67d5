#pragma once
#include <QTimer>
#include <QWidget>

namespace jl::ui {

// The device's status bar along the top of the window: the network mark at the
// left, the time in the middle, the battery at the right, in the grey of the era.
class StatusBar : public QWidget {
    Q_OBJECT
public:
    explicit StatusBar(QWidget* parent = nullptr);

    // What the bar shows as the time ("2:20 PM"), from the application's clock.
    QString timeText() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QTimer tick_;
};

}  // namespace jl::ui

/*
 * Declares a widget that keeps no running flag of its own: isAnimating() answers from the timer,
 * so the timer's state must match what is shown, while step, colour and hiding preference are
 * separate members.
 */
#pragma once
#include <QTimer>
#include <QWidget>

namespace jl::ui {

// A spinning activity indicator.
class ActivityIndicator : public QWidget {
    Q_OBJECT
public:
    explicit ActivityIndicator(QWidget* parent = nullptr);
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return timer_.isActive(); }
    void setHidesWhenStopped(bool on) { hidesWhenStopped_ = on; }
    void setColor(const QColor& c) {
        color_ = c;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QTimer timer_;
    int step_ = 0;
    bool hidesWhenStopped_ = true;
    QColor color_ = Qt::white;
};

}  // namespace jl::ui

/*
 * Plays a fixed shake to a delegate: playShake queues the samples and starts the timer, and next
 * sends one per tick, stopping the timer once the queue is empty. deliver bypasses the queue.
 */
#include "accelerometer.h"

#include <QAction>
#include <QKeySequence>
#include <QWidget>

#include "platform/foundation/clock.h"

namespace jl {

Accelerometer& Accelerometer::shared() {
    static Accelerometer* instance = new Accelerometer;
    return *instance;
}

Accelerometer::Accelerometer() {
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &Accelerometer::next);
}

void Accelerometer::setUpdateInterval(double seconds) {
    if (seconds <= 0) return;
    interval_ = seconds;
    // Restarting applies the new pace to a shake in progress. Adding 0.5 rounds to whole
    // milliseconds, so 0.1 s gives 100.
    if (timer_.isActive()) timer_.start(int(interval_ * 1000.0 + 0.5));
}

QList<AccelerometerSample> Accelerometer::shakeSamples() {
    // A few samples at rest, then six sharp swings along x, then rest again.
    QList<AccelerometerSample> s;
    for (int i = 0; i < 3; ++i) s.append({0, 0, -1});
    const double swing[] = {2.5, -4.0, 4.0, -4.0, 4.0, -2.5};
    for (double x : swing) s.append({x, 0.3, -1});
    for (int i = 0; i < 3; ++i) s.append({0, 0, -1});
    return s;
}

void Accelerometer::playShake() {
    // A shake asked for during another is appended to it; each has 12 samples, about 1.2 s at the
    // default interval.
    queue_.append(shakeSamples());
    if (!timer_.isActive()) timer_.start(int(interval_ * 1000.0 + 0.5));
}

void Accelerometer::next() {
    if (queue_.isEmpty()) {
        timer_.stop();
        return;
    }
    AccelerometerSample s = queue_.takeFirst();
    s.timestamp = double(Clock::now().toMSecsSinceEpoch()) / 1000.0;
    deliver(s);
    // Tested after the delivery, since the delegate may have queued another shake.
    if (queue_.isEmpty()) timer_.stop();
}

void Accelerometer::deliver(const AccelerometerSample& s) {
    if (delegate_) delegate_(s);
}

QAction* Accelerometer::installShakeCommand(QWidget* window) {
    auto* action = new QAction(QStringLiteral("Shake"), window);
    action->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+Z")));
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, &Accelerometer::playShake);
    window->addAction(action);
    // With this policy the context menu lists the window's own actions.
    window->setContextMenuPolicy(Qt::ActionsContextMenu);
    return action;
}

}  // namespace jl

#pragma once
#include <QList>
#include <QObject>
#include <QTimer>
#include <functional>

class QAction;
class QWidget;

namespace jl {

// One accelerometer reading: acceleration along each axis in g, and when it was
// taken (absolute seconds).
struct AccelerometerSample {
    double x = 0;
    double y = 0;
    double z = 0;
    double timestamp = 0;
};

// The device's accelerometer. A desktop has none: the source delivers samples
// only while it plays a recorded movement, which the window's "Shake" command
// (and its keyboard shortcut) starts. Samples arrive on the main thread, one per
// update interval, to the one delegate.
class Accelerometer : public QObject {
    Q_OBJECT
public:
    using Delegate = std::function<void(const AccelerometerSample&)>;

    static Accelerometer& shared();

    void setUpdateInterval(double seconds);
    double updateInterval() const { return interval_; }
    // Replaces the receiver; an empty one stops the delivery.
    void setDelegate(Delegate d) { delegate_ = std::move(d); }
    bool hasDelegate() const { return bool(delegate_); }

    // Plays a short shake: the device at rest, face up, moved briskly left and
    // right a few times, at the update interval.
    void playShake();
    bool isPlaying() const { return !queue_.isEmpty(); }
    // The movement playShake() delivers (x, y, z in g; gravity along -z).
    static QList<AccelerometerSample> shakeSamples();

    // Hands one sample to the delegate at once (what the device driver does).
    void deliver(const AccelerometerSample& s);

    // Adds the "Shake" command with its shortcut (Ctrl+Alt+Z) to a window; it is
    // offered in the window's context menu.
    QAction* installShakeCommand(QWidget* window);

private:
    Accelerometer();
    void next();

    double interval_ = 0.1;
    Delegate delegate_;
    QList<AccelerometerSample> queue_;
    QTimer timer_;
};

}  // namespace jl

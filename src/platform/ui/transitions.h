#pragma once
#include <QPixmap>
#include <QWidget>
#include <functional>

class QVariantAnimation;

namespace jl::ui {

// View animations: frame changes over a duration, and transitions (flip, curl)
// that swap what a container shows. Each takes the changes as a function and an
// optional completion that runs once the animation is over.
//
// Zero-duration mode (tests): the changes take effect at once and the completion
// runs on the next turn of the main loop, so the steps a caller takes after
// starting an animation still come before the completion, as they do on screen.
namespace animations {
void setZeroDuration(bool on);
bool zeroDuration();

// Sets zero-duration mode for a scope.
class ScopedZeroDuration {
public:
    ScopedZeroDuration() : previous_(zeroDuration()) { setZeroDuration(true); }
    ~ScopedZeroDuration() { setZeroDuration(previous_); }
    ScopedZeroDuration(const ScopedZeroDuration&) = delete;
    ScopedZeroDuration& operator=(const ScopedZeroDuration&) = delete;

private:
    bool previous_;
};
}  // namespace animations

// PartialCurlUp lifts the old page from its bottom edge about half way, the
// way a modal screen is shown under a partly turned page.
enum class ViewAnimationTransition {
    None,
    FlipFromLeft,
    FlipFromRight,
    CurlUp,
    CurlDown,
    PartialCurlUp
};

// Runs `changes` and animates every frame they changed among `scope` and its
// descendants from the old frame to the new one over `seconds` (ease in and out).
// Views made or removed by the changes simply appear or go.
void animateWithDuration(QWidget* scope, double seconds, const std::function<void()>& changes,
                         std::function<void()> completion = {});

// Runs `changes` (which reorder, show or hide what `container` holds) and plays
// the transition from the container's old look to its new one over `seconds`.
void transitionWithView(QWidget* container, double seconds, ViewAnimationTransition transition,
                        const std::function<void()>& changes,
                        std::function<void()> completion = {});

// The layer drawn over a container while a transition plays (found as a child
// of the container; nullptr when none plays).
class TransitionOverlay : public QWidget {
    Q_OBJECT
public:
    TransitionOverlay(QWidget* container, QPixmap before, QPixmap after,
                      ViewAnimationTransition kind);
    ViewAnimationTransition kind() const { return kind_; }
    // Starts the animation; the completion runs when it ends or is cut short.
    void play(int ms, std::function<void()> completion);
    // Ends the transition at once (a new one on the same container does this).
    void finish();
    // 0 at the start, 1 at the end.
    void setProgress(double p);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPixmap before_, after_;
    ViewAnimationTransition kind_;
    double progress_ = 0;
    bool finished_ = false;
    QVariantAnimation* anim_ = nullptr;
    std::function<void()> completion_;
};

}  // namespace jl::ui

#pragma once
#include <QList>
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
// Views made or removed by the changes simply appear or go. A scroll area below
// `scope` is animated as a whole; its contents follow its own layout.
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

// Screens slide in and out as they are pushed, popped, presented and dismissed
// with animation. On by default where a window is seen; off on the offscreen
// platform (tests, the screenshot tool, headless runs) unless turned on here.
// Zero-duration mode and the changes of a transition above never slide.
void setAnimationsEnabled(bool on);
bool animationsEnabled();

constexpr double kSlideSeconds = 0.3;

// One picture of a slide: drawn from `from` to `to` (in the overlay's
// coordinates) while its opacity goes from `opacityFrom` to `opacityTo`.
struct SlideLayer {
    QPixmap pixmap;
    QPoint from, to;
    double opacityFrom = 1, opacityTo = 1;
};

// Pictures of the old and new looks of a screen drawn over it while it slides;
// the screens below are already in their new state. It takes the taps made
// while it plays (keys go to the new screen) and removes itself at the end.
class SlideOverlay : public QWidget {
    Q_OBJECT
public:
    SlideOverlay(QWidget* parent, const QRect& geometry, QList<SlideLayer> layers,
                 const QColor& background);
    void play(double seconds);
    // Ends the slide at once (a new slide over the same parent does this).
    void finish();
    void setProgress(double p);
    // Ends every slide playing over `parent`.
    static void finishAll(QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QList<SlideLayer> layers_;
    QColor background_;
    double progress_ = 0;
    bool finished_ = false;
    QVariantAnimation* anim_ = nullptr;
};

}  // namespace jl::ui

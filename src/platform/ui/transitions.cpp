/*
 * Animates views in two ways: by moving live widgets between recorded frames, or by drawing
 * pictures on an overlay widget that covers them. animateWithDuration does the first. The two
 * overlay classes do the second: startProgress feeds their setProgress, and finish hides the
 * overlay and has it deleted on a later turn. transitionWithView grabs the container before and
 * after the changes and hands both pictures to its overlay. The zero-duration flag and the depth
 * of running changes are global, and either one makes animationsEnabled answer false.
 */
#include "transitions.h"

#include <QAbstractScrollArea>
#include <QEasingCurve>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QTransform>
#include <QVariantAnimation>
#include <cmath>
#include <optional>

namespace jl::ui {

namespace animations {
namespace {
bool zero = false;
}
void setZeroDuration(bool on) { zero = on; }
bool zeroDuration() { return zero; }
}  // namespace animations

namespace {

// Empty until setAnimationsEnabled is called; until then the platform decides.
std::optional<bool> animationsSetting;
// A count and not a flag, so that a transition started inside another's changes does not end the
// outer one's hold on slides when it returns.
int changesDepth = 0;  // inside the changes of a transition

// Runs the completion after the current turn of the main loop.
void completeLater(std::function<void()> completion) {
    if (!completion) return;
    // No context object is given, so the completion runs even if the view it concerns is gone by
    // then.
    QTimer::singleShot(0, [completion = std::move(completion)] { completion(); });
}

// `w` and the views below it whose frames an animation moves. What a scroll area
// holds (a table's rows, section views and viewport) follows the area's own layout
// at each step: moved by the animation as well, a row the table handed to another
// index path meanwhile would end where its former row lies.
void collect(QWidget* w, QHash<QWidget*, QPair<QPointer<QWidget>, QRect>>& out,
             bool inside = false) {
    // The key may dangle once the changes have run; the guarded pointer beside it tells whether
    // the view still exists.
    out.insert(w, {QPointer<QWidget>(w), w->geometry()});
    if (inside && qobject_cast<QAbstractScrollArea*>(w)) return;
    for (QObject* child : w->children())
        if (auto* cw = qobject_cast<QWidget*>(child)) collect(cw, out, true);
}

int durationMs(double seconds) { return std::max(1, int(std::lround(seconds * 1000))); }

QRect interpolate(const QRect& a, const QRect& b, double t) {
    auto mix = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return QRect(mix(a.x(), b.x()), mix(a.y(), b.y()), mix(a.width(), b.width()),
                 mix(a.height(), b.height()));
}

// An eased 0 to 1 animation owned by `owner`: `step` gets each value, `done`
// runs at its end. Started at once.
QVariantAnimation* startProgress(QObject* owner, int ms, std::function<void(double)> step,
                                 std::function<void()> done) {
    // This animation is not deleted when it stops but lives as long as `owner`, so the anim_ an
    // overlay keeps is still valid in finish.
    auto* anim = new QVariantAnimation(owner);
    anim->setDuration(ms);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    anim->setEasingCurve(QEasingCurve::InOutQuad);
    QObject::connect(anim, &QVariantAnimation::valueChanged, owner,
                     [step = std::move(step)](const QVariant& v) { step(v.toDouble()); });
    QObject::connect(anim, &QVariantAnimation::finished, owner, std::move(done));
    anim->start();
    return anim;
}

}  // namespace

// Records the frames, lets the changes set new ones at once, then puts the moved views back and
// walks them forward. If no frame changed, the completion runs on the next turn without waiting
// for `seconds`. If `scope` is destroyed midway, the animation goes with it and the completion
// does not run.
void animateWithDuration(QWidget* scope, double seconds, const std::function<void()>& changes,
                         std::function<void()> completion) {
    if (!scope || animations::zeroDuration() || seconds <= 0) {
        if (changes) changes();
        completeLater(std::move(completion));
        return;
    }
    QHash<QWidget*, QPair<QPointer<QWidget>, QRect>> before;
    collect(scope, before);
    if (changes) changes();
    struct Move {
        QPointer<QWidget> view;
        QRect from, to;
    };
    QList<Move> moves;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        QWidget* w = it.value().first;
        if (!w) continue;
        const QRect to = w->geometry();
        if (to != it.value().second) moves.append({w, it.value().second, to});
    }
    if (moves.isEmpty()) {
        completeLater(std::move(completion));
        return;
    }
    for (const Move& m : moves) m.view->setGeometry(m.from);
    auto* anim = new QVariantAnimation(scope);
    anim->setDuration(durationMs(seconds));
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    anim->setEasingCurve(QEasingCurve::InOutQuad);
    // The value is already eased: after a quarter of the time it is 0.125, so a view going from x
    // 0 to x 80 stands at 10.
    QObject::connect(anim, &QVariantAnimation::valueChanged, anim, [moves](const QVariant& v) {
        const double t = v.toDouble();
        for (const Move& m : moves)
            if (m.view) m.view->setGeometry(interpolate(m.from, m.to, t));
    });
    QObject::connect(anim, &QVariantAnimation::finished, anim,
                     [moves, completion = std::move(completion)] {
                         for (const Move& m : moves)
                             if (m.view) m.view->setGeometry(m.to);
                         if (completion) completion();
                     });
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

TransitionOverlay::TransitionOverlay(QWidget* container, QPixmap before, QPixmap after,
                                     ViewAnimationTransition kind)
    : QWidget(container), before_(std::move(before)), after_(std::move(after)), kind_(kind) {
    setGeometry(container->rect());
    setAttribute(Qt::WA_TransparentForMouseEvents, false);  // swallow taps while it plays
}

void TransitionOverlay::play(int ms, std::function<void()> completion) {
    completion_ = std::move(completion);
    show();
    raise();
    anim_ = startProgress(
        this, ms, [this](double p) { setProgress(p); }, [this] { finish(); });
}

// Reached from the animation's end or from a new transition. The flag is set before the completion
// runs, because the completion may start a transition on the same container, which still finds
// this overlay among the children and calls finish again. Deletion is deferred, as the call can
// come from a signal of the animation this overlay owns.
void TransitionOverlay::finish() {
    if (finished_) return;
    finished_ = true;
    if (anim_) anim_->stop();
    hide();
    deleteLater();
    // Moved to a local first, so the function outlives the overlay if the call destroys it.
    if (auto completion = std::move(completion_)) completion();
}

void TransitionOverlay::setProgress(double p) {
    progress_ = p;
    update();
}

void TransitionOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const double w = width(), h = height();
    switch (kind_) {
        case ViewAnimationTransition::FlipFromLeft:
        case ViewAnimationTransition::FlipFromRight: {
            // The card turns about its vertical middle: the old face narrows to an
            // edge, then the new face opens out, the near side a little taller.
            const bool firstHalf = progress_ < 0.5;
            // Progress 0.25 gives 45 degrees and 0.75 gives 45 again, turned the other way, so the
            // new face is not mirrored. The pictures swap at 90 degrees, when the card is edge on.
            const double angle = (firstHalf ? progress_ : 1 - progress_) * M_PI;  // 0..pi/2
            const double sign = kind_ == ViewAnimationTransition::FlipFromLeft ? 1 : -1;
            QTransform t;
            t.translate(w / 2, h / 2);
            t.rotate((firstHalf ? 1 : -1) * sign * angle * 180 / M_PI, Qt::YAxis);
            t.translate(-w / 2, -h / 2);
            p.setTransform(t);
            p.drawPixmap(0, 0, firstHalf ? before_ : after_);
            break;
        }
        case ViewAnimationTransition::CurlUp:
        case ViewAnimationTransition::CurlDown:
        case ViewAnimationTransition::PartialCurlUp: {
            // The old page lifts away from the bottom (or top) edge over the new one;
            // a partial curl stops half way.
            p.drawPixmap(0, 0, after_);
            const double reach = kind_ == ViewAnimationTransition::PartialCurlUp ? 0.5 : 1.0;
            // With a height of 480 and progress 0.25, 120 rows are lifted: `keep` is the top 360,
            // or the bottom 360 for CurlDown. A partial curl has lifted 60 by then and still keeps
            // 240 at the end.
            const double lifted = h * progress_ * reach;
            const bool up = kind_ != ViewAnimationTransition::CurlDown;
            const QRect keep = up ? QRect(0, 0, int(w), int(h - lifted))
                                  : QRect(0, int(lifted), int(w), int(h - lifted));
            p.drawPixmap(keep, before_, keep);
            const int edge = up ? keep.bottom() : keep.top();
            // The shadow falls on the new page, darkest at the old page's edge and gone 12 pixels
            // away.
            QLinearGradient shade(0, edge, 0, up ? edge + 12 : edge - 12);
            shade.setColorAt(0, QColor(0, 0, 0, 110));
            shade.setColorAt(1, QColor(0, 0, 0, 0));
            p.fillRect(QRect(0, up ? edge : edge - 12, int(w), 12), shade);
            break;
        }
        case ViewAnimationTransition::None:
            p.drawPixmap(0, 0, progress_ < 0.5 ? before_ : after_);
            break;
    }
}

void transitionWithView(QWidget* container, double seconds, ViewAnimationTransition transition,
                        const std::function<void()>& changes, std::function<void()> completion) {
    if (!container || animations::zeroDuration() || seconds <= 0 ||
        transition == ViewAnimationTransition::None || !container->isVisible()) {
        if (changes) changes();
        completeLater(std::move(completion));
        return;
    }
    // A transition still playing on the container ends at once.
    for (auto* old : container->findChildren<TransitionOverlay*>(Qt::FindDirectChildrenOnly))
        old->finish();
    // Grabbed after the old transition has finished, so that what its completion changed is in the
    // picture. The finished overlay is still a child but hidden, which keeps it out of both
    // pictures.
    const QPixmap before = container->grab();
    // While the count is above zero, code in the changes that asks animationsEnabled starts no
    // slide, which the second grab would catch at its beginning.
    ++changesDepth;
    if (changes) changes();
    --changesDepth;
    const QPixmap after = container->grab();
    auto* overlay = new TransitionOverlay(container, before, after, transition);
    overlay->play(durationMs(seconds), std::move(completion));
}

void setAnimationsEnabled(bool on) { animationsSetting = on; }

bool animationsEnabled() {
    // Tested before the explicit setting, which therefore cannot turn slides on in these two
    // cases.
    if (animations::zeroDuration() || changesDepth > 0) return false;
    if (animationsSetting) return *animationsSetting;
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

SlideOverlay::SlideOverlay(QWidget* parent, const QRect& geometry, QList<SlideLayer> layers,
                           const QColor& background)
    : QWidget(parent), layers_(std::move(layers)), background_(background) {
    setGeometry(geometry);
}

void SlideOverlay::play(double seconds) {
    show();
    raise();
    anim_ = startProgress(
        this, durationMs(seconds), [this](double p) { setProgress(p); }, [this] { finish(); });
}

// A finished overlay stays a child until it is deleted, so finishAll can meet it again; the flag
// makes that call do nothing.
void SlideOverlay::finish() {
    if (finished_) return;
    finished_ = true;
    if (anim_) anim_->stop();
    hide();
    deleteLater();
}

void SlideOverlay::setProgress(double p) {
    progress_ = p;
    update();
}

void SlideOverlay::finishAll(QWidget* parent) {
    if (!parent) return;
    for (auto* old : parent->findChildren<SlideOverlay*>(Qt::FindDirectChildrenOnly)) old->finish();
}

void SlideOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (background_.isValid()) p.fillRect(rect(), background_);
    const double t = progress_;
    for (const SlideLayer& layer : layers_) {
        // A layer going from x 320 to x 0 is at 240 when t is 0.25. Layers are painted in list
        // order, later ones over earlier ones.
        const QPoint at(int(std::lround(layer.from.x() + (layer.to.x() - layer.from.x()) * t)),
                        int(std::lround(layer.from.y() + (layer.to.y() - layer.from.y()) * t)));
        p.setOpacity(layer.opacityFrom + (layer.opacityTo - layer.opacityFrom) * t);
        p.drawPixmap(at, layer.pixmap);
    }
}

}  // namespace jl::ui

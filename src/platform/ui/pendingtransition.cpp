/*
 * Hides the changes of the current turn behind a picture of the container's old look, then gives
 * the old and new pictures to an overlay that plays the change. The starting call and its
 * zero-delay timer share two things on the container: a counter, by which a replaced timer knows
 * to stop, and a named cover label, by which the pending check finds it.
 */
#include "pendingtransition.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>

namespace jl::ui {

namespace {
const char* const kGeneration = "jl_pendingTransition";
const char* const kCover = "jl_pendingTransitionCover";
}  // namespace

// Asks isHidden, not isVisible, so a cover still counts while a parent of it is hidden.
bool transitionPending(QWidget* w) {
    for (; w; w = w->parentWidget())
        for (auto* cover :
             w->findChildren<QLabel*>(QLatin1String(kCover), Qt::FindDirectChildrenOnly))
            if (!cover->isHidden()) return true;
    return false;
}

void beginTransition(QWidget* container, double seconds, ViewAnimationTransition transition,
                     std::function<void()> completion) {
    // With nothing to play, the completion still waits for the next turn, so the caller's code
    // after this call runs first.
    if (!container || animations::zeroDuration() || seconds <= 0 ||
        transition == ViewAnimationTransition::None || !container->isVisible()) {
        if (completion)
            QTimer::singleShot(0, [completion = std::move(completion)] { completion(); });
        return;
    }
    for (auto* old : container->findChildren<TransitionOverlay*>(Qt::FindDirectChildrenOnly))
        old->finish();
    // A later transition begun in the same turn replaces this one; it starts from
    // the same old look (the cover below shows it).
    const int generation = container->property(kGeneration).toInt() + 1;
    container->setProperty(kGeneration, generation);
    const QPixmap before = container->grab();
    // The old look stays on top while the changes of this turn are made.
    auto* cover = new QLabel(container);
    cover->setObjectName(QLatin1String(kCover));
    cover->setPixmap(before);
    cover->setGeometry(container->rect());
    cover->show();
    cover->raise();
    QPointer<QWidget> guard(container);
    QPointer<QLabel> coverGuard(cover);
    QTimer::singleShot(0, container,
                       [guard, coverGuard, before, transition, seconds, generation,
                        completion = std::move(completion)]() mutable {
                           // The cover has to go before the grab below, or the new picture would
                           // show the old look.
                           if (coverGuard) coverGuard->hide();
                           if (!guard) return;
                           if (guard->property(kGeneration).toInt() != generation) {
                               delete coverGuard.data();
                               if (completion) completion();
                               return;
                           }
                           const QPixmap after = guard->grab();
                           delete coverGuard.data();
                           auto* overlay = new TransitionOverlay(guard, before, after, transition);
                           // Whole milliseconds, at least one: 0.5 s gives 500, while 0.0004 s
                           // would give 0 and becomes 1.
                           overlay->play(std::max(1, int(seconds * 1000)), std::move(completion));
                       });
}

}  // namespace jl::ui

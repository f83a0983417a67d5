#pragma once
#include <QWidget>
#include <functional>

#include "transitions.h"

namespace jl::ui {

// A transition of `container` from its look now to its look once the current
// turn of the main loop is over: what a navigation delegate starts in its
// will-show call, so that the push or pop that follows is what the transition
// shows. Until then the container keeps showing its old look. The completion
// runs when the transition ends (in zero-duration mode on the next turn).
void beginTransition(QWidget* container, double seconds, ViewAnimationTransition transition,
                     std::function<void()> completion = {});

// Whether a transition begun this turn covers `w` or a view around it.
bool transitionPending(QWidget* w);

}  // namespace jl::ui

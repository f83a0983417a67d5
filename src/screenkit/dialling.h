#pragma once
#include <QString>

namespace jl {

// Dials a number as written, for every screen that dials one: through the
// desktop's dialler (an alert when the desktop has none), or, when the number
// cannot be dialled as written (a word between numbers, a second number, a
// character no dialler takes), an alert that says so and names it.
void dialOrSay(const QString& number);

// The alert dialOrSay shows for a number that cannot be dialled.
void sayCannotDial(const QString& number);

}  // namespace jl

#pragma once
#include <QStringView>
#include <optional>

namespace jl {

// A text from outside read as a decimal number (the C locale, blanks around it
// allowed): its value, which may be infinite or not a number ("nan", "inf",
// "Infinity", or a number beyond what a double holds, as infinite); none for a
// text that is no number at all (words, an empty text).
std::optional<double> numberInText(QStringView text);

}  // namespace jl

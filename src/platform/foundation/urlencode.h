#pragma once
#include <QString>

namespace jl {

// Percent-encodes one value for a URL query or path segment. Letters, digits and
// "-._~" stay as they are, so codes, numbers and dates encode to themselves;
// everything else (including "&", "=", "#", "+", "/", spaces) is escaped as UTF-8.
QString percentEncode(const QString& value);
QString percentDecode(const QString& value);

}  // namespace jl

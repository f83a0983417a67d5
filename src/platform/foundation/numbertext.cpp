#include "platform/foundation/numbertext.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace jl {

std::optional<double> numberInText(QStringView text) {
    const QStringView t = text.trimmed();
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (ok) return v;
    // Qt reads "nan" and "inf" but answers a number too large for a double as
    // not read (giving it as infinite), and does not know "Infinity".
    if (std::isinf(v)) return v;
    QStringView unsigned_ = t;
    const bool negative = t.startsWith(u'-');
    if (negative || t.startsWith(u'+')) unsigned_ = t.mid(1);
    if (unsigned_.compare(u"infinity", Qt::CaseInsensitive) == 0)
        return negative ? -std::numeric_limits<double>::infinity()
                        : std::numeric_limits<double>::infinity();
    return std::nullopt;
}

}  // namespace jl

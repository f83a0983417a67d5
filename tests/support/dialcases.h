#pragma once
#include <QString>
#include <QUrl>
#include <vector>

#include "platform/foundation/strings.h"
#include "platform/ui/alertview.h"

namespace jltest {

// Numbers as answers and bookings write them, and the address each dials (fully
// encoded); nullptr where nothing may open. Every screen that dials runs the
// whole table through its own widgets.
struct DialCase {
    const char* written;
    const char* dialled;
};

inline constexpr DialCase kDialCases[] = {
    {"(555) 12 34", "tel:(555)1234"},
    {"+1 800 433-7300", "tel:+1800433-7300"},
    {"555.123.4567", "tel:555.123.4567"},
    {"*72#", "tel:*72%23"},
    // Letters are keypad digits.
    {"1-800-FLY-DELTA", "tel:1-800-359-33582"},
    {"1 800 fly delta", "tel:180035933582"},
    {"1-800-FLY-FAST", "tel:1-800-359-3278"},
    // A label after the number is not dialled.
    {"555 1234 (main)", "tel:5551234"},
    {"+1 800 433 7300 (AA)", "tel:+18004337300"},
    {"555-1234 main office", "tel:555-1234"},
    // Extensions.
    {"555 1234 ext. 12", "tel:5551234;ext=12"},
    {"555-1234 EXT 7", "tel:555-1234;ext=7"},
    {"555-1234x12", "tel:555-1234;ext=12"},
    {"+1 (800) 555-0199 x 3", "tel:+1(800)555-0199;ext=3"},
    // Anything else left: nothing dials.
    {"1-800-FLY ext. 2#", nullptr},
    {"555-0199 x", nullptr},
    {"555 1234 or 555 9999", nullptr},
    {"911 or 112", nullptr},
    {"0800 55 55;rm -rf", nullptr},
    {"+1 (800) 555-0199 <script>", nullptr},
    {"1+800 555", nullptr},
    {"call us", nullptr},
    {"Tel: 555 1234", nullptr},
    {"\xef\xbc\x95\xef\xbc\x95\xef\xbc\x95 1234", nullptr},  // full-width digits
};

// What a case expects to be opened, as the recorded addresses are compared.
inline std::vector<QString> dialledFor(const DialCase& c) {
    if (!c.dialled) return {};
    return {QString::fromLatin1(c.dialled)};
}

// Whether an alert says that `c`'s number cannot be dialled; every alert is
// closed after.
inline bool saidCannotDial(const DialCase& c) {
    const QString expected =
        jl::trf(QStringLiteral("CannotDial"), QString::fromUtf8(c.written).trimmed());
    bool said = false;
    for (auto* box : jl::ui::AlertView::visibleAlerts()) said |= box->message() == expected;
    jl::ui::AlertView::dismissAll();
    return said;
}

inline std::vector<QString> encoded(const std::vector<QUrl>& urls) {
    std::vector<QString> out;
    for (const QUrl& u : urls) out.push_back(u.toString(QUrl::FullyEncoded));
    return out;
}

}  // namespace jltest

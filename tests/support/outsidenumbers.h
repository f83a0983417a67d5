#pragma once
#include <limits>

namespace jltest {

// Numbers a file or an answer may hold where a reader takes a time (seconds) or a
// whole number, and whether each fits: as seconds, whether its milliseconds fit
// a 64-bit whole number; as it is, whether it does. Every reader of such a field
// runs the whole table: one that does not fit is read as the field's missing value.
struct OutsideNumber {
    const char* text;  // as a file or an answer writes it
    double value;
    bool msecsFit;
    bool wholeFits;
};

inline constexpr double kInf = std::numeric_limits<double>::infinity();

inline constexpr OutsideNumber kOutsideNumbers[] = {
    {"1e300", 1e300, false, false},
    {"-1e300", -1e300, false, false},
    {"inf", kInf, false, false},
    {"-inf", -kInf, false, false},
    {"nan", std::numeric_limits<double>::quiet_NaN(), false, false},
    {"9.3e15", 9.3e15, false, true},
    {"-9.3e15", -9.3e15, false, true},
    {"1e30", 1e30, false, false},
    // Ordinary values.
    {"1308124800", 1308124800, true, true},  // 2011-06-15 08:00 UTC
    {"1308232800.5", 1308232800.5, true, true},
    {"-86400", -86400, true, true},
};

}  // namespace jltest

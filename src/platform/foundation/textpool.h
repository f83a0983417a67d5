#pragma once
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

namespace jl {

// The texts of one answer as strings, made once each where they come again: a
// reader of a large answer meets the same codes, names, dates and flags over and
// over, and a short text it has met recently is handed out as a copy of the string
// made then (shared, as QString copies are) instead of a new one. Longer texts and
// texts that do not come again cost one hash over a plain conversion.
class TextPool {
public:
    // Texts longer than this are always made anew.
    static constexpr std::size_t kMaxPooled = 32;

    TextPool();
    ~TextPool();
    TextPool(const TextPool&) = delete;
    TextPool& operator=(const TextPool&) = delete;

    // The UTF-8 bytes as a string, as QString::fromUtf8 makes it.
    QString text(std::string_view utf8);

private:
    struct Slot {
        std::uint8_t size = 0;
        char bytes[kMaxPooled];
        QString text;  // null while the slot is free
    };
    static constexpr std::size_t kSlots = 512;
    std::unique_ptr<std::array<Slot, kSlots>> slots_;
};

}  // namespace jl

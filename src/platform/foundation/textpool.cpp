/*
 * Turns UTF-8 bytes into strings through a small cache in which a short text has a single possible
 * slot, so a newcomer that hashes there replaces the older text without any search or eviction
 * list.
 */
#include "textpool.h"

#include <cstring>

namespace jl {

TextPool::TextPool() : slots_(std::make_unique<std::array<Slot, kSlots>>()) {}
TextPool::~TextPool() = default;

QString TextPool::text(std::string_view utf8) {
    if (utf8.empty() || utf8.size() > kMaxPooled)
        return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    // FNV-1a over the bytes picks the one slot the text may sit in.
    std::uint32_t h = 2166136261u;
    for (char c : utf8) h = (h ^ std::uint8_t(c)) * 16777619u;
    Slot& s = (*slots_)[h % kSlots];
    if (!s.text.isNull() && s.size == utf8.size() &&
        std::memcmp(s.bytes, utf8.data(), utf8.size()) == 0)
        return s.text;
    s.text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    // The cast cannot lose anything: texts longer than kMaxPooled, 32 bytes, have already returned
    // above.
    s.size = std::uint8_t(utf8.size());
    std::memcpy(s.bytes, utf8.data(), utf8.size());
    return s.text;
}

}  // namespace jl

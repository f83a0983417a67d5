#include "platform/foundation/plistbounds.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/foundation/binaryplist.h"

namespace jl {
namespace {

// The binary form: the tree walked from the top object as a reader builds it, one
// step a value, without recursion. A list this reader cannot open, or one that
// refers past its objects, is refused: nothing bounds it.
bool binaryWithinBounds(const QByteArray& bytes, int maxDepth, qint64 maxValues) {
    using Kind = BinaryPlist::Kind;
    BinaryPlist plist;
    if (!plist.open(bytes)) return false;
    struct Step {
        uint32_t ref;
        int depth;  // containers around the value
    };
    std::vector<Step> waiting{{plist.top(), 0}};
    qint64 values = 0;
    while (!waiting.empty()) {
        const Step step = waiting.back();
        waiting.pop_back();
        if (++values > maxValues) return false;
        const BinaryPlist::Object o = plist.object(step.ref);
        if (o.kind != Kind::Array && o.kind != Kind::Dict && o.kind != Kind::Set) continue;
        if (step.depth + 1 > maxDepth) return false;
        const uint64_t refs = o.kind == Kind::Dict ? 2 * o.count : o.count;
        if (refs > uint64_t(maxValues - values - qint64(waiting.size()))) return false;
        const bool inside = plist.eachRef(o, 0, refs, [&](uint64_t, uint32_t ref) {
            waiting.push_back({ref, step.depth + 1});
        });
        if (!inside) return false;
    }
    return true;
}

// The XML form: the nesting of its array and dict elements, read as libplist
// reads the tags (comments, CDATA sections, processing instructions and the
// DOCTYPE passed over; double quotes inside a tag hide a '>').
bool xmlWithinBounds(const QByteArray& bytes, int maxDepth) {
    const char* p = bytes.constData();
    const char* const end = p + bytes.size();
    auto startsWith = [&](std::string_view s) {
        return size_t(end - p) >= s.size() && std::memcmp(p, s.data(), s.size()) == 0;
    };
    auto skipPast = [&](std::string_view s) {
        const char* at = std::search(p, end, s.begin(), s.end());
        p = at == end ? end : at + s.size();
    };
    auto isContainer = [](std::string_view name) { return name == "dict" || name == "array"; };
    int depth = 0;
    while (p < end) {
        p = static_cast<const char*>(std::memchr(p, '<', size_t(end - p)));
        if (!p) break;
        ++p;
        if (startsWith("!--")) {
            skipPast("-->");
        } else if (startsWith("![CDATA[")) {
            skipPast("]]>");
        } else if (startsWith("?")) {
            skipPast("?>");
        } else if (startsWith("!")) {
            skipPast(">");
        } else {
            const bool closing = startsWith("/");
            if (closing) ++p;
            const char* name = p;
            while (p < end && !std::strchr(" \r\n\t<>/", *p)) ++p;
            const std::string_view tag(name, size_t(p - name));
            // The tag's end, past any quoted text.
            while (p < end && *p != '>' && *p != '<') {
                if (*p == '"') {
                    const void* close = std::memchr(p + 1, '"', size_t(end - p - 1));
                    p = close ? static_cast<const char*>(close) : end;
                }
                if (p < end) ++p;
            }
            if (p >= end || *p != '>') continue;
            const bool empty = p[-1] == '/';
            ++p;
            if (!isContainer(tag) || empty) continue;
            if (closing) {
                depth = std::max(depth - 1, 0);
            } else if (++depth > maxDepth) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

bool plistWithinBounds(const QByteArray& bytes, int maxDepth, qint64 maxValues) {
    static constexpr std::string_view kBinaryMagic = "bplist00";
    if (bytes.startsWith(QByteArrayView(kBinaryMagic.data(), qsizetype(kBinaryMagic.size()))))
        return binaryWithinBounds(bytes, maxDepth, maxValues);
    return xmlWithinBounds(bytes, maxDepth);
}

}  // namespace jl

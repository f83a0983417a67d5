#pragma once
#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace jl {

// A reader of the binary property-list format ("bplist00") straight from the
// bytes, for keyed-archive decoding and for the bounds check of a property list
// (plistbounds.h): no tree is built, an object is looked at only when the reader
// follows a reference to it, and nothing is copied but the texts and data that end
// up in records.
//
// Every read is bounded by the bytes: the trailer, the offset table, each offset,
// each object's length and each reference index are checked before use. An object
// that fails a check reads as Invalid. Containers are never walked recursively
// here, so neither nesting nor objects shared along many paths cost more than the
// decoder's own walk (which caps depth and total work).
class BinaryPlist {
public:
    enum class Kind : uint8_t {
        Invalid,
        Bool,
        Int,
        Real,
        Date,
        Data,
        Ascii,
        Utf16,
        Uid,
        Array,
        Dict,
        Set,  // a set or an ordered set: references, as an array's
        Other
    };
    struct Object {
        Kind kind = Kind::Invalid;
        uint64_t value = 0;             // Bool, Int, Uid
        double real = 0;                // Real, Date (seconds since 2001-01-01)
        const uint8_t* body = nullptr;  // Data, Ascii, Utf16, Array, Dict
        uint64_t count = 0;             // bytes, characters, elements or key/value pairs
    };
    static constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();

    // Checks the header, the trailer and the offset table.
    bool open(const QByteArray& bytes) {
        data_ = reinterpret_cast<const uint8_t*>(bytes.constData());
        const uint64_t size = uint64_t(bytes.size());
        if (size < 8 + 1 + 32 || std::memcmp(data_, "bplist00", 8) != 0) return false;
        const uint8_t* trailer = data_ + size - 32;
        offsetSize_ = trailer[6];
        refSize_ = trailer[7];
        const uint64_t objects = be(trailer + 8, 8);
        const uint64_t top = be(trailer + 16, 8);
        const uint64_t table = be(trailer + 24, 8);
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) return false;
        if (objects == 0 || top >= objects || table < 9 || table > size - 32) return false;
        if (objects > (size - 32 - table) / offsetSize_)
            return false;  // the table runs past the trailer
        if (refSize_ < 8 && objects > (uint64_t(1) << (8 * refSize_))) return false;
        count_ = uint32_t(objects);  // fewer than the bytes, so it fits
        top_ = uint32_t(top);
        table_ = data_ + table;
        end_ = table_;  // objects lie between the header and the offset table
        return true;
    }

    uint32_t objectCount() const { return count_; }
    uint32_t top() const { return top_; }
    uint8_t refSize() const { return refSize_; }

    // References from..from+n of a container's body (keys, then values), each handed
    // to f(i, reference); false (at once) when one points past the objects.
    template <class F>
    bool eachRef(const Object& container, uint64_t from, uint64_t n, F&& f) const {
        const uint8_t* at = container.body + from * refSize_;
        switch (refSize_) {  // one loop per width the writers use
            case 1:
                for (uint64_t i = 0; i < n; ++i)
                    if (!take(i, at[i], f)) return false;
                return true;
            case 2:
                for (uint64_t i = 0; i < n; ++i)
                    if (!take(i, uint64_t(at[2 * i]) << 8 | at[2 * i + 1], f)) return false;
                return true;
            default:
                for (uint64_t i = 0; i < n; ++i)
                    if (!take(i, be(at + i * refSize_, refSize_), f)) return false;
                return true;
        }
    }

    Object object(uint32_t index) const {
        Object o;
        if (index >= count_) return o;
        const uint64_t offset = be(table_ + uint64_t(index) * offsetSize_, offsetSize_);
        if (offset < 8 || offset >= uint64_t(end_ - data_)) return o;
        const uint8_t* p = data_ + offset;
        const uint8_t marker = *p++;
        const uint8_t info = marker & 0x0f;
        switch (marker >> 4) {
            case 0x0:
                if (marker == 0x08 || marker == 0x09) {
                    o.kind = Kind::Bool;
                    o.value = marker == 0x09;
                } else {
                    o.kind = Kind::Other;
                }
                return o;
            case 0x1: {  // whole number of 1, 2, 4 or 8 bytes; of 16, the low 8 bytes
                if (info > 4) return o;
                const uint64_t n = uint64_t(1) << info;
                if (uint64_t(end_ - p) < n) return o;
                o.kind = Kind::Int;
                o.value = n == 16 ? be(p + 8, 8) : be(p, int(n));
                return o;
            }
            case 0x2:  // real of 4 or 8 bytes
            case 0x3:  // date: a real of 8 bytes
                if ((marker >> 4) == 0x3 ? marker != 0x33 : (info != 2 && info != 3)) return o;
                if (uint64_t(end_ - p) < (uint64_t(1) << info)) return o;
                o.kind = (marker >> 4) == 0x3 ? Kind::Date : Kind::Real;
                o.real = info == 2 ? double(std::bit_cast<float>(uint32_t(be(p, 4))))
                                   : std::bit_cast<double>(be(p, 8));
                return o;
            case 0x4:
                return sized(o, Kind::Data, info, p, 1);
            case 0x5:
                return sized(o, Kind::Ascii, info, p, 1);
            case 0x6:
                return sized(o, Kind::Utf16, info, p, 2);
            case 0x8:  // UID of 1 to 8 bytes
                if (info > 7 || uint64_t(end_ - p) < uint64_t(info) + 1) return o;
                o.kind = Kind::Uid;
                o.value = be(p, info + 1);
                return o;
            case 0xA:
                return sized(o, Kind::Array, info, p, refSize_);
            case 0xB:
            case 0xC:
                return sized(o, Kind::Set, info, p, refSize_);
            case 0xD:
                return sized(o, Kind::Dict, info, p, 2 * uint64_t(refSize_));
            default:
                o.kind = Kind::Other;
                return o;
        }
    }

    // The target of a UID object, without the rest of object(); false when the
    // object is no UID (or is damaged).
    bool uid(uint32_t index, uint64_t* out) const {
        if (index >= count_) return false;
        const uint64_t offset = be(table_ + uint64_t(index) * offsetSize_, offsetSize_);
        if (offset < 8 || offset >= uint64_t(end_ - data_)) return false;
        const uint8_t* p = data_ + offset;
        const uint8_t marker = *p++;
        const int n = (marker & 0x0f) + 1;
        if ((marker >> 4) != 0x8 || n > 8 || end_ - p < n) return false;
        *out = be(p, n);
        return true;
    }

    // Whether object `index`, as a key, may equal name (UTF-8 without a NUL): false
    // only for a text in ASCII bytes that differs from it up to its first NUL,
    // found from the object's bytes without reading the rest of it.
    bool mayName(uint32_t index, std::string_view name) const {
        if (index >= count_) return true;
        const uint64_t offset = be(table_ + uint64_t(index) * offsetSize_, offsetSize_);
        if (offset < 8 || offset >= uint64_t(end_ - data_)) return true;
        const uint8_t* p = data_ + offset;
        const uint8_t marker = *p++;
        if ((marker >> 4) != 0x5) return true;
        uint64_t n = marker & 0x0f;
        if (n == 0x0f) {
            if (p >= end_ || (*p >> 4) != 0x1 || (*p & 0x0f) > 3) return true;
            const int bytes = 1 << (*p & 0x0f);
            ++p;
            if (end_ - p < bytes) return true;
            n = be(p, bytes);
            p += bytes;
        }
        if (n > uint64_t(end_ - p)) return true;
        const size_t m = name.size();
        if (n < m || (n > m && p[m] != 0)) return false;
        return std::memcmp(p, name.data(), m) == 0;
    }

    // Element i of an array, key i of a dictionary (value: false) or its value
    // (value: true); kNone when the reference points past the objects.
    uint32_t ref(const Object& container, uint64_t i, bool value = false) const {
        if (i >= container.count) return kNone;
        if (value) i += container.count;
        const uint64_t r = be(container.body + i * refSize_, refSize_);
        return r < count_ ? uint32_t(r) : kNone;
    }

    // A text object in UTF-8 up to its first NUL (the form keys compare in), or
    // nullopt when the object is no text. ASCII texts are answered in place.
    std::optional<std::string_view> keyText(const Object& o, std::string& scratch,
                                            bool* inBytes = nullptr) const {
        std::string_view s;
        if (o.kind == Kind::Ascii) {
            if (inBytes) *inBytes = true;
            s = std::string_view(reinterpret_cast<const char*>(o.body), size_t(o.count));
        } else if (o.kind == Kind::Utf16) {
            scratch = toQString(o).toStdString();
            s = scratch;
        } else {
            return std::nullopt;
        }
        const size_t nul = s.find('\0');
        return nul == std::string_view::npos ? s : s.substr(0, nul);
    }

    // A text object (Ascii or Utf16) as a QString, never null.
    static QString toQString(const Object& o) {
        QString s;
        if (o.kind == Kind::Ascii) {
            s = QString::fromUtf8(reinterpret_cast<const char*>(o.body), qsizetype(o.count));
        } else {
            s.resize(qsizetype(o.count));
            char16_t* out = reinterpret_cast<char16_t*>(s.data());
            for (uint64_t i = 0; i < o.count; ++i)
                out[i] = char16_t(o.body[2 * i] << 8 | o.body[2 * i + 1]);
        }
        if (s.isNull()) s = QStringLiteral("");
        return s;
    }

private:
    template <class F>
    bool take(uint64_t i, uint64_t r, F& f) const {
        if (r >= count_) return false;
        f(i, uint32_t(r));
        return true;
    }

    static uint64_t be(const uint8_t* p, int n) {
        switch (n) {  // the widths writers use, read whole
            case 1:
                return p[0];
            case 2:
                return uint64_t(p[0]) << 8 | p[1];
            case 4: {
                uint32_t v;
                std::memcpy(&v, p, 4);
                return qFromBigEndian(v);
            }
            case 8: {
                uint64_t v;
                std::memcpy(&v, p, 8);
                return qFromBigEndian(v);
            }
            default: {
                uint64_t v = 0;
                for (int i = 0; i < n; ++i) v = v << 8 | p[i];
                return v;
            }
        }
    }

    // An object of `count` units of `unit` bytes; count is the low nibble, or a
    // whole-number object after the marker when the nibble is 0xF.
    Object& sized(Object& o, Kind kind, uint8_t info, const uint8_t* p, uint64_t unit) const {
        uint64_t n = info;
        if (info == 0x0f) {
            if (p >= end_ || (*p >> 4) != 0x1 || (*p & 0x0f) > 3) return o;
            const int bytes = 1 << (*p & 0x0f);
            ++p;
            if (end_ - p < bytes) return o;
            n = be(p, bytes);
            p += bytes;
        }
        if (n > uint64_t(end_ - p) / unit) return o;
        o.kind = kind;
        o.body = p;
        o.count = n;
        return o;
    }

    const uint8_t* data_ = nullptr;
    const uint8_t* table_ = nullptr;
    const uint8_t* end_ = nullptr;
    uint8_t offsetSize_ = 0, refSize_ = 0;
    uint32_t count_ = 0, top_ = 0;
};

}  // namespace jl

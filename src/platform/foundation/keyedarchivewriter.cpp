#include "platform/foundation/keyedarchive.h"
#include "platform/foundation/keyedarchiveformat.h"

#include <plist/plist.h>

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimeZone>
#include <QtEndian>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace jl {

using namespace archiveformat;

// ---------------------------------------------------------------- encoding

// A binary property list written straight into its bytes. Each scalar (text,
// number, UID, data) is kept once however often it is used; containers are
// written as their references. Texts are ASCII where they can be, else UTF-16;
// texts and keys end at their first NUL, as with libplist, which reads these
// files in the tests and in jetlore-inspect.
class PlistWriter {
public:
    using Ref = uint32_t;

private:
    static constexpr size_t kNoBody = std::numeric_limits<size_t>::max();
    struct KeySlot {
        const void* at = nullptr;
        qsizetype size = 0;
        Ref ref = 0;
        // Where the bytes of the text `ref` names were written, when the slot was
        // taken for a name given as bytes (kNoBody otherwise).
        size_t body = kNoBody;
    };

public:
    // A text; `shared`: kept once however often it is written (an archive's
    // texts are shared by the archive's own map, which asks with false).
    Ref string(QStringView s, bool shared = true) {
        // A text ends at its first NUL. Whether it has one and whether it is ASCII
        // are found in one pass (the common text has no NUL), and its units are
        // written in place: loops the compiler turns into vector code.
        const char16_t* units = s.utf16();
        qsizetype n = s.size();
        char16_t any = 0;
        bool nul = false;
        for (qsizetype i = 0; i < n; ++i) {
            any |= units[i];
            nul |= units[i] == 0;
        }
        if (nul) {
            n = s.indexOf(QChar(0));
            any = 0;
            for (qsizetype i = 0; i < n; ++i) any |= units[i];
        }
        const bool ascii = any < 0x80;
        scratch_.clear();
        head(ascii ? 0x50 : 0x60, uint64_t(n));
        const size_t at = scratch_.size();
        if (ascii) {
            scratch_.resize(at + size_t(n));
            char* out = scratch_.data() + at;
            for (qsizetype i = 0; i < n; ++i) out[i] = char(units[i]);
        } else {
            scratch_.resize(at + 2 * size_t(n));
            char* out = scratch_.data() + at;
            for (qsizetype i = 0; i < n; ++i) {
                out[2 * i] = char(units[i] >> 8);
                out[2 * i + 1] = char(units[i] & 0xff);
            }
        }
        return shared ? scalar() : unshared();
    }
    Ref string(const char* latin1) { return string(QString::fromLatin1(latin1)); }
    // A key: ASCII names (all of ours) are written from their bytes as they stand.
    Ref key(const ArchiveKey& k) {
        // A name comes again at the same address (a field table's, a literal, a
        // QString's text): found there, checked against the text written for it.
        const char* at = nullptr;
        qsizetype size = 0;
        if (k.bytes(&at, &size)) {
            KeySlot* slot = keySlot(at, size);
            // The text a slot names was checked to be these bytes' text when the
            // slot took it, and written bytes never change: only the bytes at the
            // address are compared again (they may have changed in place).
            if (slot && slot->ref != kNone && slot->body != kNoBody &&
                std::memcmp(bytes_.data() + slot->body, at, size_t(size)) == 0)
                return slot->ref;
            const Ref r = keyOf(k);
            if (slot && writtenAs(r, at, size)) {
                slot->ref = r;
                slot->body = objects_[r].end - size_t(size);
            }
            return r;
        }
        const QString text = k.toString();
        const QStringView name(text);
        KeySlot* slot = keySlot(name.data(), name.size());
        if (slot && slot->ref != kNone && writtenAs(slot->ref, name)) return slot->ref;
        const Ref r = keyOf(k);
        if (slot && writtenAs(r, name)) {
            slot->ref = r;
            slot->body = kNoBody;
        }
        return r;
    }

private:
    // The short ASCII text written for a key: its marker, then its bytes.
    bool shortAscii(Ref r, qsizetype size, const char** body) const {
        const Object& o = objects_[r];
        if (o.container || size >= 15 || o.end - o.begin != size_t(size) + 1 ||
            uint8_t(bytes_[o.begin]) != (0x50 | size))
            return false;
        *body = bytes_.data() + o.begin + 1;
        return true;
    }
    // Whether object r is the ASCII text of these bytes.
    bool writtenAs(Ref r, const char* at, qsizetype size) {
        const char* body = nullptr;
        if (shortAscii(r, size, &body)) return std::memcmp(body, at, size_t(size)) == 0;
        const Object& o = objects_[r];
        if (o.container || o.end - o.begin < size_t(size) + 1) return false;
        body = bytes_.data() + o.end - size;
        // The marker and count head() writes, put aside in place.
        char marker[16];
        const size_t n = size_t(putHead(marker, 0x50, uint64_t(size)) - marker);
        return o.end - o.begin == n + size_t(size) &&
               std::memcmp(bytes_.data() + o.begin, marker, n) == 0 &&
               std::memcmp(body, at, size_t(size)) == 0;
    }
    // Whether object r is the ASCII text of these characters (short names only).
    bool writtenAs(Ref r, QStringView name) const {
        const char* body = nullptr;
        if (!shortAscii(r, name.size(), &body)) return false;
        for (qsizetype i = 0; i < name.size(); ++i)
            if (name[i].unicode() != char16_t(static_cast<unsigned char>(body[i]))) return false;
        return true;
    }
    // The slot of the name at this address and length (found or taken), or none
    // when the table is full or the name has no address.
    KeySlot* keySlot(const void* at, qsizetype size) {
        if (!at) return nullptr;
        const size_t mask = kKeySlots - 1;
        size_t i = size_t((quintptr(at) * 0x9E3779B97F4A7C15ull) >> 40) & mask;
        for (size_t probes = 0; probes < kKeySlots; ++probes, i = (i + 1) & mask) {
            KeySlot& slot = keySlots_[i];
            if (slot.at == at && slot.size == size) return &slot;
            if (!slot.at) {
                if (keySlotsUsed_ * 2 >= kKeySlots) return nullptr;
                ++keySlotsUsed_;
                slot = {at, size, kNone, kNoBody};
                return &slot;
            }
        }
        return nullptr;
    }
    Ref keyOf(const ArchiveKey& k) {
        char buffer[128];
        QByteArray spill;
        std::string_view u = k.utf8(buffer, sizeof buffer, spill);
        if (const size_t nul = u.find('\0'); nul != std::string_view::npos) u = u.substr(0, nul);
        for (char c : u)
            if (static_cast<unsigned char>(c) >= 0x80)
                return string(QString::fromUtf8(u.data(), qsizetype(u.size())));
        scratch_.clear();
        head(0x50, uint64_t(u.size()));
        scratch_.append(u);
        return scalar();
    }

public:
    Ref integer(uint64_t v) {
        scratch_.clear();
        // The smallest width that holds it; a negative number (a qint64 passed as
        // its bits) takes all 8 bytes.
        if (v <= 0xff) {
            scratch_.push_back(char(0x10));
            bigEndian(v, 1);
        } else if (v <= 0xffff) {
            scratch_.push_back(char(0x11));
            bigEndian(v, 2);
        } else if (v <= 0xffffffffu) {
            scratch_.push_back(char(0x12));
            bigEndian(v, 4);
        } else {
            scratch_.push_back(char(0x13));
            bigEndian(v, 8);
        }
        return scalar();
    }
    Ref real(double d) {
        scratch_.clear();
        scratch_.push_back(char(0x23));
        bigEndian(std::bit_cast<uint64_t>(d), 8);
        return scalar();
    }
    Ref boolean(bool b) {
        scratch_.assign(1, char(b ? 0x09 : 0x08));
        return scalar();
    }
    Ref uid(uint64_t v) {
        // The archive's own references are small and dense: kept by number.
        const bool dense = v < (uint64_t(1) << 24);
        if (dense && v < uids_.size() && uids_[v] != kNone) return uids_[v];
        int n = 1;
        while (n < 8 && (v >> (8 * n)) != 0) ++n;
        scratch_.assign(1, char(0x80 | (n - 1)));
        bigEndian(v, n);
        // A dense one is kept once by its number above: no search by its bytes.
        const Ref r = dense ? unshared() : scalar();
        if (dense) {
            if (v >= uids_.size()) uids_.resize(size_t(v) * 2 + 16, kNone);
            uids_[v] = r;
        }
        return r;
    }
    Ref data(const QByteArray& d) {
        scratch_.clear();
        head(0x40, uint64_t(d.size()));
        scratch_.append(d.constData(), size_t(d.size()));
        return scalar();
    }

    // An empty array or dictionary, filled by append() or set().
    Ref array() { return container(false); }
    Ref dictionary() { return container(true); }
    void append(Ref array, Ref item) { objects_[array].refs.push_back(item); }
    // Room for `n` entries of a dictionary, and the number it holds.
    void reserve(Ref dict, uint32_t n) { objects_[dict].refs.reserve(2 * size_t(n)); }
    uint32_t entries(Ref dict) const { return uint32_t(objects_[dict].refs.size() / 2); }
    // A key set again keeps its place and takes the new value.
    void set(Ref dict, Ref key, Ref value) {
        Object& o = objects_[dict];
        // The keys set so far, by a bit each (key % 256): a key whose bit is clear
        // is new to the dictionary, without a search.
        uint64_t& word = keyBits_[o.begin][(key >> 6) & 3];
        const uint64_t bit = uint64_t(1) << (key & 63);
        if (word & bit) {
            for (size_t i = 0; i < o.refs.size(); i += 2)
                if (o.refs[i] == key) {
                    o.refs[i + 1] = value;
                    return;
                }
        }
        word |= bit;
        o.refs.push_back(key);
        o.refs.push_back(value);
    }
    void set(Ref dict, const char* key, Ref value) { set(dict, string(key), value); }

    QByteArray finish(Ref top) {
        const uint64_t count = objects_.size();
        const int refSize = widthOf(count);
        // The objects' bytes first, then the offset table and the trailer, written
        // in place into a buffer of their exact size.
        uint64_t table = 8;
        for (const Object& o : objects_) {
            if (!o.container) {
                table += o.end - o.begin;
                continue;
            }
            const uint64_t n = o.dict ? o.refs.size() / 2 : o.refs.size();
            table += headSize(n) + o.refs.size() * uint64_t(refSize);
        }
        const int offsetSize = widthOf(table);
        QByteArray out(qsizetype(table + count * uint64_t(offsetSize) + 32), Qt::Uninitialized);
        char* const begin = out.data();
        char* p = begin;
        char* offsets = begin + table;
        std::memcpy(p, "bplist00", 8);
        p += 8;
        for (const Object& o : objects_) {
            offsets = putBigEndian(offsets, uint64_t(p - begin), offsetSize);
            if (!o.container) {
                std::memcpy(p, bytes_.data() + o.begin, o.end - o.begin);
                p += o.end - o.begin;
                continue;
            }
            const uint64_t n = o.dict ? o.refs.size() / 2 : o.refs.size();
            p = putHead(p, o.dict ? 0xD0 : 0xA0, n);
            if (o.dict) {
                p = putRefs(p, o.refs, 0, 2, refSize);
                p = putRefs(p, o.refs, 1, 2, refSize);
            } else {
                p = putRefs(p, o.refs, 0, 1, refSize);
            }
        }
        std::memset(offsets, 0, 6);
        offsets[6] = char(offsetSize);
        offsets[7] = char(refSize);
        offsets = putBigEndian(offsets + 8, count, 8);
        offsets = putBigEndian(offsets, top, 8);
        putBigEndian(offsets, table, 8);
        return out;
    }

private:
    struct Object {
        bool container = false, dict = false;
        size_t begin = 0, end = 0;  // a scalar's bytes in bytes_; a dictionary's key bits
        std::vector<Ref> refs;      // an array's items; a dictionary's keys and values in turn
    };

    static int widthOf(uint64_t v) {
        return v <= 0xff ? 1 : v <= 0xffff ? 2 : v <= 0xffffffffu ? 4 : 8;
    }
    static char* putBigEndian(char* p, uint64_t v, int n) {
        for (int i = n - 1; i >= 0; --i) *p++ = char((v >> (8 * i)) & 0xff);
        return p;
    }
    // Every `step`th reference from `first` on, each in `width` bytes: one loop
    // per width, so that the common widths are written without a loop per byte.
    static char* putRefs(char* p, const std::vector<Ref>& refs, size_t first, size_t step,
                         int width) {
        const size_t n = refs.size();
        switch (width) {
            case 1:
                for (size_t i = first; i < n; i += step) *p++ = char(refs[i] & 0xff);
                return p;
            case 2:
                for (size_t i = first; i < n; i += step, p += 2) {
                    p[0] = char((refs[i] >> 8) & 0xff);
                    p[1] = char(refs[i] & 0xff);
                }
                return p;
            default:
                for (size_t i = first; i < n; i += step) p = putBigEndian(p, refs[i], width);
                return p;
        }
    }
    // The bytes head() writes for a count, and the same written at p.
    static uint64_t headSize(uint64_t n) { return n < 15 ? 1 : 2 + uint64_t(widthOf(n)); }
    static char* putHead(char* p, uint8_t marker, uint64_t n) {
        if (n < 15) {
            *p++ = char(marker | n);
            return p;
        }
        *p++ = char(marker | 0x0f);
        const int w = widthOf(n);
        *p++ = char(0x10 | (w == 1 ? 0 : w == 2 ? 1 : w == 4 ? 2 : 3));
        return putBigEndian(p, n, w);
    }
    void bigEndian(uint64_t v, int n) {
        for (int i = n - 1; i >= 0; --i) scratch_.push_back(char((v >> (8 * i)) & 0xff));
    }
    // A marker with its count: in the low nibble, or as a whole number after it.
    void head(uint8_t marker, uint64_t n) {
        if (n < 15) {
            scratch_.push_back(char(marker | n));
            return;
        }
        scratch_.push_back(char(marker | 0x0f));
        const int w = widthOf(n);
        scratch_.push_back(char(0x10 | (w == 1 ? 0 : w == 2 ? 1 : w == 4 ? 2 : 3)));
        bigEndian(n, w);
    }
    Ref scalar() {
        auto it = scalars_.find(scratch_);
        if (it != scalars_.end()) return it->second;
        Object o;
        o.begin = bytes_.size();
        bytes_.append(scratch_);
        o.end = bytes_.size();
        const Ref r = Ref(objects_.size());
        objects_.push_back(std::move(o));
        scalars_.emplace(scratch_, r);
        return r;
    }
    Ref unshared() {
        Object o;
        o.begin = bytes_.size();
        bytes_.append(scratch_);
        o.end = bytes_.size();
        objects_.push_back(std::move(o));
        return Ref(objects_.size() - 1);
    }
    Ref container(bool dict) {
        Object o;
        o.container = true;
        o.dict = dict;
        if (dict) {  // its key bits
            o.begin = keyBits_.size();
            keyBits_.push_back({});
        }
        objects_.push_back(std::move(o));
        return Ref(objects_.size() - 1);
    }

    static constexpr Ref kNone = std::numeric_limits<Ref>::max();
    // The names' table by address and length (open addressing, half filled at most).
    static constexpr size_t kKeySlots = 1024;
    std::vector<KeySlot> keySlots_ = std::vector<KeySlot>(kKeySlots);
    size_t keySlotsUsed_ = 0;
    std::vector<std::array<uint64_t, 4>> keyBits_;  // of each dictionary
    std::vector<Ref> uids_;                         // the object of each UID written, by number
    std::vector<Object> objects_;
    std::string bytes_;    // the scalars' bytes, one after another
    std::string scratch_;  // the scalar being made
    std::unordered_map<std::string, Ref> scalars_;
};

struct KeyedEncoder::State {
    // A text met again as the same object (the same data) is found by its
    // address. A slot names only data that the table of texts below holds a copy
    // of, so that the address cannot come back with other contents while the
    // archive is written; it takes no reference of its own.
    struct TextSlot {
        const QChar* data = nullptr;
        qsizetype size = 0;
        uint64_t uid = 0;
    };
    static constexpr size_t kTextSlots = 512;
    std::vector<TextSlot> textSlots = std::vector<TextSlot>(kTextSlots);
    PlistWriter w;
    PlistWriter::Ref objects = 0;  // the "$objects" array
    uint64_t count = 0;
    QHash<QString, uint64_t> classUids;
    // Every text written, by contents: the texts with their hash and UID in the
    // order written, found through an open-addressing table (half filled at most)
    // of eight bytes a slot: the upper half of the text's hash and its place plus
    // one (0: free). A search reads the small slots and only the texts whose hash
    // half matches.
    struct TextEntry {
        size_t hash = 0;
        uint64_t uid = 0;
        QString text;
    };
    std::vector<TextEntry> texts;
    std::vector<uint64_t> textPlaces = std::vector<uint64_t>(1024);
    std::unordered_map<const Archivable*, uint64_t> objectUids;
    std::unordered_map<uint64_t, uint32_t> keysOfClass;  // by the class's UID
    std::vector<ArchivablePtr> retained;  // keeps objects alive so their addresses stay unique

    State() {
        objects = w.array();
        append(w.string("$null"));
    }

    uint64_t append(PlistWriter::Ref node) {
        w.append(objects, node);
        return count++;
    }

    // A text is written once into "$objects"; its UID is shared by every use.
    uint64_t stringUid(const QString& s) {
        // The same text object again (a value the reader shared between
        // records) is found by its address.
        TextSlot& slot = textSlots[(quintptr(s.constData()) >> 4) % kTextSlots];
        if (slot.data == s.constData() && slot.size == s.size() && !s.isEmpty()) return slot.uid;
        const TextEntry& e = stringUidByContents(s);
        // Only data the table holds: an equal text made on its own is found by
        // its contents each time (it is seldom met twice).
        if (e.text.constData() == s.constData()) slot = {s.constData(), s.size(), e.uid};
        return e.uid;
    }
    const TextEntry& stringUidByContents(const QString& s) {
        if ((texts.size() + 1) * 2 > textPlaces.size()) growTexts();
        const size_t h = textHash(s);
        const uint64_t tag = uint64_t(h) & ~uint64_t(0xffffffff);
        const size_t mask = textPlaces.size() - 1;
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            uint64_t& slot = textPlaces[i];
            if (slot == 0) {
                slot = tag | uint64_t(texts.size() + 1);
                texts.push_back({h, count, s});  // the UID append() gives next
                append(w.string(s, false));
                return texts.back();
            }
            if ((slot & ~uint64_t(0xffffffff)) != tag) continue;
            const TextEntry& e = texts[size_t(slot & 0xffffffff) - 1];
            if (e.hash == h && e.text == s) return e;
        }
    }
    // A text's hash for the table: its UTF-16 units eight bytes at a time,
    // multiplied and rotated from the process's hash seed, then mixed so that the
    // low bits (the table's index) depend on every unit.
    static size_t textHash(const QString& s) {
        static const uint64_t seed = uint64_t(QHashSeed::globalSeed());
        const char* p = reinterpret_cast<const char*>(s.constData());
        size_t n = size_t(s.size()) * 2;
        uint64_t h = (0x9E3779B97F4A7C15ull ^ seed) + n;
        constexpr uint64_t k = 0xFF51AFD7ED558CCDull;
        for (; n >= 8; n -= 8, p += 8) {
            uint64_t word;
            std::memcpy(&word, p, 8);
            h = (std::rotl(h, 23) ^ word) * k;
        }
        if (n) {
            uint64_t word = 0;
            std::memcpy(&word, p, n);
            h = (std::rotl(h, 23) ^ word) * k;
        }
        h ^= h >> 33;
        h *= 0xC4CEB9FE1A85EC53ull;
        h ^= h >> 29;
        return size_t(h);
    }
    void growTexts() {
        std::vector<uint64_t>(textPlaces.size() * 2).swap(textPlaces);
        const size_t mask = textPlaces.size() - 1;
        for (size_t k = 0; k < texts.size(); ++k) {
            const size_t h = texts[k].hash;
            size_t i = h & mask;
            while (textPlaces[i] != 0) i = (i + 1) & mask;
            textPlaces[i] = (uint64_t(h) & ~uint64_t(0xffffffff)) | uint64_t(k + 1);
        }
    }

    uint64_t classUid(const QString& name, const QStringList& supers) {
        auto it = classUids.constFind(name);
        if (it != classUids.constEnd()) return *it;
        const PlistWriter::Ref cls = w.dictionary();
        w.set(cls, "$classname", w.string(name));
        const PlistWriter::Ref chain = w.array();
        w.append(chain, w.string(name));
        for (const QString& s : supers) w.append(chain, w.string(s));
        w.set(cls, "$classes", chain);
        uint64_t uid = append(cls);
        classUids.insert(name, uid);
        return uid;
    }

    PlistWriter::Ref containerObject(const QString& className, const QStringList& supers) {
        const PlistWriter::Ref dict = w.dictionary();
        w.set(dict, "$class", w.uid(classUid(className, supers)));
        return dict;
    }

    uint64_t encodeArchivable(const Archivable* o) {
        auto it = objectUids.find(o);
        if (it != objectUids.end()) return it->second;
        const PlistWriter::Ref dict = w.dictionary();
        uint64_t uid = append(dict);  // the UID is taken before the contents are written
        objectUids.emplace(o, uid);
        const uint64_t cls = classUid(o->archiveClassName(), o->archiveSuperclasses());
        w.set(dict, w.key(ArchiveKey("$class")), w.uid(cls));
        // Room for as many keys as the last object of its class had.
        w.reserve(dict, keysOfClass[cls]);
        KeyedEncoder coder(this, dict);
        o->encodeWithCoder(coder);
        keysOfClass[cls] = w.entries(dict);  // (nested objects may have added classes)
        return uid;
    }

    // Writes a value into "$objects" and answers its UID (0 is "$null").
    uint64_t encode(const ArchiveValue& v) {
        switch (v.type()) {
            case ArchiveValue::Type::Null:
                return 0;
            case ArchiveValue::Type::String:
                return stringUid(v.toString());
            case ArchiveValue::Type::Integer:
                return append(w.integer(uint64_t(v.toInteger())));
            case ArchiveValue::Type::Real:
                return append(w.real(v.toReal()));
            case ArchiveValue::Type::Boolean:
                return append(w.boolean(v.toBool()));
            case ArchiveValue::Type::Date: {
                const PlistWriter::Ref dict =
                    containerObject(QStringLiteral("NSDate"), {QStringLiteral("NSObject")});
                double secs = double(v.toDate().toMSecsSinceEpoch()) / 1000.0 - kReferenceOffset;
                w.set(dict, "NS.time", w.real(secs));
                return append(dict);
            }
            case ArchiveValue::Type::Data:
                return append(w.data(v.toData()));
            case ArchiveValue::Type::Object: {
                retained.push_back(v.toObject());
                return encodeArchivable(v.toObject().get());
            }
            case ArchiveValue::Type::Array: {
                const PlistWriter::Ref dict =
                    containerObject(QStringLiteral("NSArray"), {QStringLiteral("NSObject")});
                uint64_t uid = append(dict);
                const PlistWriter::Ref refs = w.array();
                for (const ArchiveValue& item : v.items()) w.append(refs, w.uid(encode(item)));
                w.set(dict, "NS.objects", refs);
                return uid;
            }
            case ArchiveValue::Type::Dictionary: {
                const PlistWriter::Ref dict =
                    containerObject(QStringLiteral("NSDictionary"), {QStringLiteral("NSObject")});
                uint64_t uid = append(dict);
                const PlistWriter::Ref keys = w.array();
                const PlistWriter::Ref refs = w.array();
                for (size_t i = 0; i < v.dictionaryKeys().size(); ++i) {
                    w.append(keys, w.uid(encode(ArchiveValue::string(v.dictionaryKeys()[i]))));
                    w.append(refs, w.uid(encode(v.items()[i])));
                }
                w.set(dict, "NS.keys", keys);
                w.set(dict, "NS.objects", refs);
                return uid;
            }
        }
        return 0;
    }

    QByteArray finish(uint64_t rootUid) {
        const PlistWriter::Ref top = w.dictionary();
        w.set(top, "root", w.uid(rootUid));
        const PlistWriter::Ref archive = w.dictionary();
        w.set(archive, "$archiver", w.string(kArchiverName));
        w.set(archive, "$version", w.integer(kArchiveVersion));
        w.set(archive, "$top", top);
        w.set(archive, "$objects", objects);
        return w.finish(archive);
    }
};

void KeyedEncoder::encodeValue(ArchiveKey key, const ArchiveValue& value) {
    const uint64_t uid = state_->encode(value);
    state_->w.set(dict_, state_->w.key(key), state_->w.uid(uid));
}

void KeyedEncoder::encodeString(ArchiveKey key, const QString& value) {
    const uint64_t uid = value.isNull() ? 0 : state_->stringUid(value);
    state_->w.set(dict_, state_->w.key(key), state_->w.uid(uid));
}
void KeyedEncoder::encodeInt(ArchiveKey key, qint64 value) {
    state_->w.set(dict_, state_->w.key(key), state_->w.integer(uint64_t(value)));
}
void KeyedEncoder::encodeDouble(ArchiveKey key, double value) {
    state_->w.set(dict_, state_->w.key(key), state_->w.real(value));
}
void KeyedEncoder::encodeBool(ArchiveKey key, bool value) {
    state_->w.set(dict_, state_->w.key(key), state_->w.boolean(value));
}
void KeyedEncoder::encodeDate(ArchiveKey key, const QDateTime& value) {
    encodeValue(key, ArchiveValue::date(value));
}
void KeyedEncoder::encodeData(ArchiveKey key, const QByteArray& value) {
    encodeValue(key, ArchiveValue::data(value));
}
void KeyedEncoder::encodeObject(ArchiveKey key, const Archivable* value) {
    const uint64_t uid = value ? state_->encodeArchivable(value) : 0;
    state_->w.set(dict_, state_->w.key(key), state_->w.uid(uid));
}
void KeyedEncoder::encodeArray(ArchiveKey key,
                               const std::optional<std::vector<ArchiveValue>>& items) {
    encodeValue(key, items ? ArchiveValue::array(*items) : ArchiveValue());
}

QByteArray KeyedArchiver::archivedData(const ArchiveValue& root) {
    KeyedEncoder::State state;
    return state.finish(state.encode(root));
}

QByteArray KeyedArchiver::archivedData(const Archivable& root) {
    KeyedEncoder::State state;
    return state.finish(state.encodeArchivable(&root));
}

namespace {

QJsonValue describeNode(plist_t objects, plist_t node, int depth);

QJsonValue describeUid(plist_t objects, uint64_t uid, int depth) {
    if (uid == 0 || uid >= plist_array_get_size(objects)) return QJsonValue::Null;
    return describeNode(objects, plist_array_get_item(objects, uint32_t(uid)), depth + 1);
}

QString stringValue(plist_t node) {
    uint64_t len = 0;
    const char* p = plist_get_string_ptr(node, &len);
    return p ? QString::fromUtf8(p, qsizetype(len)) : QString();
}

QJsonValue describeNode(plist_t objects, plist_t node, int depth) {
    if (depth > 256) return QStringLiteral("(too deep)");
    switch (plist_get_node_type(node)) {
        case PLIST_UID: {
            uint64_t uid = 0;
            plist_get_uid_val(node, &uid);
            return describeUid(objects, uid, depth);
        }
        case PLIST_STRING:
            return stringValue(node);
        case PLIST_UINT: {
            uint64_t u = 0;
            plist_get_uint_val(node, &u);
            return double(qint64(u));
        }
        case PLIST_REAL: {
            double d = 0;
            plist_get_real_val(node, &d);
            return d;
        }
        case PLIST_BOOLEAN: {
            uint8_t b = 0;
            plist_get_bool_val(node, &b);
            return b != 0;
        }
        case PLIST_DATA: {
            uint64_t len = 0;
            const char* p = plist_get_data_ptr(node, &len);
            return QString::fromLatin1(QByteArray(p, qsizetype(len)).toBase64());
        }
        case PLIST_DICT:
            break;
        default:
            return QJsonValue::Null;
    }
    uint64_t classUid = 0;
    plist_get_uid_val(plist_dict_get_item(node, "$class"), &classUid);
    const QString cls = stringValue(
        plist_dict_get_item(plist_array_get_item(objects, uint32_t(classUid)), "$classname"));
    if (cls == QLatin1String("NSArray")) {
        QJsonArray out;
        plist_t refs = plist_dict_get_item(node, "NS.objects");
        for (uint32_t i = 0; i < plist_array_get_size(refs); ++i)
            out.append(describeNode(objects, plist_array_get_item(refs, i), depth + 1));
        return out;
    }
    if (cls == QLatin1String("NSDictionary")) {
        QJsonObject out;
        plist_t keys = plist_dict_get_item(node, "NS.keys");
        plist_t refs = plist_dict_get_item(node, "NS.objects");
        for (uint32_t i = 0; i < plist_array_get_size(keys); ++i)
            out.insert(describeNode(objects, plist_array_get_item(keys, i), depth + 1).toString(),
                       describeNode(objects, plist_array_get_item(refs, i), depth + 1));
        return out;
    }
    if (cls == QLatin1String("NSDate")) {
        double secs = 0;
        plist_get_real_val(plist_dict_get_item(node, "NS.time"), &secs);
        return QDateTime::fromMSecsSinceEpoch(
                   qint64(std::llround((secs + kReferenceOffset) * 1000.0)), QTimeZone::utc())
            .toString(Qt::ISODateWithMs);
    }
    QJsonObject out;
    out.insert(QStringLiteral("$class"), cls);
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(node, &it);
    for (;;) {
        char* key = nullptr;
        plist_t val = nullptr;
        plist_dict_next_item(node, it, &key, &val);
        if (!key) break;
        const QString k = QString::fromUtf8(key);
        free(key);
        if (k != QLatin1String("$class")) out.insert(k, describeNode(objects, val, depth + 1));
    }
    free(it);
    return out;
}

}  // namespace

QJsonValue KeyedArchiver::jsonDescription(const ArchiveValue& root) {
    KeyedEncoder::State state;
    const uint64_t rootUid = state.encode(root);
    const QByteArray bytes = state.finish(rootUid);
    plist_t archive = nullptr;
    plist_from_bin(bytes.constData(), uint32_t(bytes.size()), &archive);
    if (!archive) return QJsonValue::Null;
    QJsonValue out = describeUid(plist_dict_get_item(archive, "$objects"), rootUid, 0);
    plist_free(archive);
    return out;
}

}  // namespace jl

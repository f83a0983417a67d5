#include "platform/foundation/binaryplist.h"
#include "platform/foundation/keyedarchive.h"
#include "platform/foundation/keyedarchiveformat.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTimeZone>
#include <QtEndian>
#include <atomic>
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

namespace {

bool isContainerClass(const QString& n) {
    static const QStringList names = {
        QStringLiteral("NSArray"),         QStringLiteral("NSMutableArray"),
        QStringLiteral("NSDictionary"),    QStringLiteral("NSMutableDictionary"),
        QStringLiteral("NSDate"),          QStringLiteral("NSString"),
        QStringLiteral("NSMutableString"), QStringLiteral("NSData"),
        QStringLiteral("NSMutableData")};
    return names.contains(n);
}

}  // namespace

// ---------------------------------------------------------------- decoding

ArchiveKeyTable::ArchiveKeyTable(std::vector<const char*> names) {
    static std::atomic<uint64_t> tables{0};
    id_ = ++tables;
    names_.reserve(names.size());
    given_.reserve(names.size());
    for (const char* n : names) {
        // As a read by the same name compares it.
        char buffer[128];
        QByteArray spill;
        names_.emplace_back(ArchiveKey(n).utf8(buffer, sizeof buffer, spill));
        given_.emplace_back(n ? n : "");
    }
}

QString ArchiveKey::toString() const {
    if (utf16_) return *utf16_;
    return latin1_ ? QString::fromLatin1(bytes_, size_) : QString::fromUtf8(bytes_, size_);
}

std::string_view ArchiveKey::utf8(char* buffer, qsizetype capacity, QByteArray& spill) const {
    std::string_view out;
    bool ascii = true;
    if (utf16_) {
        const QChar* p = utf16_->constData();
        const qsizetype n = utf16_->size();
        ascii = n < capacity;
        for (qsizetype i = 0; ascii && i < n; ++i) {
            if (p[i].unicode() >= 0x80)
                ascii = false;
            else
                buffer[i] = char(p[i].unicode());
        }
        if (ascii) {
            buffer[n] = '\0';
            out = std::string_view(buffer, size_t(n));
        }
    } else if (!latin1_) {
        // A C string: no NUL inside, one after it. Checked eight bytes at a time.
        uint64_t high = 0;
        qsizetype i = 0;
        for (; i + 8 <= size_; i += 8) {
            uint64_t word;
            std::memcpy(&word, bytes_ + i, 8);
            high |= word;
        }
        for (; i < size_; ++i) high |= static_cast<unsigned char>(bytes_[i]);
        ascii = (high & 0x8080808080808080ull) == 0;
        if (ascii) return std::string_view(bytes_, size_t(size_));
    } else {
        ascii = size_ < capacity;
        for (qsizetype i = 0; ascii && i < size_; ++i)
            ascii = static_cast<unsigned char>(bytes_[i]) < 0x80;
        if (ascii) {
            std::memcpy(buffer, bytes_, size_t(size_));
            buffer[size_] = '\0';
            out = std::string_view(buffer, size_t(size_));
        }
    }
    if (!ascii) {
        spill = utf16_ ? utf16_->toUtf8() : toString().toUtf8();
        out = std::string_view(spill.constData(), size_t(spill.size()));
    }
    const size_t nul = out.find('\0');
    return nul == std::string_view::npos ? out : out.substr(0, nul);
}

namespace {

using PlistKind = BinaryPlist::Kind;

// What a check is about, put into words only when the check fails: a large
// archive runs these checks hundreds of thousands of times.
struct Subject {
    const char* fixed = nullptr;      // a description as it stands
    qint64 uid = -1;                  // "object N"
    const char* member = nullptr;     // with uid: "object N \"member\""
    const ArchiveKey* key = nullptr;  // "key \"name\""

    static Subject text(const char* t) {
        Subject s;
        s.fixed = t;
        return s;
    }
    static Subject object(uint32_t uid, const char* member = nullptr) {
        Subject s;
        s.uid = uid;
        s.member = member;
        return s;
    }
    static Subject keyed(const ArchiveKey& k) {
        Subject s;
        s.key = &k;
        return s;
    }

    QString toString() const {
        if (key) return QStringLiteral("key \"%1\"").arg(key->toString());
        if (uid >= 0) {
            QString s = QStringLiteral("object %1").arg(uid);
            if (member) s += QStringLiteral(" \"") + QLatin1String(member) + QLatin1Char('"');
            return s;
        }
        return QString::fromLatin1(fixed);
    }
};

// How an object's class is read, found once per class entry.
struct ClassInfo {
    enum class Kind { Array, Dictionary, Date, String, Data, Record };
    QString name;
    Kind kind = Kind::Record;
    const ArchiveClassSet::Factory* factory = nullptr;  // records: null when not allowed
};

}  // namespace

namespace {

// The texts of key objects as keys compare (UTF-8 up to a NUL), remembered by
// object: writers share one object among all dictionaries that use a key, so
// each is looked at once per decode. Objects past the first kMaxCached are read
// afresh each time.
class KeyTexts {
public:
    static constexpr uint32_t kMaxCached = 1u << 20;
    explicit KeyTexts(const BinaryPlist& plist) : plist_(plist) {}

    // *inBytes: whether the text stands in the archive's bytes (and not in scratch).
    std::optional<std::string_view> get(uint32_t object, std::string& scratch,
                                        bool* inBytes = nullptr) {
        if (inBytes) *inBytes = false;
        if (object >= kMaxCached) return plist_.keyText(plist_.object(object), scratch, inBytes);
        if (object >= known_.size())  // at once for all objects: a few bytes each
            known_.resize(std::min<size_t>(
                std::max<size_t>({object + 1, known_.size() * 2, plist_.objectCount()}),
                kMaxCached));
        Entry& e = known_[object];
        if (e.state == kAscii) {
            if (inBytes) *inBytes = true;
            return std::string_view(e.text, e.length);
        }
        if (e.state == kNotText) return std::nullopt;
        if (e.state == kOther) return plist_.keyText(plist_.object(object), scratch, inBytes);
        const BinaryPlist::Object o = plist_.object(object);
        const auto text = plist_.keyText(o, scratch, inBytes);
        if (!text) {
            e.state = kNotText;
        } else if (o.kind == BinaryPlist::Kind::Ascii) {
            e.state = kAscii;
            e.text = text->data();
            e.length = uint32_t(std::min<size_t>(text->size(), UINT32_MAX));
            return std::string_view(e.text, e.length);
        } else {
            e.state = kOther;  // converted from UTF-16 each time (rare)
        }
        return text;
    }

private:
    enum : uint8_t { kUnknown, kAscii, kNotText, kOther };
    struct Entry {
        const char* text = nullptr;
        uint32_t length = 0;
        uint8_t state = kUnknown;
    };
    const BinaryPlist& plist_;
    std::vector<Entry> known_;
};

}  // namespace

// Finds the keys of one object's dictionary for its reads. A record's reads mostly
// follow the order its keys were written in, so each read first tries the keys not
// yet found, in dictionary order, and a key once found is remembered by name. The
// answer is the first key equal to the name (compared up to a NUL), or none.
//
// Records of one class are written with the same key objects in the same order, and
// read with the same names in the same order. The answer to a name depends only on
// the dictionary's key objects, so while they stay those of the record before (at
// this nesting level), each read is first checked against the read at the same step
// of that record: the same name has the same answer, without a search; and a name of
// a key table keeps the answer found for it then, without a check.
struct KeyedDecoder::KeyIndex {
    struct Entry {
        uint32_t key, value;  // objects of the property list
        int32_t next;         // the next entry not found yet, in dictionary order; -1 at the end
    };
    struct Name {  // a name found, with the entry of its first key
        size_t hash;
        const char* text;  // in the archive's bytes, or (when null) at offset in names
        uint32_t offset, length;
        int32_t entry;
    };
    struct Step {  // one read of the record before: its name and answer (an entry or -1)
        std::string name;
        int32_t entry;
        // The name as the read gave it (its bytes, or its UTF-16 units as bytes), when
        // that form alone decides the name: UTF-16, or bytes in ASCII.
        std::string given;
        bool utf16 = false;
        bool decides = false;
    };
    static constexpr int32_t kUnknown = -2;
    struct Answers {  // the entries of a key table's names (-1: none), kUnknown until asked
        uint64_t table;
        std::vector<int32_t> entries;
    };
    const BinaryPlist* plist = nullptr;
    KeyTexts* keyTexts = nullptr;
    std::vector<Entry> entries;  // in dictionary order
    // The key references of the dictionary as they stand in the bytes: the same bytes
    // name the same key objects in the same order.
    const uint8_t* keyRefs = nullptr;
    size_t keyRefBytes = 0;
    // The searches' state of this record (the keys not found yet, the names found),
    // made at its first search.
    bool searchReady = false;
    int32_t firstUnfound = -1;
    std::string names;  // names found that are not in the bytes as they stand, back to back
    std::vector<Name> found;
    std::vector<int32_t> table;  // open addressing into found; -1 is empty
    size_t mask = 0;
    std::string scratch;
    std::vector<Step> steps;       // the reads of the records with these key objects, so far
    size_t step = 0;               // the next read of this record
    std::vector<Answers> answers;  // of the key tables read with these key objects
    size_t lastAnswers = 0;

    static size_t hashOf(std::string_view name) {  // FNV-1a: keys are short
        uint64_t h = 14695981039346656037ull;
        for (char c : name) h = (h ^ uint8_t(c)) * 1099511628211ull;
        return size_t(h);
    }
    std::string_view nameOf(const Name& n) const {
        return n.text ? std::string_view(n.text, n.length)
                      : std::string_view(names).substr(n.offset, n.length);
    }

    // False when a reference of the dictionary points past the objects.
    bool build(const BinaryPlist& p, KeyTexts& texts, const BinaryPlist::Object& dict) {
        const bool samePlist = plist == &p;
        plist = &p;
        keyTexts = &texts;
        const size_t n = size_t(dict.count);
        const size_t bytes = n * p.refSize();
        const bool sameKeys = samePlist && keyRefs && entries.size() == n && keyRefBytes == bytes &&
                              std::memcmp(keyRefs, dict.body, bytes) == 0;
        bool whole = true;
        if (!sameKeys) {
            entries.resize(n);
            whole = p.eachRef(dict, 0, n, [this](uint64_t i, uint32_t k) { entries[i].key = k; });
        }
        whole = whole &&
                p.eachRef(dict, n, n, [this](uint64_t i, uint32_t v) { entries[i].value = v; });
        if (!whole) {
            entries.clear();
            steps.clear();
            answers.clear();
            keyRefs = nullptr;
            return false;
        }
        keyRefs = dict.body;
        keyRefBytes = bytes;
        searchReady = false;
        if (!sameKeys) {
            steps.clear();
            for (Answers& a : answers) std::fill(a.entries.begin(), a.entries.end(), kUnknown);
        }
        step = 0;
        return true;
    }

    // The state of this record's searches, before its first.
    void prepareSearch() {
        for (size_t i = 0; i < entries.size(); ++i) entries[i].next = int32_t(i) + 1;
        if (!entries.empty()) entries.back().next = -1;
        firstUnfound = entries.empty() ? -1 : 0;
        names.clear();
        found.clear();
        size_t capacity = 16;
        while (capacity < entries.size() * 2) capacity <<= 1;
        table.assign(capacity, -1);
        mask = capacity - 1;
        searchReady = true;
    }

    // Answers the value's object of the name at `index` of a key table, or kNone.
    uint32_t find(const ArchiveKeyTable& keys, size_t index) {
        if (lastAnswers >= answers.size() || answers[lastAnswers].table != keys.id()) {
            lastAnswers = 0;
            while (lastAnswers < answers.size() && answers[lastAnswers].table != keys.id())
                ++lastAnswers;
            if (lastAnswers == answers.size())
                answers.push_back({keys.id(), std::vector<int32_t>(keys.size(), kUnknown)});
        }
        int32_t& entry = answers[lastAnswers].entries[index];
        if (entry == kUnknown) entry = search(keys.name(index));
        return entry < 0 ? BinaryPlist::kNone : entries[size_t(entry)].value;
    }

    // Answers the value's object of the key, or kNone.
    uint32_t find(const ArchiveKey& key) {
        // The name as given: a read that gives the same form as the read at this step
        // of the record before names the same key, without putting it into UTF-8.
        const char* bytes = nullptr;
        qsizetype size = 0;
        QString text;
        const bool utf16 = !key.bytes(&bytes, &size);
        if (utf16) {
            text = key.toString();  // shared, not copied
            bytes = reinterpret_cast<const char*>(text.constData());
            size = text.size() * qsizetype(sizeof(char16_t));
        }
        const std::string_view given(bytes, size_t(size));
        if (step < steps.size()) {
            const Step& s = steps[step];
            if (s.decides && s.utf16 == utf16 && s.given == given) {
                ++step;
                return s.entry < 0 ? BinaryPlist::kNone : entries[size_t(s.entry)].value;
            }
        }
        char buffer[128];
        QByteArray spill;
        const std::string_view name = key.utf8(buffer, sizeof buffer, spill);
        if (step < steps.size()) {
            const Step& s = steps[step];
            if (s.name == name) {
                ++step;
                return s.entry < 0 ? BinaryPlist::kNone : entries[size_t(s.entry)].value;
            }
            steps.resize(step);  // this record reads otherwise: learn its reads from here
        }
        const int32_t entry = search(name);
        bool decides = utf16;
        if (!utf16) {
            uint8_t high = 0;
            for (char c : given) high |= uint8_t(c);
            decides = high < 0x80;
        }
        steps.push_back({std::string(name), entry, std::string(given), utf16, decides});
        ++step;
        return entry < 0 ? BinaryPlist::kNone : entries[size_t(entry)].value;
    }

    // The entry of the first key equal to name, or -1.
    int32_t search(std::string_view name) {
        if (!searchReady) prepareSearch();
        const size_t hash = hashOf(name);
        size_t slot = hash & mask;
        for (; table[slot] >= 0; slot = (slot + 1) & mask) {
            const Name& n = found[size_t(table[slot])];
            if (n.hash == hash && nameOf(n) == name) return n.entry;
        }
        // Not found before. A key found under another name differs from this one, so
        // the first equal key, if any, is the first equal one among those not found.
        for (int32_t i = firstUnfound, previous = -1; i >= 0;
             previous = i, i = entries[size_t(i)].next) {
            Entry& e = entries[size_t(i)];
            if (!plist->mayName(e.key, name)) continue;
            bool inBytes = false;
            const auto text = keyTexts->get(e.key, scratch, &inBytes);
            if (!text || *text != name) continue;
            (previous < 0 ? firstUnfound : entries[size_t(previous)].next) = e.next;
            table[slot] = int32_t(found.size());
            if (inBytes) {
                found.push_back({hash, text->data(), 0, uint32_t(name.size()), i});
            } else {
                found.push_back({hash, nullptr, uint32_t(names.size()), uint32_t(name.size()), i});
                names.append(name);
            }
            return i;
        }
        return -1;
    }
};

struct KeyedDecoder::State {
    const ArchiveClassSet* allowed = nullptr;
    ArchiveLimits limits;
    BinaryPlist plist;
    KeyTexts keyTexts{plist};
    // The property-list object of each entry of "$objects", by UID.
    std::vector<uint32_t> index;
    uint32_t count = 0;
    QString error;
    int depth = 0;
    // Values and container keys read so far, and the most the archive may expand
    // to: shared containers could otherwise make a small archive decode for ever.
    uint64_t visits = 0, maxVisits = 0;
    std::vector<uint8_t> inProgress;  // per UID: being decoded (cycle guard)
    std::vector<QString> texts;       // per UID: the text once read (null before)
    // Per property-list object: the UID it holds plus one, once read as a key's
    // value (0 before): records of one class name the same values' objects.
    std::vector<uint32_t> uidOfRef;
    std::vector<ArchivablePtr> decodedObjects;        // per UID: the record once read
    std::unordered_map<uint32_t, ClassInfo> classes;  // by the UID of the class entry
    // Key indexes of the records being read, one per nesting level, reused.
    std::vector<std::unique_ptr<KeyIndex>> keyIndexes;
    size_t recordLevel = 0;
    std::string scratch;

    void fail(const QString& message) {
        if (error.isEmpty()) error = message;
    }

    BinaryPlist::Object object(uint32_t ref, const Subject& what) {
        BinaryPlist::Object o = plist.object(ref);
        if (o.kind == PlistKind::Invalid)
            fail(QStringLiteral("%1 is damaged").arg(what.toString()));
        return o;
    }

    // Checks an object's kind; a wrong kind fails the decode.
    bool expect(const BinaryPlist::Object& o, PlistKind kind, const Subject& what) {
        if (o.kind == kind) return true;
        fail(QStringLiteral("%1 has the wrong type").arg(what.toString()));
        return false;
    }

    // The value of a dictionary's key (compared up to a NUL); kNone when absent.
    // Each key looked at counts against the budget of the decode.
    uint32_t member(const BinaryPlist::Object& dict, std::string_view key) {
        for (uint64_t i = 0; i < dict.count && visit(); ++i) {
            const uint32_t ref = plist.ref(dict, i);
            if (ref == BinaryPlist::kNone) continue;
            const auto text = keyTexts.get(ref, scratch);
            if (text && *text == key) return plist.ref(dict, i, true);
        }
        return BinaryPlist::kNone;
    }
    BinaryPlist::Object memberObject(const BinaryPlist::Object& dict, const char* key,
                                     const Subject& what) {
        const uint32_t ref = member(dict, key);
        if (ref == BinaryPlist::kNone) return {};
        return object(ref, what);
    }

    QString stringOf(const BinaryPlist::Object& o, const Subject& what) {
        if (o.kind != PlistKind::Ascii && o.kind != PlistKind::Utf16) {
            fail(QStringLiteral("%1 has the wrong type").arg(what.toString()));
            return {};
        }
        if (o.count > uint64_t(limits.maxValueBytes)) {
            fail(QStringLiteral("%1 is too long").arg(what.toString()));
            return {};
        }
        return BinaryPlist::toQString(o);
    }

    // A UID object's target, checked against "$objects".
    bool uidOf(const BinaryPlist::Object& o, uint32_t* out, const Subject& what) {
        if (!expect(o, PlistKind::Uid, what)) return false;
        if (o.value >= count) {
            fail(QStringLiteral("%1 refers to object %2 of %3")
                     .arg(what.toString())
                     .arg(o.value)
                     .arg(count));
            return false;
        }
        *out = uint32_t(o.value);
        return true;
    }

    // A container's array of UIDs, capped.
    bool uidArray(const BinaryPlist::Object& o, std::vector<uint32_t>* out, const Subject& what) {
        if (!expect(o, PlistKind::Array, what)) return false;
        if (o.count > uint64_t(limits.maxCount)) {
            fail(QStringLiteral("%1 holds %2 elements, more than %3")
                     .arg(what.toString())
                     .arg(o.count)
                     .arg(limits.maxCount));
            return false;
        }
        out->reserve(size_t(o.count));
        for (uint64_t i = 0; i < o.count; ++i) {
            const uint32_t ref = plist.ref(o, i);
            // Nearly always a UID of "$objects": read without the rest of an object.
            if (uint64_t target = 0; plist.uid(ref, &target) && target < count) {
                out->push_back(uint32_t(target));
                continue;
            }
            uint32_t uid = 0;
            if (ref == BinaryPlist::kNone) {
                fail(QStringLiteral("%1 is damaged").arg(what.toString()));
                return false;
            }
            if (!uidOf(object(ref, what), &uid, what)) return false;
            out->push_back(uid);
        }
        return true;
    }

    // The class of an object dictionary; null after an error.
    const ClassInfo* classOf(const BinaryPlist::Object& objectDict) {
        uint32_t classUid = 0;
        const Subject what = Subject::text("\"$class\"");
        const uint32_t ref = member(objectDict, "$class");
        if (ref == BinaryPlist::kNone) {
            fail(QStringLiteral("an object has no \"$class\""));
            return nullptr;
        }
        if (!uidOf(object(ref, what), &classUid, what)) return nullptr;
        auto known = classes.find(classUid);
        if (known != classes.end()) return &known->second;
        const BinaryPlist::Object cls = object(index[classUid], Subject::text("a class entry"));
        if (!expect(cls, PlistKind::Dict, Subject::text("a class entry"))) return nullptr;
        QString name = stringOf(memberObject(cls, "$classname", Subject::text("\"$classname\"")),
                                Subject::text("\"$classname\""));
        if (error.isEmpty() && name.isEmpty())
            fail(QStringLiteral("a class entry has an empty name"));
        if (!error.isEmpty()) return nullptr;
        ClassInfo info;
        if (isContainerClass(name)) {
            if (name == QLatin1String("NSArray") || name == QLatin1String("NSMutableArray"))
                info.kind = ClassInfo::Kind::Array;
            else if (name == QLatin1String("NSDictionary") ||
                     name == QLatin1String("NSMutableDictionary"))
                info.kind = ClassInfo::Kind::Dictionary;
            else if (name == QLatin1String("NSDate"))
                info.kind = ClassInfo::Kind::Date;
            else if (name == QLatin1String("NSString") || name == QLatin1String("NSMutableString"))
                info.kind = ClassInfo::Kind::String;
            else
                info.kind = ClassInfo::Kind::Data;  // NSData, NSMutableData
        } else {
            info.factory = allowed->factory(name);
        }
        info.name = std::move(name);
        return &classes.emplace(classUid, std::move(info)).first->second;
    }

    // Counts one value read against the archive's budget.
    bool visit() {
        if (++visits <= maxVisits) return true;
        return overBudget();
    }
    Q_NEVER_INLINE bool overBudget() {
        fail(QStringLiteral("the archive expands past %1 values").arg(maxVisits));
        return false;
    }

    // What decode() answers for a text object, without the value around it: the
    // text, or null (with the error set) when it cannot be read. Null without an
    // error when the object is no text or decode() would refuse it for its depth.
    const QString* textAt(uint32_t uid) {
        if (uid == 0 || !error.isEmpty() || depth >= limits.maxDepth) return nullptr;
        if (!texts[uid].isNull()) return visit() ? &texts[uid] : nullptr;
        return newTextAt(uid);
    }
    Q_NEVER_INLINE const QString* newTextAt(uint32_t uid) {
        const BinaryPlist::Object o = plist.object(index[uid]);
        if (o.kind != PlistKind::Ascii && o.kind != PlistKind::Utf16) return nullptr;
        return visit() ? textOf(uid, o) : nullptr;
    }

    // What a text read finds at a key's value object `ref` (kNone: no such key),
    // without building a value: a text (in *text), nothing, or something to read
    // as a value.
    enum class Found { Text, Absent, Other };
    Found textFor(uint32_t ref, const QString** text) {
        if (ref == BinaryPlist::kNone) return Found::Absent;
        uint64_t uid = 0;
        if (const uint32_t known = ref < uidOfRef.size() ? uidOfRef[ref] : 0) {
            uid = known - 1;
        } else {
            if (!plist.uid(ref, &uid)) return Found::Other;
            if (uid < count && ref < uidOfRef.size()) uidOfRef[ref] = uint32_t(uid) + 1;
        }
        if (uid == 0) return Found::Absent;
        if (uid < count && (*text = textAt(uint32_t(uid)))) return Found::Text;
        return Found::Other;
    }

    // What decode() answers for a dictionary's key as a text, without the value
    // around it: null (without an error) when it answers something else.
    const QString* keyAt(uint32_t uid) {
        if (const QString* text = textAt(uid)) return text;
        if (!error.isEmpty()) return nullptr;
        // Not a text object, or refused for its depth: decode() says which.
        ArchiveValue k = decode(uid);
        if (!error.isEmpty() || k.type() != ArchiveValue::Type::String) return nullptr;
        keyScratch = k.toString();
        return &keyScratch;
    }
    QString keyScratch;

    // A text object's text, converted once per decode: a text shared by many
    // records is read once and the copies share it. Null after an error.
    const QString* textOf(uint32_t uid, const BinaryPlist::Object& o) {
        QString& text = texts[uid];
        if (text.isNull()) {
            text = blockText(o);
            if (text.isNull()) text = stringOf(o, Subject::object(uid));  // never null on success
            if (!error.isEmpty()) return nullptr;
        }
        return &text;
    }

    // Short ASCII texts (nearly all of a record's) are laid out one after another,
    // each followed by a NUL, in shared blocks of UTF-16: each QString points into
    // its block and holds a reference to it, so an archive's thousands of texts
    // take a few allocations instead of one each. A block is freed with its last
    // text; a QString left alone in its block owns it and may grow in place.
    static constexpr qsizetype kBlockChars = 4096;
    static constexpr qsizetype kMaxBlockText = 512;
    QTypedArrayData<char16_t>* block = nullptr;
    char16_t* blockFree = nullptr;
    qsizetype blockLeft = 0;

    void releaseBlock() {
        if (block && !block->deref()) QTypedArrayData<char16_t>::deallocate(block);
        block = nullptr;
        blockLeft = 0;
    }
    ~State() { releaseBlock(); }

    // The text of an ASCII text object in a block; null for any other object.
    QString blockText(const BinaryPlist::Object& o) {
        const qsizetype n = qsizetype(o.count);
        if (o.kind != PlistKind::Ascii || n == 0 || n > kMaxBlockText) return {};
        const uint8_t* in = o.body;
        uint8_t high = 0;
        for (qsizetype i = 0; i < n; ++i) high |= in[i];
        if (high & 0x80) return {};  // read as UTF-8 by stringOf
        if (blockLeft < n + 1) {
            releaseBlock();
            auto [header, data] = QTypedArrayData<char16_t>::allocate(kBlockChars);
            if (!header) return {};
            block = header;
            blockFree = data;
            blockLeft = kBlockChars;
        }
        char16_t* out = blockFree;
        for (qsizetype i = 0; i < n; ++i) out[i] = char16_t(in[i]);
        out[n] = u'\0';
        blockFree += n + 1;
        blockLeft -= n + 1;
        block->ref();
        return QString(QStringPrivate(block, out, n));
    }

    ArchiveValue dataOf(const BinaryPlist::Object& o, uint32_t uid) {
        if (o.count > uint64_t(limits.maxValueBytes)) {
            fail(QStringLiteral("%1 is too large").arg(Subject::object(uid).toString()));
            return {};
        }
        return ArchiveValue::data(
            QByteArray(reinterpret_cast<const char*>(o.body), qsizetype(o.count)));
    }

    static QDateTime dateOf(double secsSince2001) {
        const qint64 ms = qint64(std::llround((secsSince2001 + kReferenceOffset) * 1000.0));
        return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::systemTimeZone());
    }

    // Dates far outside any use (and NaN) are refused rather than wrapped.
    bool dateInRange(double secs, uint32_t uid) {
        if (std::isfinite(secs) && std::fabs(secs) <= 1.0e11) return true;
        fail(QStringLiteral("%1 holds a date out of range").arg(Subject::object(uid).toString()));
        return false;
    }

    ArchiveValue decode(uint32_t uid) {
        if (!error.isEmpty()) return {};
        if (uid == 0) return {};
        if (!visit()) return {};
        const Subject what = Subject::object(uid);
        const BinaryPlist::Object o = object(index[uid], what);
        // Only dictionaries are cached or can close a cycle.
        if (o.kind == PlistKind::Dict) {
            if (decodedObjects[uid]) return ArchiveValue::object(decodedObjects[uid]);
            if (inProgress[uid]) {
                fail(QStringLiteral("the archive holds a cycle through object %1").arg(uid));
                return {};
            }
        }
        if (depth >= limits.maxDepth) {
            fail(QStringLiteral("the archive nests deeper than %1").arg(limits.maxDepth));
            return {};
        }
        switch (o.kind) {
            case PlistKind::Ascii:
            case PlistKind::Utf16: {
                const QString* text = textOf(uid, o);
                return text ? ArchiveValue::string(*text) : ArchiveValue();
            }
            case PlistKind::Int:
                return ArchiveValue::integer(qint64(o.value));
            case PlistKind::Real:
                return ArchiveValue::real(o.real);
            case PlistKind::Bool:
                return ArchiveValue::boolean(o.value != 0);
            case PlistKind::Data:
                return dataOf(o, uid);
            case PlistKind::Date:
                if (!dateInRange(o.real, uid)) return {};
                return ArchiveValue::date(dateOf(o.real));
            case PlistKind::Dict:
                break;
            case PlistKind::Invalid:
                return {};
            default:
                fail(QStringLiteral("%1 has an unexpected type").arg(what.toString()));
                return {};
        }

        const ClassInfo* cls = classOf(o);
        if (!cls) return {};
        inProgress[uid] = 1;
        ++depth;
        ArchiveValue result = decodeClassed(o, *cls, uid);
        --depth;
        inProgress[uid] = 0;
        if (!error.isEmpty()) return {};
        if (result.type() == ArchiveValue::Type::Object) decodedObjects[uid] = result.toObject();
        return result;
    }

    ArchiveValue decodeClassed(const BinaryPlist::Object& node, const ClassInfo& cls,
                               uint32_t uid) {
        switch (cls.kind) {
            case ClassInfo::Kind::Array: {
                std::vector<uint32_t> uids;
                if (!uidArray(memberObject(node, "NS.objects", Subject::object(uid, "NS.objects")),
                              &uids, Subject::object(uid, "NS.objects")))
                    return {};
                std::vector<ArchiveValue> items;
                items.reserve(uids.size());
                for (uint32_t u : uids) {
                    items.push_back(decode(u));
                    if (!error.isEmpty()) return {};
                }
                return ArchiveValue::array(std::move(items));
            }
            case ClassInfo::Kind::Dictionary: {
                std::vector<uint32_t> keys, values;
                if (!uidArray(memberObject(node, "NS.keys", Subject::object(uid, "NS.keys")), &keys,
                              Subject::object(uid, "NS.keys")) ||
                    !uidArray(memberObject(node, "NS.objects", Subject::object(uid, "NS.objects")),
                              &values, Subject::object(uid, "NS.objects")))
                    return {};
                if (keys.size() != values.size()) {
                    fail(QStringLiteral("%1 has %2 keys but %3 values")
                             .arg(Subject::object(uid).toString())
                             .arg(keys.size())
                             .arg(values.size()));
                    return {};
                }
                // Keys in order of first appearance; a key that appears again takes
                // the later value at its first place.
                std::vector<QString> names;
                std::vector<ArchiveValue> items;
                names.reserve(keys.size());
                items.reserve(keys.size());
                for (size_t i = 0; i < keys.size(); ++i) {
                    const QString* k = keyAt(keys[i]);
                    if (!error.isEmpty()) return {};
                    if (!k) {
                        fail(QStringLiteral("%1 has a key that is not a text")
                                 .arg(Subject::object(uid).toString()));
                        return {};
                    }
                    ArchiveValue v = decode(values[i]);
                    if (!error.isEmpty()) return {};
                    size_t at = 0;
                    while (at < names.size() && names[at] != *k) ++at;
                    if (at < names.size()) {
                        items[at] = std::move(v);
                    } else {
                        names.push_back(*k);
                        items.push_back(std::move(v));
                    }
                }
                return ArchiveValue::dictionary(std::move(names), std::move(items));
            }
            case ClassInfo::Kind::Date: {
                const BinaryPlist::Object t =
                    memberObject(node, "NS.time", Subject::object(uid, "NS.time"));
                double secs = 0;
                if (t.kind == PlistKind::Int)
                    secs = double(qint64(t.value));
                else if (expect(t, PlistKind::Real, Subject::object(uid, "NS.time")))
                    secs = t.real;
                else
                    return {};
                if (!dateInRange(secs, uid)) return {};
                return ArchiveValue::date(dateOf(secs));
            }
            case ClassInfo::Kind::String: {
                QString s =
                    stringOf(memberObject(node, "NS.string", Subject::object(uid, "NS.string")),
                             Subject::object(uid, "NS.string"));
                return error.isEmpty() ? ArchiveValue::string(s) : ArchiveValue();
            }
            case ClassInfo::Kind::Data: {
                const BinaryPlist::Object d =
                    memberObject(node, "NS.data", Subject::object(uid, "NS.data"));
                if (!expect(d, PlistKind::Data, Subject::object(uid, "NS.data"))) return {};
                return dataOf(d, uid);
            }
            case ClassInfo::Kind::Record:
                break;
        }

        if (!cls.factory) {
            fail(QStringLiteral("class \"%1\" is not allowed here").arg(cls.name));
            return {};
        }
        if (node.count > uint64_t(limits.maxCount)) {
            fail(QStringLiteral("%1 has too many keys").arg(Subject::object(uid).toString()));
            return {};
        }
        if (keyIndexes.size() <= recordLevel) keyIndexes.push_back(std::make_unique<KeyIndex>());
        KeyIndex& keys = *keyIndexes[recordLevel];
        if (!keys.build(plist, keyTexts, node)) {
            fail(QStringLiteral("%1 is damaged").arg(Subject::object(uid).toString()));
            return {};
        }
        struct Level {
            size_t& level;
            explicit Level(size_t& l) : level(l) { ++level; }
            ~Level() { --level; }
        } level(recordLevel);
        KeyedDecoder coder(this, &keys);
        ArchivablePtr object = (*cls.factory)(coder);
        if (!error.isEmpty()) return {};
        if (!object) {
            fail(QStringLiteral("%1 of class \"%2\" could not be decoded")
                     .arg(Subject::object(uid).toString(), cls.name));
            return {};
        }
        return ArchiveValue::object(std::move(object));
    }
};

uint32_t KeyedDecoder::item(const ArchiveKey& key) const {
    if (!state_->error.isEmpty()) return BinaryPlist::kNone;
    return keys_->find(key);
}

bool KeyedDecoder::containsKey(ArchiveKey key) const { return item(key) != BinaryPlist::kNone; }

void KeyedDecoder::failWithError(const QString& message) { state_->fail(message); }
bool KeyedDecoder::hasError() const { return !state_->error.isEmpty(); }

ArchiveValue KeyedDecoder::decodeValue(ArchiveKey key) { return valueAt(item(key), key); }

ArchiveValue KeyedDecoder::valueAt(uint32_t ref, const ArchiveKey& key) {
    if (ref == BinaryPlist::kNone || !state_->error.isEmpty()) return {};
    const BinaryPlist::Object o = state_->object(ref, Subject::keyed(key));
    // Numbers and booleans may sit inline.
    switch (o.kind) {
        case PlistKind::Int:
            return ArchiveValue::integer(qint64(o.value));
        case PlistKind::Real:
            return ArchiveValue::real(o.real);
        case PlistKind::Bool:
            return ArchiveValue::boolean(o.value != 0);
        default:
            break;
    }
    uint32_t uid = 0;
    if (!state_->uidOf(o, &uid, Subject::keyed(key))) return {};
    return state_->decode(uid);
}

namespace {
QString typeError(const ArchiveKey& key, const char* wanted) {
    return QStringLiteral("key \"%1\" does not hold %2").arg(key.toString(), QLatin1String(wanted));
}
}  // namespace

std::optional<QString> KeyedDecoder::plainTextAt(uint32_t ref) const {
    // The text is copy-constructed where the caller's value is made, not assigned.
    const QString* text = nullptr;
    switch (state_->textFor(ref, &text)) {
        case State::Found::Text:
            return *text;
        case State::Found::Absent:
            return QString();
        case State::Found::Other:
            break;
    }
    return std::nullopt;
}

QString KeyedDecoder::decodeString(ArchiveKey key) {
    // Mostly a reference to a text or to "$null": read without building a value.
    const uint32_t ref = item(key);
    if (std::optional<QString> text = plainTextAt(ref)) return std::move(*text);
    return stringAt(ref, key);
}

QString KeyedDecoder::decodeString(const ArchiveKeyTable& keys, size_t index) {
    if (!state_->error.isEmpty()) return {};
    const uint32_t ref = keys_->find(keys, index);
    if (std::optional<QString> text = plainTextAt(ref)) return std::move(*text);
    return stringAt(ref, keys.key(index));
}

QString KeyedDecoder::stringAt(uint32_t ref, const ArchiveKey& key) {
    ArchiveValue v = valueAt(ref, key);
    if (v.isNull()) return {};
    if (v.type() != ArchiveValue::Type::String) {
        failWithError(typeError(key, "a text"));
        return {};
    }
    return v.toString();
}

qint64 KeyedDecoder::decodeInt(ArchiveKey key) {
    ArchiveValue v = decodeValue(key);
    switch (v.type()) {
        case ArchiveValue::Type::Null:
            return 0;
        case ArchiveValue::Type::Integer:
        case ArchiveValue::Type::Real:
        case ArchiveValue::Type::Boolean:
            return v.toInteger();
        default:
            failWithError(typeError(key, "a number"));
            return 0;
    }
}

qint32 KeyedDecoder::decodeInt32(ArchiveKey key) {
    qint64 v = decodeInt(key);
    if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max()) {
        failWithError(QStringLiteral("key \"%1\" is out of range").arg(key.toString()));
        return 0;
    }
    return qint32(v);
}

double KeyedDecoder::decodeDouble(ArchiveKey key) {
    ArchiveValue v = decodeValue(key);
    switch (v.type()) {
        case ArchiveValue::Type::Null:
            return 0;
        case ArchiveValue::Type::Integer:
        case ArchiveValue::Type::Real:
        case ArchiveValue::Type::Boolean:
            return v.toReal();
        default:
            failWithError(typeError(key, "a number"));
            return 0;
    }
}

bool KeyedDecoder::decodeBool(ArchiveKey key) { return decodeInt(key) != 0; }

ArchiveValue KeyedDecoder::decodeTyped(const ArchiveKey& key, ArchiveValue::Type type,
                                       const char* wanted) {
    ArchiveValue v = decodeValue(key);
    if (v.isNull() || v.type() == type) return v;
    failWithError(typeError(key, wanted));
    return {};
}

QDateTime KeyedDecoder::decodeDate(ArchiveKey key) {
    ArchiveValue v = decodeTyped(key, ArchiveValue::Type::Date, "a date");
    return v.isNull() ? QDateTime() : v.toDate();
}

QByteArray KeyedDecoder::decodeData(ArchiveKey key) {
    ArchiveValue v = decodeTyped(key, ArchiveValue::Type::Data, "data");
    return v.isNull() ? QByteArray() : v.toData();
}

ArchivablePtr KeyedDecoder::decodeObject(ArchiveKey key) {
    ArchiveValue v = decodeTyped(key, ArchiveValue::Type::Object, "an object");
    return v.isNull() ? nullptr : v.toObject();
}

std::optional<std::vector<ArchiveValue>> KeyedDecoder::decodeArray(ArchiveKey key) {
    ArchiveValue v = decodeTyped(key, ArchiveValue::Type::Array, "an array");
    if (v.isNull()) return std::nullopt;
    return v.takeItems();
}

ArchiveValue KeyedDecoder::decodeDictionary(ArchiveKey key) {
    return decodeTyped(key, ArchiveValue::Type::Dictionary, "a dictionary");
}

UnarchiveResult KeyedUnarchiver::unarchive(const QByteArray& bytes, const ArchiveClassSet& allowed,
                                           const ArchiveLimits& limits) {
    UnarchiveResult result;
    if (bytes.size() > limits.maxBytes) {
        result.error = QStringLiteral("the archive is larger than %1 bytes").arg(limits.maxBytes);
        return result;
    }
    KeyedDecoder::State state;
    state.allowed = &allowed;
    state.limits = limits;
    if (bytes.size() < 8 || !bytes.startsWith("bplist00")) {
        result.error = QStringLiteral("not a binary property list");
        return result;
    }
    if (!state.plist.open(bytes)) {
        result.error = QStringLiteral("the property list is damaged");
        return result;
    }
    // Every value read stands for a reference of at least one byte, and a container
    // has few keys to look through: a written archive reads well under one value per
    // byte (a 300-flight list about 0.1). Twice the bytes leaves room for any writer
    // while a shared container cannot multiply the work (or the values built).
    state.maxVisits = uint64_t(bytes.size()) * 2 + 4096;

    const BinaryPlist::Object archive =
        state.object(state.plist.top(), Subject::text("the archive"));
    if (state.expect(archive, PlistKind::Dict, Subject::text("the archive"))) {
        QString archiver =
            state.stringOf(state.memberObject(archive, "$archiver", Subject::text("\"$archiver\"")),
                           Subject::text("\"$archiver\""));
        if (state.error.isEmpty() && archiver != QLatin1String(kArchiverName))
            state.fail(QStringLiteral("unknown archiver \"%1\"").arg(archiver));
        const BinaryPlist::Object version =
            state.memberObject(archive, "$version", Subject::text("\"$version\""));
        if (state.error.isEmpty() &&
            state.expect(version, PlistKind::Int, Subject::text("\"$version\"")) &&
            version.value != kArchiveVersion)
            state.fail(QStringLiteral("unknown archive version %1").arg(version.value));
    }
    const BinaryPlist::Object objects =
        state.memberObject(archive, "$objects", Subject::text("\"$objects\""));
    const BinaryPlist::Object top = state.memberObject(archive, "$top", Subject::text("\"$top\""));
    if (state.error.isEmpty() &&
        state.expect(objects, PlistKind::Array, Subject::text("\"$objects\"")) &&
        state.expect(top, PlistKind::Dict, Subject::text("\"$top\""))) {
        const uint64_t n = objects.count;
        if (n > uint64_t(limits.maxObjects)) {
            state.fail(QStringLiteral("the archive holds %1 objects, more than %2")
                           .arg(n)
                           .arg(limits.maxObjects));
        } else if (n == 0 ||
                   state.stringOf(state.object(state.plist.ref(objects, 0), Subject::object(0)),
                                  Subject::object(0)) != QLatin1String("$null")) {
            state.fail(QStringLiteral("the archive does not start with \"$null\""));
        } else {
            state.index.reserve(size_t(n));
            for (uint64_t i = 0; i < n && state.error.isEmpty(); ++i) {
                const uint32_t ref = state.plist.ref(objects, i);
                if (ref == BinaryPlist::kNone)
                    state.fail(QStringLiteral("\"$objects\" is damaged"));
                state.index.push_back(ref);
            }
            state.count = uint32_t(n);
            state.inProgress.assign(n, 0);
            state.texts.resize(n);
            state.decodedObjects.resize(n);
            state.uidOfRef.assign(state.plist.objectCount(), 0);
            uint32_t rootUid = 0;
            const uint32_t rootRef = state.member(top, "root");
            if (rootRef == BinaryPlist::kNone)
                state.fail(QStringLiteral("the archive has no \"root\""));
            else if (state.error.isEmpty() &&
                     state.uidOf(state.object(rootRef, Subject::text("\"root\"")), &rootUid,
                                 Subject::text("\"root\"")))
                result.root = state.decode(rootUid);
        }
    }
    result.error = state.error;
    if (!result.ok()) result.root = ArchiveValue();
    return result;
}

}  // namespace jl

#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Keyed archives: object graphs written as a binary property list in the
// keyed-archive layout:
//
//   { "$archiver": "NSKeyedArchiver", "$version": 100000,
//     "$top": { "root": UID },
//     "$objects": [ "$null", ... ] }
//
// Every object lives once in "$objects" and is referenced by UID; an object is a
// dictionary of its keys plus "$class", a UID of { "$classname", "$classes" }.
// Texts, data and numbers stored as objects are plain property-list values in
// "$objects"; whole numbers, doubles and booleans encoded by key sit inline in
// their owner. Arrays, dictionaries and dates use the usual container classes
// ("NSArray" with "NS.objects", "NSDictionary" with "NS.keys"/"NS.objects",
// "NSDate" with "NS.time" in seconds since 2001-01-01 UTC).
//
// Absent values: an absent text, date, data, object, array or dictionary is
// written as a reference to "$null"; a key that is missing or holds "$null"
// decodes as absent (a null QString, an invalid QDateTime, a null QByteArray, a
// null pointer, std::nullopt). Missing number keys decode as 0 / 0.0 / false.
//
// Writing an object of your own:
//
//   class Point : public jl::Archivable {
//   public:
//       static constexpr const char* kClassName = "Point";
//       QString archiveClassName() const override { return kClassName; }
//       void encodeWithCoder(jl::KeyedEncoder& c) const override {
//           c.encodeDouble("x", x); c.encodeString("label", label);
//       }
//       static std::shared_ptr<Point> fromCoder(jl::KeyedDecoder& d) {
//           auto p = std::make_shared<Point>();
//           p->x = d.decodeDouble("x"); p->label = d.decodeString("label");
//           return p;
//       }
//       double x = 0; QString label;
//   };
//
//   QByteArray bytes = jl::KeyedArchiver::archivedData(point);
//   QString error;
//   auto p = jl::KeyedUnarchiver::unarchiveObject<Point>(
//       bytes, jl::ArchiveClassSet().add<Point>(), &error);   // null + error on failure
//
// Decoding is meant for outside bytes: it takes an allow-list of class names
// (with the factory for each) per use, caps the input size, the number of
// objects, the nesting depth, the element count of one container, the size of
// one text or data value and the number of values read (objects shared along
// many paths cannot multiply the work), and refuses cycles. It reads the binary
// property list with a bounded reader of its own, straight from the bytes, so no
// shape of the bytes reaches a recursive or tree-building parser; it writes the
// bytes straight as well (libplist reads them back in the tests). Anything malformed or unexpected
// (wrong magic, a broken property list, a dangling UID, a class that is not
// allowed, a value of the wrong type for its key) ends decoding with an error
// message; it never crashes. The container classes above and "NSString",
// "NSMutableString", "NSData", "NSMutableData", "NSMutableArray",
// "NSMutableDictionary" are always allowed.

namespace jl {

class KeyedEncoder;
class KeyedDecoder;

// An object that can be written into a keyed archive.
class Archivable {
public:
    virtual ~Archivable() = default;
    // The class name stored in the archive; decoding looks it up in the allow-list.
    virtual QString archiveClassName() const = 0;
    // The superclass chain written to "$classes" after the class name.
    virtual QStringList archiveSuperclasses() const { return {QStringLiteral("NSObject")}; }
    virtual void encodeWithCoder(KeyedEncoder& coder) const = 0;
};
using ArchivablePtr = std::shared_ptr<Archivable>;

// One value of an archive: what a key or a container element holds.
class ArchiveValue {
public:
    enum class Type { Null, String, Integer, Real, Boolean, Date, Data, Object, Array, Dictionary };

    ArchiveValue() = default;                      // Null (absent)
    static ArchiveValue string(const QString& s);  // a null QString gives Null
    static ArchiveValue integer(qint64 v);
    static ArchiveValue real(double v);
    static ArchiveValue boolean(bool v);
    static ArchiveValue date(const QDateTime& d);   // an invalid date gives Null
    static ArchiveValue data(const QByteArray& d);  // a null QByteArray gives Null
    static ArchiveValue object(ArchivablePtr o);    // a null pointer gives Null
    static ArchiveValue array(std::vector<ArchiveValue> items = {});
    static ArchiveValue dictionary();  // empty; fill with insert()
    // A dictionary of these keys, each with the value at its place; the keys are distinct.
    static ArchiveValue dictionary(std::vector<QString> keys, std::vector<ArchiveValue> values);

    Type type() const { return type_; }
    bool isNull() const { return type_ == Type::Null; }

    // Typed reads; a value of another type reads as the empty/zero value.
    QString toString() const { return type_ == Type::String ? string_ : QString(); }
    qint64 toInteger() const;  // Integer, Real (truncated) or Boolean
    double toReal() const;     // Integer, Real or Boolean
    bool toBool() const { return toInteger() != 0; }
    QDateTime toDate() const { return type_ == Type::Date ? date_ : QDateTime(); }
    QByteArray toData() const { return type_ == Type::Data ? data_ : QByteArray(); }
    ArchivablePtr toObject() const { return type_ == Type::Object ? object_ : nullptr; }
    template <class T>
    std::shared_ptr<T> toObject() const {
        return std::dynamic_pointer_cast<T>(toObject());
    }

    // Array elements, or dictionary values (in key order of dictionaryKeys()).
    const std::vector<ArchiveValue>& items() const { return items_; }
    // The same taken out of the value (which keeps no items), without copying them.
    std::vector<ArchiveValue> takeItems() { return std::move(items_); }
    void append(ArchiveValue v);  // arrays only
    // Dictionary: text keys in insertion order.
    const std::vector<QString>& dictionaryKeys() const { return keys_; }
    void insert(const QString& key, ArchiveValue v);  // replaces an existing key
    ArchiveValue value(const QString& key) const;     // Null when missing
    // The value of key in place, without a copy: Null when missing. Valid while this
    // value is neither changed nor destroyed.
    const ArchiveValue& entry(QLatin1StringView key) const;
    bool contains(const QString& key) const;
    qsizetype size() const { return qsizetype(items_.size()); }

    // Structural equality (objects compare by identity).
    bool operator==(const ArchiveValue& o) const;

private:
    Type type_ = Type::Null;
    QString string_;
    qint64 int_ = 0;
    double real_ = 0;
    QDateTime date_;
    QByteArray data_;
    ArchivablePtr object_;
    std::vector<ArchiveValue> items_;
    std::vector<QString> keys_;
};

// Writes the keys of one object. Handed to Archivable::encodeWithCoder.
// The name of a key to read or write: a QString, Latin-1 text or a UTF-8 literal. Names in
// plain ASCII (all of ours) are looked up as they stand, without a conversion or
// an allocation. It only refers to the text it was made from: pass it, never keep it.
class ArchiveKey {
public:
    ArchiveKey(const QString& s) : utf16_(&s) {}
    ArchiveKey(QLatin1StringView s) : bytes_(s.data()), size_(s.size()), latin1_(true) {}
    ArchiveKey(const char* utf8)
        : bytes_(utf8 ? utf8 : ""), size_(qsizetype(std::strlen(bytes_))) {}

    QString toString() const;
    // The name's bytes when it was given as bytes (Latin-1 or UTF-8); false for a QString.
    bool bytes(const char** at, qsizetype* size) const {
        if (utf16_) return false;
        *at = bytes_;
        *size = size_;
        return true;
    }
    // The name in UTF-8 up to its first NUL (the form libplist compares keys in),
    // followed by a NUL: in buffer when it fits, in spill otherwise.
    std::string_view utf8(char* buffer, qsizetype capacity, QByteArray& spill) const;

private:
    const QString* utf16_ = nullptr;
    const char* bytes_ = nullptr;
    qsizetype size_ = 0;
    bool latin1_ = false;
};

// The names of keys a reader reads in every record it decodes, made once (a static
// of the reader) and never changed. A decoder finds each name among a record's keys
// once for all the records written with the same key objects, instead of at each
// read. Names are UTF-8 without a NUL.
class ArchiveKeyTable {
public:
    explicit ArchiveKeyTable(std::vector<const char*> names);
    // The names of a table of (name, member) pairs, in its order.
    template <class Field, size_t N>
    static std::vector<const char*> namesOf(const Field (&fields)[N]) {
        std::vector<const char*> names;
        names.reserve(N);
        for (const Field& f : fields) names.push_back(f.first);
        return names;
    }
    ArchiveKeyTable(const ArchiveKeyTable&) = delete;
    ArchiveKeyTable& operator=(const ArchiveKeyTable&) = delete;

    size_t size() const { return names_.size(); }
    // The name at i as keys compare (UTF-8 up to a NUL), and as given.
    std::string_view name(size_t i) const { return names_[i]; }
    ArchiveKey key(size_t i) const { return ArchiveKey(given_[i].c_str()); }
    // Distinct for every table of the process.
    uint64_t id() const { return id_; }

private:
    std::vector<std::string> names_, given_;
    uint64_t id_;
};

class KeyedEncoder {
public:
    void encodeString(ArchiveKey key, const QString& value);  // null -> absent
    void encodeInt(ArchiveKey key, qint64 value);             // inline whole number
    void encodeInt32(ArchiveKey key, qint32 value) { encodeInt(key, value); }
    void encodeDouble(ArchiveKey key, double value);             // inline real
    void encodeBool(ArchiveKey key, bool value);                 // inline boolean
    void encodeDate(ArchiveKey key, const QDateTime& value);     // invalid -> absent
    void encodeData(ArchiveKey key, const QByteArray& value);    // null -> absent
    void encodeObject(ArchiveKey key, const Archivable* value);  // null -> absent
    void encodeObject(ArchiveKey key, const std::shared_ptr<const Archivable>& value) {
        encodeObject(key, value.get());
    }
    void encodeValue(ArchiveKey key, const ArchiveValue& value);  // anything; Null -> absent
    // An array of records; std::nullopt -> absent.
    template <class List>
    void encodeObjectArray(ArchiveKey key, const std::optional<List>& list);
    void encodeArray(ArchiveKey key, const std::optional<std::vector<ArchiveValue>>& items);
    void encodeDictionary(ArchiveKey key, const ArchiveValue& dictionary) {
        encodeValue(key, dictionary);
    }

private:
    friend class KeyedArchiver;
    struct State;
    KeyedEncoder(State* state, uint32_t dict) : state_(state), dict_(dict) {}
    State* state_;
    uint32_t dict_;  // the dictionary of the object being written
};

// Reads the keys of one object. Handed to the factories of an ArchiveClassSet.
// After an error every read answers its absent/zero value; the error ends the
// whole decode. Where one key appears twice in an object, the first one counts.
class KeyedDecoder {
public:
    bool containsKey(ArchiveKey key) const;
    QString decodeString(ArchiveKey key);  // absent -> null QString
    // The same for the name at `index` of a table.
    QString decodeString(const ArchiveKeyTable& keys, size_t index);
    qint64 decodeInt(ArchiveKey key);            // absent -> 0
    qint32 decodeInt32(ArchiveKey key);          // absent -> 0; out of range -> error
    double decodeDouble(ArchiveKey key);         // absent -> 0
    bool decodeBool(ArchiveKey key);             // absent -> false
    QDateTime decodeDate(ArchiveKey key);        // absent -> invalid
    QByteArray decodeData(ArchiveKey key);       // absent -> null
    ArchivablePtr decodeObject(ArchiveKey key);  // absent -> null
    // A record of class T (or a subclass); another class is an error.
    template <class T>
    std::shared_ptr<T> decodeObjectOfClass(ArchiveKey key);
    // Any value (container contents included); absent -> Null.
    ArchiveValue decodeValue(ArchiveKey key);
    // An array whose elements are all records of class T; absent -> std::nullopt.
    template <class T>
    std::optional<QList<std::shared_ptr<T>>> decodeObjectArray(ArchiveKey key);
    std::optional<std::vector<ArchiveValue>> decodeArray(ArchiveKey key);
    // A dictionary with text keys; absent -> Null.
    ArchiveValue decodeDictionary(ArchiveKey key);

    // Ends decoding with an error (a factory that finds its input unacceptable).
    void failWithError(const QString& message);
    bool hasError() const;

private:
    friend class KeyedUnarchiver;
    struct State;
    struct KeyIndex;
    KeyedDecoder(State* state, KeyIndex* keys) : state_(state), keys_(keys) {}
    uint32_t item(const ArchiveKey& key) const;  // the value's object, or none
    // The text, or absent, held by the value's object `ref` of key (or none).
    QString stringAt(uint32_t ref, const ArchiveKey& key);
    // The text of the value's object `ref` read without building a value: the text,
    // or a null text for "$null"; none for anything else.
    std::optional<QString> plainTextAt(uint32_t ref) const;
    // Any value held by the value's object `ref` of key (or none).
    ArchiveValue valueAt(uint32_t ref, const ArchiveKey& key);
    // The value of key when it has this type; a null value when it is absent, or
    // when it has another type (then reported as `wanted`).
    ArchiveValue decodeTyped(const ArchiveKey& key, ArchiveValue::Type type, const char* wanted);
    State* state_;
    KeyIndex* keys_;  // the keys of the object being read
};

// The allow-list of one decode: class names with the factory that builds each.
class ArchiveClassSet {
public:
    using Factory = std::function<ArchivablePtr(KeyedDecoder&)>;

    ArchiveClassSet& add(const QString& className, Factory factory);
    // T provides `static constexpr const char* kClassName` and
    // `static std::shared_ptr<T> fromCoder(KeyedDecoder&)`.
    template <class T>
    ArchiveClassSet& add() {
        return add(QString::fromLatin1(T::kClassName),
                   [](KeyedDecoder& d) -> ArchivablePtr { return T::fromCoder(d); });
    }
    ArchiveClassSet& add(const ArchiveClassSet& other);

    bool contains(const QString& className) const { return factories_.contains(className); }
    const Factory* factory(const QString& className) const;
    QStringList classNames() const { return factories_.keys(); }

private:
    QHash<QString, Factory> factories_;
};

struct ArchiveLimits {
    qsizetype maxBytes = 32 * 1024 * 1024;       // the whole archive
    qsizetype maxObjects = 500000;               // entries of "$objects"
    int maxDepth = 64;                           // nesting of objects and containers
    qsizetype maxCount = 200000;                 // elements of one container, keys of one object
    qsizetype maxValueBytes = 16 * 1024 * 1024;  // one text or data value
};

class KeyedArchiver {
public:
    static QByteArray archivedData(const ArchiveValue& root);
    static QByteArray archivedData(const Archivable& root);
    // A readable form of what the value archives to: objects as JSON objects with
    // their class under "$class", dates as ISO 8601 UTC texts, data as Base64 texts,
    // absent values as null.
    static QJsonValue jsonDescription(const ArchiveValue& root);
};

struct UnarchiveResult {
    ArchiveValue root;
    QString error;  // empty on success
    bool ok() const { return error.isEmpty(); }
};

class KeyedUnarchiver {
public:
    static UnarchiveResult unarchive(const QByteArray& bytes, const ArchiveClassSet& allowed,
                                     const ArchiveLimits& limits = {});
    // The root as a record of class T; null (and *error set) when decoding fails
    // or the root is absent or of another class.
    template <class T>
    static std::shared_ptr<T> unarchiveObject(const QByteArray& bytes,
                                              const ArchiveClassSet& allowed,
                                              QString* error = nullptr,
                                              const ArchiveLimits& limits = {});
};

// ---- templates ----

template <class List>
void KeyedEncoder::encodeObjectArray(ArchiveKey key, const std::optional<List>& list) {
    if (!list) {
        encodeValue(key, ArchiveValue());
        return;
    }
    std::vector<ArchiveValue> items;
    items.reserve(list->size());
    for (const auto& element : *list)
        items.push_back(ArchiveValue::object(std::const_pointer_cast<Archivable>(
            std::static_pointer_cast<const Archivable>(element))));
    encodeValue(key, ArchiveValue::array(std::move(items)));
}

template <class T>
std::shared_ptr<T> KeyedDecoder::decodeObjectOfClass(ArchiveKey key) {
    ArchivablePtr o = decodeObject(key);
    if (!o) return nullptr;
    auto t = std::dynamic_pointer_cast<T>(o);
    if (!t)
        failWithError(
            QStringLiteral("key \"%1\" holds a %2, not a %3")
                .arg(key.toString(), o->archiveClassName(), QString::fromLatin1(T::kClassName)));
    return t;
}

template <class T>
std::optional<QList<std::shared_ptr<T>>> KeyedDecoder::decodeObjectArray(ArchiveKey key) {
    auto items = decodeArray(key);
    if (!items) return std::nullopt;
    QList<std::shared_ptr<T>> out;
    out.reserve(qsizetype(items->size()));
    for (const ArchiveValue& v : *items) {
        auto t = v.toObject<T>();
        if (!t) {
            failWithError(QStringLiteral("array \"%1\" holds an element that is not a %2")
                              .arg(key.toString(), QString::fromLatin1(T::kClassName)));
            return std::nullopt;
        }
        out.push_back(std::move(t));
    }
    return out;
}

template <class T>
std::shared_ptr<T> KeyedUnarchiver::unarchiveObject(const QByteArray& bytes,
                                                    const ArchiveClassSet& allowed, QString* error,
                                                    const ArchiveLimits& limits) {
    UnarchiveResult r = unarchive(bytes, allowed, limits);
    if (!r.ok()) {
        if (error) *error = r.error;
        return nullptr;
    }
    auto t = r.root.toObject<T>();
    if (!t && error)
        *error = QStringLiteral("the archive's root is not a %1")
                     .arg(QString::fromLatin1(T::kClassName));
    if (t && error) error->clear();
    return t;
}

}  // namespace jl

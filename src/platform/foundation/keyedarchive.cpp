#include "platform/foundation/keyedarchive.h"

#include <plist/plist.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QTimeZone>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <unordered_map>

namespace jl {

namespace {

// Seconds between 1970-01-01 and 2001-01-01, the reference date of "NS.time".
constexpr double kReferenceOffset = 978307200.0;
constexpr const char* kArchiverName = "NSKeyedArchiver";
constexpr uint64_t kArchiveVersion = 100000;

QByteArray utf8(const QString& s) { return s.toUtf8(); }

bool isContainerClass(const QString& n) {
    static const QStringList names = {
        QStringLiteral("NSArray"),  QStringLiteral("NSMutableArray"),  QStringLiteral("NSDictionary"),
        QStringLiteral("NSMutableDictionary"), QStringLiteral("NSDate"), QStringLiteral("NSString"),
        QStringLiteral("NSMutableString"), QStringLiteral("NSData"), QStringLiteral("NSMutableData")};
    return names.contains(n);
}

}  // namespace

// ---------------------------------------------------------------- ArchiveValue

ArchiveValue ArchiveValue::string(const QString& s) {
    ArchiveValue v;
    if (s.isNull()) return v;
    v.type_ = Type::String;
    v.string_ = s;
    return v;
}
ArchiveValue ArchiveValue::integer(qint64 i) {
    ArchiveValue v;
    v.type_ = Type::Integer;
    v.int_ = i;
    return v;
}
ArchiveValue ArchiveValue::real(double d) {
    ArchiveValue v;
    v.type_ = Type::Real;
    v.real_ = d;
    return v;
}
ArchiveValue ArchiveValue::boolean(bool b) {
    ArchiveValue v;
    v.type_ = Type::Boolean;
    v.int_ = b ? 1 : 0;
    return v;
}
ArchiveValue ArchiveValue::date(const QDateTime& d) {
    ArchiveValue v;
    if (!d.isValid()) return v;
    v.type_ = Type::Date;
    v.date_ = d;
    return v;
}
ArchiveValue ArchiveValue::data(const QByteArray& d) {
    ArchiveValue v;
    if (d.isNull()) return v;
    v.type_ = Type::Data;
    v.data_ = d;
    return v;
}
ArchiveValue ArchiveValue::object(ArchivablePtr o) {
    ArchiveValue v;
    if (!o) return v;
    v.type_ = Type::Object;
    v.object_ = std::move(o);
    return v;
}
ArchiveValue ArchiveValue::array(std::vector<ArchiveValue> items) {
    ArchiveValue v;
    v.type_ = Type::Array;
    v.items_ = std::move(items);
    return v;
}
ArchiveValue ArchiveValue::dictionary() {
    ArchiveValue v;
    v.type_ = Type::Dictionary;
    return v;
}

qint64 ArchiveValue::toInteger() const {
    switch (type_) {
    case Type::Integer:
    case Type::Boolean:
        return int_;
    case Type::Real:
        if (!std::isfinite(real_) || std::fabs(real_) >= 9.2e18) return 0;
        return qint64(real_);
    default:
        return 0;
    }
}

double ArchiveValue::toReal() const {
    switch (type_) {
    case Type::Integer:
    case Type::Boolean:
        return double(int_);
    case Type::Real:
        return real_;
    default:
        return 0;
    }
}

void ArchiveValue::append(ArchiveValue v) {
    if (type_ == Type::Array) items_.push_back(std::move(v));
}

void ArchiveValue::insert(const QString& key, ArchiveValue v) {
    if (type_ != Type::Dictionary) return;
    for (size_t i = 0; i < keys_.size(); ++i) {
        if (keys_[i] == key) {
            items_[i] = std::move(v);
            return;
        }
    }
    keys_.push_back(key);
    items_.push_back(std::move(v));
}

ArchiveValue ArchiveValue::value(const QString& key) const {
    for (size_t i = 0; i < keys_.size(); ++i)
        if (keys_[i] == key) return items_[i];
    return {};
}

bool ArchiveValue::contains(const QString& key) const {
    for (const QString& k : keys_)
        if (k == key) return true;
    return false;
}

bool ArchiveValue::operator==(const ArchiveValue& o) const {
    if (type_ != o.type_) return false;
    switch (type_) {
    case Type::Null: return true;
    case Type::String: return string_ == o.string_;
    case Type::Integer:
    case Type::Boolean: return int_ == o.int_;
    case Type::Real: return real_ == o.real_;
    case Type::Date: return date_ == o.date_;
    case Type::Data: return data_ == o.data_;
    case Type::Object: return object_ == o.object_;
    case Type::Array: return items_ == o.items_;
    case Type::Dictionary: return keys_ == o.keys_ && items_ == o.items_;
    }
    return false;
}

// ---------------------------------------------------------------- ArchiveClassSet

ArchiveClassSet& ArchiveClassSet::add(const QString& className, Factory factory) {
    factories_.insert(className, std::move(factory));
    return *this;
}

ArchiveClassSet& ArchiveClassSet::add(const ArchiveClassSet& other) {
    for (auto it = other.factories_.begin(); it != other.factories_.end(); ++it)
        factories_.insert(it.key(), it.value());
    return *this;
}

const ArchiveClassSet::Factory* ArchiveClassSet::factory(const QString& className) const {
    auto it = factories_.constFind(className);
    return it == factories_.constEnd() ? nullptr : &it.value();
}

// ---------------------------------------------------------------- encoding

struct KeyedEncoder::State {
    plist_t objects = nullptr;  // the "$objects" array
    uint64_t count = 0;
    QHash<QString, uint64_t> classUids;
    QHash<QString, uint64_t> stringUids;
    std::unordered_map<const Archivable*, uint64_t> objectUids;
    std::vector<ArchivablePtr> retained;  // keeps objects alive so their addresses stay unique

    uint64_t append(plist_t node) {
        plist_array_append_item(objects, node);
        return count++;
    }

    uint64_t classUid(const QString& name, const QStringList& supers) {
        auto it = classUids.constFind(name);
        if (it != classUids.constEnd()) return *it;
        plist_t cls = plist_new_dict();
        plist_dict_set_item(cls, "$classname", plist_new_string(utf8(name).constData()));
        plist_t chain = plist_new_array();
        plist_array_append_item(chain, plist_new_string(utf8(name).constData()));
        for (const QString& s : supers) plist_array_append_item(chain, plist_new_string(utf8(s).constData()));
        plist_dict_set_item(cls, "$classes", chain);
        uint64_t uid = append(cls);
        classUids.insert(name, uid);
        return uid;
    }

    plist_t containerObject(const QString& className, const QStringList& supers) {
        plist_t dict = plist_new_dict();
        plist_dict_set_item(dict, "$class", plist_new_uid(classUid(className, supers)));
        return dict;
    }

    uint64_t encodeArchivable(const Archivable* o) {
        auto it = objectUids.find(o);
        if (it != objectUids.end()) return it->second;
        plist_t dict = plist_new_dict();
        uint64_t uid = append(dict);  // the UID is taken before the contents are written
        objectUids.emplace(o, uid);
        plist_dict_set_item(dict, "$class",
                            plist_new_uid(classUid(o->archiveClassName(), o->archiveSuperclasses())));
        KeyedEncoder coder(this, dict);
        o->encodeWithCoder(coder);
        return uid;
    }

    // Writes a value into "$objects" and answers its UID (0 is "$null").
    uint64_t encode(const ArchiveValue& v) {
        switch (v.type()) {
        case ArchiveValue::Type::Null:
            return 0;
        case ArchiveValue::Type::String: {
            const QString s = v.toString();
            auto it = stringUids.constFind(s);
            if (it != stringUids.constEnd()) return *it;
            uint64_t uid = append(plist_new_string(utf8(s).constData()));
            stringUids.insert(s, uid);
            return uid;
        }
        case ArchiveValue::Type::Integer:
            return append(plist_new_uint(uint64_t(v.toInteger())));
        case ArchiveValue::Type::Real:
            return append(plist_new_real(v.toReal()));
        case ArchiveValue::Type::Boolean:
            return append(plist_new_bool(v.toBool() ? 1 : 0));
        case ArchiveValue::Type::Date: {
            plist_t dict = containerObject(QStringLiteral("NSDate"), {QStringLiteral("NSObject")});
            double secs = double(v.toDate().toMSecsSinceEpoch()) / 1000.0 - kReferenceOffset;
            plist_dict_set_item(dict, "NS.time", plist_new_real(secs));
            return append(dict);
        }
        case ArchiveValue::Type::Data: {
            const QByteArray d = v.toData();
            return append(plist_new_data(d.constData(), uint64_t(d.size())));
        }
        case ArchiveValue::Type::Object: {
            retained.push_back(v.toObject());
            return encodeArchivable(v.toObject().get());
        }
        case ArchiveValue::Type::Array: {
            plist_t dict = containerObject(QStringLiteral("NSArray"), {QStringLiteral("NSObject")});
            uint64_t uid = append(dict);
            plist_t refs = plist_new_array();
            for (const ArchiveValue& item : v.items()) plist_array_append_item(refs, plist_new_uid(encode(item)));
            plist_dict_set_item(dict, "NS.objects", refs);
            return uid;
        }
        case ArchiveValue::Type::Dictionary: {
            plist_t dict = containerObject(QStringLiteral("NSDictionary"), {QStringLiteral("NSObject")});
            uint64_t uid = append(dict);
            plist_t keys = plist_new_array();
            plist_t refs = plist_new_array();
            for (size_t i = 0; i < v.dictionaryKeys().size(); ++i) {
                plist_array_append_item(keys, plist_new_uid(encode(ArchiveValue::string(v.dictionaryKeys()[i]))));
                plist_array_append_item(refs, plist_new_uid(encode(v.items()[i])));
            }
            plist_dict_set_item(dict, "NS.keys", keys);
            plist_dict_set_item(dict, "NS.objects", refs);
            return uid;
        }
        }
        return 0;
    }
};

void KeyedEncoder::encodeValue(const QString& key, const ArchiveValue& value) {
    uint64_t uid = state_->encode(value);
    plist_dict_set_item(dict_, utf8(key).constData(), plist_new_uid(uid));
}

void KeyedEncoder::encodeString(const QString& key, const QString& value) {
    encodeValue(key, ArchiveValue::string(value));
}
void KeyedEncoder::encodeInt(const QString& key, qint64 value) {
    plist_dict_set_item(dict_, utf8(key).constData(), plist_new_uint(uint64_t(value)));
}
void KeyedEncoder::encodeDouble(const QString& key, double value) {
    plist_dict_set_item(dict_, utf8(key).constData(), plist_new_real(value));
}
void KeyedEncoder::encodeBool(const QString& key, bool value) {
    plist_dict_set_item(dict_, utf8(key).constData(), plist_new_bool(value ? 1 : 0));
}
void KeyedEncoder::encodeDate(const QString& key, const QDateTime& value) {
    encodeValue(key, ArchiveValue::date(value));
}
void KeyedEncoder::encodeData(const QString& key, const QByteArray& value) {
    encodeValue(key, ArchiveValue::data(value));
}
void KeyedEncoder::encodeObject(const QString& key, const Archivable* value) {
    uint64_t uid = value ? state_->encodeArchivable(value) : 0;
    plist_dict_set_item(dict_, utf8(key).constData(), plist_new_uid(uid));
}
void KeyedEncoder::encodeArray(const QString& key, const std::optional<std::vector<ArchiveValue>>& items) {
    encodeValue(key, items ? ArchiveValue::array(*items) : ArchiveValue());
}

namespace {

QByteArray finishArchive(plist_t objects, uint64_t rootUid) {
    plist_t top = plist_new_dict();
    plist_dict_set_item(top, "root", plist_new_uid(rootUid));
    plist_t archive = plist_new_dict();
    plist_dict_set_item(archive, "$archiver", plist_new_string(kArchiverName));
    plist_dict_set_item(archive, "$version", plist_new_uint(kArchiveVersion));
    plist_dict_set_item(archive, "$top", top);
    plist_dict_set_item(archive, "$objects", objects);
    char* bin = nullptr;
    uint32_t length = 0;
    plist_to_bin(archive, &bin, &length);
    QByteArray out(bin, qsizetype(length));
    plist_to_bin_free(bin);
    plist_free(archive);
    return out;
}

}  // namespace

QByteArray KeyedArchiver::archivedData(const ArchiveValue& root) {
    KeyedEncoder::State state;
    state.objects = plist_new_array();
    state.append(plist_new_string("$null"));
    uint64_t rootUid = state.encode(root);
    return finishArchive(state.objects, rootUid);
}

QByteArray KeyedArchiver::archivedData(const Archivable& root) {
    KeyedEncoder::State state;
    state.objects = plist_new_array();
    state.append(plist_new_string("$null"));
    uint64_t rootUid = state.encodeArchivable(&root);
    return finishArchive(state.objects, rootUid);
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
    case PLIST_STRING: return stringValue(node);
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
    case PLIST_DICT: break;
    default: return QJsonValue::Null;
    }
    uint64_t classUid = 0;
    plist_get_uid_val(plist_dict_get_item(node, "$class"), &classUid);
    const QString cls = stringValue(plist_dict_get_item(plist_array_get_item(objects, uint32_t(classUid)), "$classname"));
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
        return QDateTime::fromMSecsSinceEpoch(qint64(std::llround((secs + kReferenceOffset) * 1000.0)), QTimeZone::utc())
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
    state.objects = plist_new_array();
    state.append(plist_new_string("$null"));
    const uint64_t rootUid = state.encode(root);
    QJsonValue out = describeUid(state.objects, rootUid, 0);
    plist_free(state.objects);
    return out;
}

// ---------------------------------------------------------------- decoding

struct KeyedDecoder::State {
    const ArchiveClassSet* allowed = nullptr;
    ArchiveLimits limits;
    plist_t objects = nullptr;
    // The entries of "$objects" by UID: libplist finds an array item by walking the
    // list, so a decode that looked every UID up there would be quadratic.
    std::vector<plist_t> index;
    uint32_t count = 0;
    QString error;
    int depth = 0;
    std::vector<uint8_t> inProgress;  // per UID: being decoded (cycle guard)
    std::unordered_map<uint32_t, ArchivablePtr> decodedObjects;

    void fail(const QString& message) {
        if (error.isEmpty()) error = message;
    }

    // Checks a node's type; a wrong type fails the decode.
    bool expect(plist_t node, plist_type type, const QString& what) {
        if (node && plist_get_node_type(node) == type) return true;
        fail(QStringLiteral("%1 has the wrong type").arg(what));
        return false;
    }

    QString stringOf(plist_t node, const QString& what) {
        if (!expect(node, PLIST_STRING, what)) return {};
        uint64_t len = 0;
        const char* p = plist_get_string_ptr(node, &len);
        if (!p) return QStringLiteral("");
        if (len > uint64_t(limits.maxValueBytes)) {
            fail(QStringLiteral("%1 is too long").arg(what));
            return {};
        }
        QString s = QString::fromUtf8(p, qsizetype(len));
        if (s.isNull()) s = QStringLiteral("");
        return s;
    }

    // A UID node's target index, checked against "$objects".
    bool uidOf(plist_t node, uint32_t* out, const QString& what) {
        if (!expect(node, PLIST_UID, what)) return false;
        uint64_t uid = 0;
        plist_get_uid_val(node, &uid);
        if (uid >= count) {
            fail(QStringLiteral("%1 refers to object %2 of %3").arg(what).arg(uid).arg(count));
            return false;
        }
        *out = uint32_t(uid);
        return true;
    }

    // A container's array of UIDs, capped.
    bool uidArray(plist_t node, std::vector<uint32_t>* out, const QString& what) {
        if (!expect(node, PLIST_ARRAY, what)) return false;
        uint32_t n = plist_array_get_size(node);
        if (n > uint64_t(limits.maxCount)) {
            fail(QStringLiteral("%1 holds %2 elements, more than %3").arg(what).arg(n).arg(limits.maxCount));
            return false;
        }
        out->reserve(n);
        plist_array_iter it = nullptr;
        plist_array_new_iter(node, &it);
        bool ok = true;
        for (uint32_t i = 0; i < n && ok; ++i) {
            plist_t item = nullptr;
            plist_array_next_item(node, it, &item);
            uint32_t uid = 0;
            ok = uidOf(item, &uid, what);
            if (ok) out->push_back(uid);
        }
        free(it);
        return ok;
    }

    QString classNameOf(plist_t objectDict) {
        uint32_t classUid = 0;
        if (!uidOf(plist_dict_get_item(objectDict, "$class"), &classUid, QStringLiteral("\"$class\""))) return {};
        plist_t cls = classUid < index.size() ? index[classUid] : nullptr;
        if (!expect(cls, PLIST_DICT, QStringLiteral("a class entry"))) return {};
        QString name = stringOf(plist_dict_get_item(cls, "$classname"), QStringLiteral("\"$classname\""));
        if (error.isEmpty() && name.isEmpty()) fail(QStringLiteral("a class entry has an empty name"));
        return name;
    }

    ArchiveValue decode(uint32_t uid) {
        if (!error.isEmpty()) return {};
        if (uid == 0) return {};
        auto cached = decodedObjects.find(uid);
        if (cached != decodedObjects.end()) return ArchiveValue::object(cached->second);
        if (inProgress[uid]) {
            fail(QStringLiteral("the archive holds a cycle through object %1").arg(uid));
            return {};
        }
        if (depth >= limits.maxDepth) {
            fail(QStringLiteral("the archive nests deeper than %1").arg(limits.maxDepth));
            return {};
        }
        plist_t node = uid < index.size() ? index[uid] : nullptr;
        const QString what = QStringLiteral("object %1").arg(uid);
        switch (plist_get_node_type(node)) {
        case PLIST_STRING: {
            QString s = stringOf(node, what);
            return error.isEmpty() ? ArchiveValue::string(s) : ArchiveValue();
        }
        case PLIST_UINT: {
            uint64_t u = 0;
            plist_get_uint_val(node, &u);
            return ArchiveValue::integer(qint64(u));
        }
        case PLIST_REAL: {
            double d = 0;
            plist_get_real_val(node, &d);
            return ArchiveValue::real(d);
        }
        case PLIST_BOOLEAN: {
            uint8_t b = 0;
            plist_get_bool_val(node, &b);
            return ArchiveValue::boolean(b != 0);
        }
        case PLIST_DATA: {
            uint64_t len = 0;
            const char* p = plist_get_data_ptr(node, &len);
            if (len > uint64_t(limits.maxValueBytes)) {
                fail(QStringLiteral("%1 is too large").arg(what));
                return {};
            }
            return ArchiveValue::data(p ? QByteArray(p, qsizetype(len)) : QByteArray(""));
        }
        case PLIST_DATE: {
            int32_t sec = 0, usec = 0;
            plist_get_date_val(node, &sec, &usec);
            qint64 ms = qint64(sec) * 1000 + usec / 1000 + qint64(kReferenceOffset) * 1000;
            return ArchiveValue::date(QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::systemTimeZone()));
        }
        case PLIST_DICT:
            break;
        default:
            fail(QStringLiteral("%1 has an unexpected type").arg(what));
            return {};
        }

        QString className = classNameOf(node);
        if (!error.isEmpty()) return {};
        inProgress[uid] = 1;
        ++depth;
        ArchiveValue result = decodeClassed(node, className, what);
        --depth;
        inProgress[uid] = 0;
        if (!error.isEmpty()) return {};
        if (result.type() == ArchiveValue::Type::Object) decodedObjects.emplace(uid, result.toObject());
        return result;
    }

    ArchiveValue decodeClassed(plist_t node, const QString& className, const QString& what) {
        if (isContainerClass(className)) {
            if (className == QLatin1String("NSArray") || className == QLatin1String("NSMutableArray")) {
                std::vector<uint32_t> uids;
                if (!uidArray(plist_dict_get_item(node, "NS.objects"), &uids, what + QStringLiteral(" \"NS.objects\"")))
                    return {};
                std::vector<ArchiveValue> items;
                items.reserve(uids.size());
                for (uint32_t u : uids) {
                    items.push_back(decode(u));
                    if (!error.isEmpty()) return {};
                }
                return ArchiveValue::array(std::move(items));
            }
            if (className == QLatin1String("NSDictionary") || className == QLatin1String("NSMutableDictionary")) {
                std::vector<uint32_t> keys, values;
                if (!uidArray(plist_dict_get_item(node, "NS.keys"), &keys, what + QStringLiteral(" \"NS.keys\"")) ||
                    !uidArray(plist_dict_get_item(node, "NS.objects"), &values, what + QStringLiteral(" \"NS.objects\"")))
                    return {};
                if (keys.size() != values.size()) {
                    fail(QStringLiteral("%1 has %2 keys but %3 values").arg(what).arg(keys.size()).arg(values.size()));
                    return {};
                }
                ArchiveValue dict = ArchiveValue::dictionary();
                for (size_t i = 0; i < keys.size(); ++i) {
                    ArchiveValue k = decode(keys[i]);
                    if (!error.isEmpty()) return {};
                    if (k.type() != ArchiveValue::Type::String) {
                        fail(QStringLiteral("%1 has a key that is not a text").arg(what));
                        return {};
                    }
                    ArchiveValue v = decode(values[i]);
                    if (!error.isEmpty()) return {};
                    dict.insert(k.toString(), std::move(v));
                }
                return dict;
            }
            if (className == QLatin1String("NSDate")) {
                plist_t t = plist_dict_get_item(node, "NS.time");
                double secs = 0;
                if (t && plist_get_node_type(t) == PLIST_UINT) {
                    uint64_t u = 0;
                    plist_get_uint_val(t, &u);
                    secs = double(qint64(u));
                } else if (expect(t, PLIST_REAL, what + QStringLiteral(" \"NS.time\""))) {
                    plist_get_real_val(t, &secs);
                } else {
                    return {};
                }
                // Dates far outside any use (and NaN) are refused rather than wrapped.
                if (!std::isfinite(secs) || std::fabs(secs) > 1.0e11) {
                    fail(QStringLiteral("%1 holds a date out of range").arg(what));
                    return {};
                }
                qint64 ms = qint64(std::llround((secs + kReferenceOffset) * 1000.0));
                return ArchiveValue::date(QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::systemTimeZone()));
            }
            if (className == QLatin1String("NSString") || className == QLatin1String("NSMutableString")) {
                QString s = stringOf(plist_dict_get_item(node, "NS.string"), what + QStringLiteral(" \"NS.string\""));
                return error.isEmpty() ? ArchiveValue::string(s) : ArchiveValue();
            }
            // NSData, NSMutableData
            plist_t d = plist_dict_get_item(node, "NS.data");
            if (!expect(d, PLIST_DATA, what + QStringLiteral(" \"NS.data\""))) return {};
            uint64_t len = 0;
            const char* p = plist_get_data_ptr(d, &len);
            if (len > uint64_t(limits.maxValueBytes)) {
                fail(QStringLiteral("%1 is too large").arg(what));
                return {};
            }
            return ArchiveValue::data(p ? QByteArray(p, qsizetype(len)) : QByteArray(""));
        }

        const ArchiveClassSet::Factory* factory = allowed->factory(className);
        if (!factory) {
            fail(QStringLiteral("class \"%1\" is not allowed here").arg(className));
            return {};
        }
        if (plist_dict_get_size(node) > uint64_t(limits.maxCount)) {
            fail(QStringLiteral("%1 has too many keys").arg(what));
            return {};
        }
        KeyedDecoder coder(this, node);
        ArchivablePtr object = (*factory)(coder);
        if (!error.isEmpty()) return {};
        if (!object) {
            fail(QStringLiteral("%1 of class \"%2\" could not be decoded").arg(what, className));
            return {};
        }
        return ArchiveValue::object(std::move(object));
    }
};

void* KeyedDecoder::item(const QString& key) const {
    if (!state_->error.isEmpty()) return nullptr;
    return plist_dict_get_item(dict_, key.toUtf8().constData());
}

bool KeyedDecoder::containsKey(const QString& key) const { return item(key) != nullptr; }

void KeyedDecoder::failWithError(const QString& message) { state_->fail(message); }
bool KeyedDecoder::hasError() const { return !state_->error.isEmpty(); }

ArchiveValue KeyedDecoder::decodeValue(const QString& key) {
    plist_t node = item(key);
    if (!node) return {};
    plist_type t = plist_get_node_type(node);
    // Numbers and booleans may sit inline.
    if (t == PLIST_UINT || t == PLIST_REAL || t == PLIST_BOOLEAN) {
        switch (t) {
        case PLIST_UINT: {
            uint64_t u = 0;
            plist_get_uint_val(node, &u);
            return ArchiveValue::integer(qint64(u));
        }
        case PLIST_REAL: {
            double d = 0;
            plist_get_real_val(node, &d);
            return ArchiveValue::real(d);
        }
        default: {
            uint8_t b = 0;
            plist_get_bool_val(node, &b);
            return ArchiveValue::boolean(b != 0);
        }
        }
    }
    uint32_t uid = 0;
    if (!state_->uidOf(node, &uid, QStringLiteral("key \"%1\"").arg(key))) return {};
    return state_->decode(uid);
}

namespace {
QString typeError(const QString& key, const char* wanted) {
    return QStringLiteral("key \"%1\" does not hold %2").arg(key, QLatin1String(wanted));
}
}  // namespace

QString KeyedDecoder::decodeString(const QString& key) {
    ArchiveValue v = decodeValue(key);
    if (v.isNull()) return {};
    if (v.type() != ArchiveValue::Type::String) {
        failWithError(typeError(key, "a text"));
        return {};
    }
    return v.toString();
}

qint64 KeyedDecoder::decodeInt(const QString& key) {
    ArchiveValue v = decodeValue(key);
    switch (v.type()) {
    case ArchiveValue::Type::Null: return 0;
    case ArchiveValue::Type::Integer:
    case ArchiveValue::Type::Real:
    case ArchiveValue::Type::Boolean: return v.toInteger();
    default: failWithError(typeError(key, "a number")); return 0;
    }
}

qint32 KeyedDecoder::decodeInt32(const QString& key) {
    qint64 v = decodeInt(key);
    if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max()) {
        failWithError(QStringLiteral("key \"%1\" is out of range").arg(key));
        return 0;
    }
    return qint32(v);
}

double KeyedDecoder::decodeDouble(const QString& key) {
    ArchiveValue v = decodeValue(key);
    switch (v.type()) {
    case ArchiveValue::Type::Null: return 0;
    case ArchiveValue::Type::Integer:
    case ArchiveValue::Type::Real:
    case ArchiveValue::Type::Boolean: return v.toReal();
    default: failWithError(typeError(key, "a number")); return 0;
    }
}

bool KeyedDecoder::decodeBool(const QString& key) { return decodeInt(key) != 0; }

QDateTime KeyedDecoder::decodeDate(const QString& key) {
    ArchiveValue v = decodeValue(key);
    if (v.isNull()) return {};
    if (v.type() != ArchiveValue::Type::Date) {
        failWithError(typeError(key, "a date"));
        return {};
    }
    return v.toDate();
}

QByteArray KeyedDecoder::decodeData(const QString& key) {
    ArchiveValue v = decodeValue(key);
    if (v.isNull()) return {};
    if (v.type() != ArchiveValue::Type::Data) {
        failWithError(typeError(key, "data"));
        return {};
    }
    return v.toData();
}

ArchivablePtr KeyedDecoder::decodeObject(const QString& key) {
    ArchiveValue v = decodeValue(key);
    if (v.isNull()) return nullptr;
    if (v.type() != ArchiveValue::Type::Object) {
        failWithError(typeError(key, "an object"));
        return nullptr;
    }
    return v.toObject();
}

std::optional<std::vector<ArchiveValue>> KeyedDecoder::decodeArray(const QString& key) {
    ArchiveValue v = decodeValue(key);
    if (v.isNull()) return std::nullopt;
    if (v.type() != ArchiveValue::Type::Array) {
        failWithError(typeError(key, "an array"));
        return std::nullopt;
    }
    return v.items();
}

ArchiveValue KeyedDecoder::decodeDictionary(const QString& key) {
    ArchiveValue v = decodeValue(key);
    if (v.isNull()) return {};
    if (v.type() != ArchiveValue::Type::Dictionary) {
        failWithError(typeError(key, "a dictionary"));
        return {};
    }
    return v;
}

UnarchiveResult KeyedUnarchiver::unarchive(const QByteArray& bytes, const ArchiveClassSet& allowed,
                                           const ArchiveLimits& limits) {
    UnarchiveResult result;
    if (bytes.size() > limits.maxBytes) {
        result.error = QStringLiteral("the archive is larger than %1 bytes").arg(limits.maxBytes);
        return result;
    }
    if (bytes.size() < 8 || !bytes.startsWith("bplist00")) {
        result.error = QStringLiteral("not a binary property list");
        return result;
    }
    plist_t archive = nullptr;
    plist_from_bin(bytes.constData(), uint32_t(bytes.size()), &archive);
    if (!archive) {
        result.error = QStringLiteral("the property list is damaged");
        return result;
    }
    struct Free {
        plist_t p;
        ~Free() { plist_free(p); }
    } guard{archive};

    KeyedDecoder::State state;
    state.allowed = &allowed;
    state.limits = limits;
    if (!state.expect(archive, PLIST_DICT, QStringLiteral("the archive"))) {
        result.error = state.error;
        return result;
    }
    QString archiver = state.stringOf(plist_dict_get_item(archive, "$archiver"), QStringLiteral("\"$archiver\""));
    if (state.error.isEmpty() && archiver != QLatin1String(kArchiverName))
        state.fail(QStringLiteral("unknown archiver \"%1\"").arg(archiver));
    plist_t version = plist_dict_get_item(archive, "$version");
    if (state.error.isEmpty() && state.expect(version, PLIST_UINT, QStringLiteral("\"$version\""))) {
        uint64_t v = 0;
        plist_get_uint_val(version, &v);
        if (v != kArchiveVersion) state.fail(QStringLiteral("unknown archive version %1").arg(v));
    }
    plist_t objects = plist_dict_get_item(archive, "$objects");
    plist_t top = plist_dict_get_item(archive, "$top");
    if (state.error.isEmpty() && state.expect(objects, PLIST_ARRAY, QStringLiteral("\"$objects\"")) &&
        state.expect(top, PLIST_DICT, QStringLiteral("\"$top\""))) {
        uint32_t n = plist_array_get_size(objects);
        if (n > uint64_t(limits.maxObjects)) {
            state.fail(QStringLiteral("the archive holds %1 objects, more than %2").arg(n).arg(limits.maxObjects));
        } else if (n == 0 || state.stringOf(plist_array_get_item(objects, 0), QStringLiteral("object 0")) !=
                                 QLatin1String("$null")) {
            state.fail(QStringLiteral("the archive does not start with \"$null\""));
        } else {
            state.objects = objects;
            state.index.reserve(n);
            plist_array_iter it = nullptr;
            plist_array_new_iter(objects, &it);
            for (plist_t item = nullptr;;) {
                plist_array_next_item(objects, it, &item);
                if (!item) break;
                state.index.push_back(item);
            }
            free(it);
            state.count = n;
            state.inProgress.assign(n, 0);
            uint32_t rootUid = 0;
            if (state.uidOf(plist_dict_get_item(top, "root"), &rootUid, QStringLiteral("\"root\"")))
                result.root = state.decode(rootUid);
        }
    }
    result.error = state.error;
    if (!result.ok()) result.root = ArchiveValue();
    return result;
}

}  // namespace jl

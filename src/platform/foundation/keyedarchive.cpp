/*
 * Builds, reads and compares the values that make up an archive, and keeps the allow-list that
 * maps class names to factories. Each value carries a type tag telling which member holds its
 * content, and a typed read of the wrong kind answers zero or empty. A dictionary keeps its keys
 * and its values in two parallel vectors, searched from the front, so insertion order is preserved
 * and a lookup takes time in proportion to the number of keys.
 */
#include "platform/foundation/keyedarchive.h"

#include <QtEndian>

#include "platform/foundation/numbers.h"

namespace jl {

// ---------------------------------------------------------------- ArchiveValue

ArchiveValue ArchiveValue::string(const QString& s) {
    ArchiveValue v;
    // Null and empty differ: an empty text that is not null stays a String.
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
    // Booleans share int_ with integers, so toInteger() and toReal() read both alike; only the tag
    // tells them apart.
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

// Both vectors must have the same length, because a position found in keys_ is used as the index
// into items_.
ArchiveValue ArchiveValue::dictionary(std::vector<QString> keys, std::vector<ArchiveValue> values) {
    ArchiveValue v;
    v.type_ = Type::Dictionary;
    v.keys_ = std::move(keys);
    v.items_ = std::move(values);
    return v;
}

qint64 ArchiveValue::toInteger() const {
    switch (type_) {
        case Type::Integer:
        case Type::Boolean:
            return int_;
        case Type::Real:
            // A real for which checkedInteger() gives no whole number reads as 0, like a value of
            // an unfit type.
            return checkedInteger<qint64>(real_).value_or(0);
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

// A replaced key keeps its place: inserting a, b and then a again leaves the order a, b with the
// new value for a.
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

const ArchiveValue& ArchiveValue::entry(QLatin1StringView key) const {
    // A miss has to return a reference too, so one Null that lives as long as the process serves
    // all of them.
    static const ArchiveValue none;
    for (size_t i = 0; i < keys_.size(); ++i)
        if (keys_[i] == key) return items_[i];
    return none;
}

bool ArchiveValue::contains(const QString& key) const {
    for (const QString& k : keys_)
        if (k == key) return true;
    return false;
}

// Types must match first, so the integer 1 differs from the real 1.0 and from true. Dictionaries
// compare in insertion order: the same entries inserted as a, b and as b, a are unequal.
bool ArchiveValue::operator==(const ArchiveValue& o) const {
    if (type_ != o.type_) return false;
    switch (type_) {
        case Type::Null:
            return true;
        case Type::String:
            return string_ == o.string_;
        case Type::Integer:
        case Type::Boolean:
            return int_ == o.int_;
        case Type::Real:
            return real_ == o.real_;
        case Type::Date:
            return date_ == o.date_;
        case Type::Data:
            return data_ == o.data_;
        case Type::Object:
            return object_ == o.object_;
        case Type::Array:
            return items_ == o.items_;
        case Type::Dictionary:
            return keys_ == o.keys_ && items_ == o.items_;
    }
    return false;
}

// ---------------------------------------------------------------- ArchiveClassSet

ArchiveClassSet& ArchiveClassSet::add(const QString& className, Factory factory) {
    // Adding a name again replaces its factory. Returning the set lets calls be chained.
    factories_.insert(className, std::move(factory));
    return *this;
}

// Where both sets have a name, the factory from the other set wins.
ArchiveClassSet& ArchiveClassSet::add(const ArchiveClassSet& other) {
    for (auto it = other.factories_.begin(); it != other.factories_.end(); ++it)
        factories_.insert(it.key(), it.value());
    return *this;
}

const ArchiveClassSet::Factory* ArchiveClassSet::factory(const QString& className) const {
    auto it = factories_.constFind(className);
    // The pointer leads into the hash itself, so use it before the set is changed or destroyed.
    // Null means that the name is not in this set.
    return it == factories_.constEnd() ? nullptr : &it.value();
}

}  // namespace jl

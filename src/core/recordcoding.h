#pragma once
#include <QString>
#include <span>
#include <utility>

#include "platform/foundation/keyedarchive.h"

// Text fields of a record listed once as (archive key, member) pairs, so that the
// writing order and the reading of the same keys come from one table.
namespace jl::detail {

template <class T>
using TextField = std::pair<const char*, QString T::*>;

template <class T, size_t N>
void encodeTexts(KeyedEncoder& c, const T& r, const TextField<T> (&fields)[N], size_t from = 0,
                 size_t to = N) {
    for (size_t i = from; i < to; ++i)
        c.encodeString(QLatin1String(fields[i].first), r.*(fields[i].second));
}

template <class T, size_t N>
void decodeTexts(KeyedDecoder& d, T& r, const TextField<T> (&fields)[N]) {
    for (const auto& f : fields) r.*(f.second) = d.decodeString(f.first);
}

// The same through a table of the fields' names made once (a static of the reader:
// ArchiveKeyTable(ArchiveKeyTable::namesOf(fields))).
template <class T, size_t N>
void decodeTexts(KeyedDecoder& d, T& r, const TextField<T> (&fields)[N],
                 const ArchiveKeyTable& keys) {
    for (size_t i = 0; i < N; ++i) r.*(fields[i].second) = d.decodeString(keys, i);
}

// Every text field of a record under its field name (the archive key, except
// where a record archives a field under another key). Specialised by each record
// class in its own source file.
template <class T>
std::span<const TextField<T>> textFields();

}  // namespace jl::detail

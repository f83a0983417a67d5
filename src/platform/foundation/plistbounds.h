#pragma once
#include <QByteArray>
#include <QtGlobal>

namespace jl {

// Whether a property list, in the binary form ("bplist00") or in XML, keeps within
// what its reader needs, looked at before a library builds its tree: containers
// (arrays, dictionaries, sets) nested at most `maxDepth` deep, the outermost
// counting one, and, in the binary form, at most `maxValues` values in the tree
// it makes, a value reached along several paths counted once for each (a tree
// copies it each time). libplist builds deep binary lists in time in the square
// of their depth and shared ones in time exponential in theirs; this walk stops
// after maxValues steps. A list that is damaged elsewhere may pass: reading it
// is left to the library.
bool plistWithinBounds(const QByteArray& bytes, int maxDepth, qint64 maxValues);

}  // namespace jl

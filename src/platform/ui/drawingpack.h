#pragma once
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// The small drawings a run has used, kept together in one file of the caches
// folder beside their own files (see image.cpp): a run maps the pack once and
// takes each small drawing from it, where its own file would be opened, mapped
// and faulted in one by one (a screen opened for the first time in a run takes
// up to twenty icons and bars at once; bench_airport).
namespace jl::ui::drawingpack {

// The largest drawing kept in the pack, in bytes of pixels: icons and bars. The
// large backgrounds are read from their own files, where the cost of opening one
// is small beside its pixels, and a new one would have the whole pack rewritten.
constexpr qsizetype kLargestPacked = 128 * 1024;

// images/drawings.pack in the caches folder.
QString file();

// The drawing the pack keeps under `key` (its own file's name without
// ".pixels"), when it was made from the drawing whose SHA-1 is `drawing`, at
// ratio `dpr`, and has `pixels` pixels (an invalid size: any). Its rows are the
// pack's pages. Null when the pack holds no such drawing.
QImage find(const QString& key, const QByteArray& drawing, const QSize& pixels, qreal dpr);

// Notes a drawing this run drew or read from its own file (ARGB32 premultiplied
// or RGB32, at most kLargestPacked bytes) for the pack; it is written with the
// others added meanwhile half a second later, or when the application quits.
void add(const QString& key, const QByteArray& drawing, qreal dpr, const QImage& image);

// Writes the pack now, with what was added since it was last written or read and
// what it held, when something was added; true when it was written.
bool write();

// Maps the pack again at the next find(), as another run may have replaced it.
void reopen();

}  // namespace jl::ui::drawingpack

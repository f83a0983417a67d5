#include "drawingpack.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSysInfo>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/foundation/paths.h"
#include "platform/foundation/privatefiles.h"
#include "platform/ui/image.h"

namespace jl::ui::drawingpack {

namespace {

// The file: a header padded to 64 bytes; the entries, 128 bytes each, sorted by
// key; then each entry's rows (premultiplied ARGB32 or RGB32, no padding between
// rows) at an offset that is a multiple of 64. All numbers in this machine's byte
// order, which the header says.
constexpr quint32 kTag = 0x4a4c4450;  // "JLDP"
constexpr quint16 kVersion = 1;
constexpr qint64 kHeaderSize = 64;
constexpr qsizetype kKeyBytes = 64;  // the key in UTF-8, zero-padded: at most 63 bytes
constexpr int kMaxSide = 16384;
constexpr qint64 kAlign = 64;
// A file larger than this is not taken as a pack.
constexpr qint64 kMaxPackBytes = qint64(1) << 30;
// How long after the first drawing added since the pack was last written it is
// written again: a screen's drawings come together, and go into one pack.
constexpr int kWriteDelayMs = 500;

struct Header {
    quint32 tag;
    quint16 version;
    quint16 byteOrder;
    quint32 count;
    char padding[kHeaderSize - 12];
};
static_assert(sizeof(Header) == kHeaderSize);

struct Entry {
    char key[kKeyBytes];
    char drawing[20];  // SHA-1
    qint32 width;
    qint32 height;
    qint32 format;
    double dpr;
    quint64 offset;
    char padding[16];
};
static_assert(sizeof(Entry) == 128);

// A pack as mapped: its entries, checked for their bounds when found.
struct Pack {
    std::shared_ptr<const files::MappedFile> file;
    quint32 count = 0;
    const Entry* entry(quint32 i) const {
        return reinterpret_cast<const Entry*>(file->data + kHeaderSize) + i;
    }
};

// A drawing to be written.
struct Added {
    QByteArray drawing;
    qreal dpr;
    QImage image;
};

struct State {
    std::mutex mutex;
    QString mappedFrom;                 // the file the pack was looked for in; empty: not yet
    std::shared_ptr<const Pack> pack;   // null: no pack there
    std::map<QByteArray, Added> added;  // by key
    bool writeScheduled = false;
    bool quitConnected = false;
};
State& state() {
    static State s;
    return s;
}

quint16 byteOrderMark() { return QSysInfo::ByteOrder == QSysInfo::BigEndian ? 0x0102 : 0x0201; }

// The key as it stands in an entry; empty when it does not fit.
QByteArray keyBytes(const QString& key) {
    QByteArray k = key.toUtf8();
    return k.isEmpty() || k.size() >= kKeyBytes || k.contains('\0') ? QByteArray() : k;
}

std::shared_ptr<const Pack> mapPack(const QString& path) {
    auto file = files::mapRegularFile(path, kHeaderSize, kMaxPackBytes);
    if (!file) return {};
    Header h;
    std::memcpy(&h, file->data, sizeof h);
    if (h.tag != kTag || h.version != kVersion || h.byteOrder != byteOrderMark() ||
        qint64(h.count) > (qint64(file->size) - kHeaderSize) / qint64(sizeof(Entry)))
        return {};
    auto pack = std::make_shared<Pack>();
    pack->file = std::move(file);
    pack->count = h.count;
    return pack;
}

// The entry's rows, when its numbers are those of a drawing and its rows lie
// within the file after the entries.
const uchar* rowsOf(const Pack& pack, const Entry& e) {
    if (e.width <= 0 || e.height <= 0 || e.width > kMaxSide || e.height > kMaxSide) return nullptr;
    if (e.format != QImage::Format_ARGB32_Premultiplied && e.format != QImage::Format_RGB32)
        return nullptr;
    const quint64 bytes = quint64(e.width) * quint64(e.height) * 4;
    const quint64 first = quint64(kHeaderSize) + quint64(pack.count) * sizeof(Entry);
    const quint64 length = pack.file->size;
    if (e.offset % kAlign != 0 || e.offset < first || e.offset > length ||
        bytes > length - e.offset)
        return nullptr;
    return pack.file->data + e.offset;
}

int compareKey(const Entry& e, const QByteArray& key) {
    // Both zero-padded to kKeyBytes: the first difference orders them.
    char padded[kKeyBytes] = {};
    std::memcpy(padded, key.constData(), size_t(key.size()));
    return std::memcmp(e.key, padded, kKeyBytes);
}

const Entry* findEntry(const Pack& pack, const QByteArray& key) {
    quint32 low = 0, high = pack.count;
    while (low < high) {
        const quint32 mid = low + (high - low) / 2;
        const int c = compareKey(*pack.entry(mid), key);
        if (c == 0) return pack.entry(mid);
        if (c < 0)
            low = mid + 1;
        else
            high = mid;
    }
    return nullptr;
}

// The pack in `s`, mapped at the first look of the run (or after it was written
// or reopened); caller holds the mutex. A caches folder changed later keeps the
// pack mapped before: what it holds is checked against each drawing all the same.
const std::shared_ptr<const Pack>& packIn(State& s) {
    if (s.mappedFrom.isEmpty()) {
        s.mappedFrom = file();
        s.pack = mapPack(s.mappedFrom);
    }
    return s.pack;
}

void scheduleWrite(State& s) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) return;
    if (!s.quitConnected) {
        s.quitConnected = true;
        QObject::connect(app, &QCoreApplication::aboutToQuit, [] { write(); });
    }
    if (s.writeScheduled) return;
    s.writeScheduled = true;
    QTimer::singleShot(kWriteDelayMs, app, [] {
        {
            std::lock_guard l(state().mutex);
            state().writeScheduled = false;
        }
        write();
    });
}

}  // namespace

QString file() { return Paths::caches() + QStringLiteral("/images/drawings.pack"); }

QImage find(const QString& key, const QByteArray& drawing, const QSize& pixels, qreal dpr) {
    const QByteArray k = keyBytes(key);
    if (k.isEmpty() || drawing.size() != 20) return {};
    State& s = state();
    std::lock_guard l(s.mutex);
    if (auto it = s.added.find(k); it != s.added.end()) {
        const Added& a = it->second;
        if (a.drawing != drawing || a.dpr != dpr || (pixels.isValid() && a.image.size() != pixels))
            return {};
        return a.image;
    }
    const std::shared_ptr<const Pack>& pack = packIn(s);
    if (!pack) return {};
    const Entry* e = findEntry(*pack, k);
    if (!e || std::memcmp(e->drawing, drawing.constData(), 20) != 0 || e->dpr != dpr ||
        (pixels.isValid() && QSize(e->width, e->height) != pixels))
        return {};
    if (!rowsOf(*pack, *e)) return {};
    return imageInMapping(pack->file, size_t(e->offset), e->width, e->height,
                          QImage::Format(e->format));
}

void add(const QString& key, const QByteArray& drawing, qreal dpr, const QImage& image) {
    const QByteArray k = keyBytes(key);
    if (k.isEmpty() || drawing.size() != 20 || image.isNull() ||
        image.sizeInBytes() > kLargestPacked || image.bytesPerLine() != image.width() * 4 ||
        (image.format() != QImage::Format_ARGB32_Premultiplied &&
         image.format() != QImage::Format_RGB32))
        return;
    State& s = state();
    std::lock_guard l(s.mutex);
    s.added[k] = Added{drawing, dpr, image};
    scheduleWrite(s);
}

bool write() {
    State& s = state();
    std::lock_guard l(s.mutex);
    if (s.added.empty()) return false;
    const std::shared_ptr<const Pack> old = packIn(s);
    const QString path = file();

    // What the pack held (its rows first, in their order there, so that drawings
    // used together stay side by side) and what was added after them.
    struct Out {
        Entry entry;
        const uchar* rows;
        qint64 bytes;
    };
    std::vector<Out> out;
    if (old) {
        for (quint32 i = 0; i < old->count; ++i) {
            const Entry& e = *old->entry(i);
            const uchar* rows = rowsOf(*old, e);
            const QByteArray key(e.key, qsizetype(strnlen(e.key, kKeyBytes)));
            if (!rows || key.size() >= kKeyBytes || s.added.count(key)) continue;
            out.push_back({e, rows, qint64(e.width) * e.height * 4});
        }
        std::sort(out.begin(), out.end(),
                  [](const Out& a, const Out& b) { return a.entry.offset < b.entry.offset; });
    }
    for (const auto& [key, a] : s.added) {
        Entry e{};
        std::memcpy(e.key, key.constData(), size_t(key.size()));
        std::memcpy(e.drawing, a.drawing.constData(), 20);
        e.width = a.image.width();
        e.height = a.image.height();
        e.format = a.image.format();
        e.dpr = a.dpr;
        out.push_back({e, a.image.constBits(), a.image.sizeInBytes()});
    }

    qint64 at = kHeaderSize + qint64(out.size()) * qint64(sizeof(Entry));
    for (Out& o : out) {
        at = (at + kAlign - 1) / kAlign * kAlign;
        o.entry.offset = quint64(at);
        at += o.bytes;
    }
    if (at > kMaxPackBytes) return false;
    QByteArray bytes(at, '\0');
    Header h{};
    h.tag = kTag;
    h.version = kVersion;
    h.byteOrder = byteOrderMark();
    h.count = quint32(out.size());
    std::memcpy(bytes.data(), &h, sizeof h);
    for (const Out& o : out) std::memcpy(bytes.data() + o.entry.offset, o.rows, size_t(o.bytes));
    std::vector<const Entry*> sorted;
    for (const Out& o : out) sorted.push_back(&o.entry);
    std::sort(sorted.begin(), sorted.end(), [](const Entry* a, const Entry* b) {
        return std::memcmp(a->key, b->key, kKeyBytes) < 0;
    });
    for (size_t i = 0; i < sorted.size(); ++i)
        std::memcpy(bytes.data() + kHeaderSize + qint64(i) * qint64(sizeof(Entry)), sorted[i],
                    sizeof(Entry));

    // Renamed over the old one: a run that has it mapped keeps its pages.
    if (!files::ensurePrivateFolder(QFileInfo(path).path())) return false;
    files::AtomicFile f(path);
    if (!f.open() || !f.write(bytes) || !f.commit()) return false;
    s.added.clear();
    s.mappedFrom.clear();  // mapped again at the next find
    s.pack.reset();
    return true;
}

void reopen() {
    State& s = state();
    std::lock_guard l(s.mutex);
    s.mappedFrom.clear();
    s.pack.reset();
}

}  // namespace jl::ui::drawingpack

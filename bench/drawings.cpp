// The drawings the tablet's first window shows (its full-window background, the
// left pane's background, bars and buttons), as a later start gets them:
//  - kept pixels: the drawings kept in the caches folder (ui::drawingAt once they
//    were drawn), made pixmaps;
//  - baseline, a raw read: the same pixels mapped from files of nothing but the
//    rows, with nothing to check or decode. No cache on disk can cost less.
// Both are then drawn once into a window-sized image, as the first paint draws
// them: a mapped file's pages are read there.
// Figure, at 1x and at 2x (a scaled screen): kept pixels / a raw read (goal 1.5x:
// checking the header and the drawing's digest costs little). Rounds alternate;
// medians compared. Whether keeping them pays against drawing them anew is
// measured on whole starts (bench_startup): in one process, rounds that draw
// anew get heap pages an earlier round already touched, which no start has.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <cstdio>
#include <utility>
#include <vector>

#include "figures.h"
#include "platform/foundation/paths.h"
#include "platform/ui/image.h"
#include "platform/ui/view.h"

namespace {

struct Drawing {
    const char* name;
    QSize size;
};
// What the tablet's first window asks for, in its order.
const Drawing kFirstWindow[] = {
    {"hbg", {1024, 748}},      {"leftbg", {320, 652}},       {"pages", {320, 11}},
    {"shadowtrips", {680, 8}}, {"rightpages680", {320, 11}}, {"hnotrips", {475, 99}},
    {"fbg", {50, 30}},         {"date", {32, 32}},           {"statusbutton", {300, 44}},
    {"addtotrip", {300, 44}},  {"rightpages680", {654, 11}}, {"settings", {30, 30}},
};

QString fileOf(const QTemporaryDir& dir, int i) { return dir.filePath(QString::number(i)); }

// Each drawing's rows in a file of its own, as a raw cache keeps them (in the
// format the kept drawing has: opaque ones as RGB32).
bool writeRaw(const QTemporaryDir& dir, qreal dpr) {
    int i = 0;
    for (const Drawing& d : kFirstWindow) {
        const QImage image = jl::ui::drawingAt(QString::fromLatin1(d.name), d.size, dpr);
        QFile f(fileOf(dir, i++));
        if (image.isNull() || !f.open(QIODevice::WriteOnly) ||
            f.write(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()) !=
                image.sizeInBytes())
            return false;
    }
    return true;
}

void unmap(void* info) {
    const auto* m = static_cast<std::pair<void*, size_t>*>(info);
    ::munmap(m->first, m->second);
    delete m;
}

std::vector<QPixmap> readRaw(const QTemporaryDir& dir, qreal dpr,
                             const std::vector<QImage::Format>& formats) {
    std::vector<QPixmap> out;
    int i = 0;
    for (const Drawing& d : kFirstWindow) {
        const QSize pixels = (QSizeF(d.size) * dpr).toSize();
        const size_t length = size_t(pixels.width()) * size_t(pixels.height()) * 4;
        const QImage::Format format = formats[size_t(i)];
        const int fd = ::open(QFile::encodeName(fileOf(dir, i++)).constData(), O_RDONLY);
        void* rows = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
        ::close(fd);
        QImage image(static_cast<const uchar*>(rows), pixels.width(), pixels.height(),
                     pixels.width() * 4, format, unmap, new std::pair<void*, size_t>(rows, length));
        image.setDevicePixelRatio(dpr);
        out.push_back(QPixmap::fromImage(std::move(image), Qt::NoOpaqueDetection));
    }
    return out;
}

// The first paint's part: each pixmap drawn once into a window-sized image.
void drawOnce(const std::vector<QPixmap>& pixmaps, qreal dpr) {
    static QImage window;
    if (window.isNull() || window.devicePixelRatio() != dpr) {
        window = QImage((QSizeF(1024, 768) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        window.setDevicePixelRatio(dpr);
    }
    QPainter p(&window);
    for (const QPixmap& pixmap : pixmaps) p.drawPixmap(0, 0, pixmap);
}

std::vector<QPixmap> kept(qreal dpr) {
    std::vector<QPixmap> out;
    for (const Drawing& d : kFirstWindow)
        out.push_back(QPixmap::fromImage(
            jl::ui::drawingAt(QString::fromLatin1(d.name), d.size, dpr), Qt::NoOpaqueDetection));
    return out;
}

double ms(double nanos) { return nanos / 1e6; }

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    jl::ui::useSystemFont();
    QTemporaryDir caches;
    jl::Paths::setCaches(caches.path());
    bench::Figures fig;
    for (const qreal dpr : {1.0, 2.0}) {
        QTemporaryDir dir;
        if (!writeRaw(dir, dpr) || kept(dpr).front().isNull()) return 1;
        std::vector<QImage::Format> formats;
        for (const Drawing& d : kFirstWindow)
            formats.push_back(jl::ui::drawingAt(QString::fromLatin1(d.name), d.size, dpr).format());
        const bench::Pair raw = bench::interleaved(
            41, [dpr] { drawOnce(kept(dpr), dpr); },
            [&dir, dpr, &formats] { drawOnce(readRaw(dir, dpr, formats), dpr); });
        const std::string scale = dpr == 1 ? "1x" : "2x";
        char detail[200];
        std::snprintf(detail, sizeof detail, "kept pixels %.2f ms, raw read %.2f ms",
                      ms(raw.measured), ms(raw.baseline));
        fig.ratio(
            "tablet first-window drawings at " + scale + ", later start: kept pixels / raw read",
            raw.ratio(), 1.5, detail);
    }
    return fig.status();
}

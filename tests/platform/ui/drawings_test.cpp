// The drawings at a screen's pixel ratio: size * ratio pixels, drawn at that
// many pixels and saying their ratio.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QDir>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>
#include <vector>

#include "platform/ui/image.h"
#include "platform/ui/imageview.h"

using namespace jl::ui;

namespace {

QImage rendered(const QString& name, const QSize& pixels) {
    QSvgRenderer renderer(QStringLiteral(":/images/") + name + QStringLiteral(".svg"));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    renderer.render(&p);
    p.end();
    return image;
}

}  // namespace

// At ratio 2 a drawing has twice the pixels each way and says so, and shows what
// the drawing shows at that many pixels, not a scaled 1x copy; so at any ratio.
TEST(Drawings, AtRatioTwoTheyHaveTwiceThePixelsAndSayTheirRatio) {
    struct Case {
        const char* name;
        QSize size;
        qreal dpr;
    } cases[] = {
        // hnotrips has letters: drawn as the application draws them.
        {"clock", {32, 32}, 2}, {"hnotrips", {475, 99}, 2}, {"hnotrips", {475, 99}, 1},
        {"clock", {17, 17}, 2}, {"clock", {20, 10}, 1.5},   {"clock", {32, 32}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.size.width()) + "x" +
                     std::to_string(c.size.height()) + " at " + std::to_string(c.dpr));
        const QString name = QString::fromLatin1(c.name) + QStringLiteral(".png");
        const QPixmap pixmap = imageNamed(name, c.size, c.dpr);
        const QSize pixels = (QSizeF(c.size) * c.dpr).toSize();
        EXPECT_EQ(pixmap.size(), pixels);
        EXPECT_EQ(pixmap.devicePixelRatio(), c.dpr);
        EXPECT_EQ(pixmap.deviceIndependentSize().toSize(), c.size);
        const QImage want = rendered(QString::fromLatin1(c.name), pixels);
        EXPECT_EQ(pixmap.toImage(), want);
    }
    // The same drawing at 1x and 2x are two images, not one kept for both.
    EXPECT_EQ(imageNamed("clock.png", QSize(32, 32), 1).size(), QSize(32, 32));
    EXPECT_EQ(imageNamed("clock.png", QSize(32, 32), 2).size(), QSize(64, 64));
}

// An image view draws its drawing at the pixel ratio of the screen it is on.
TEST(Drawings, AnImageViewDrawsAtItsScreensRatio) {
    ImageView view(QRect(0, 0, 40, 40), QStringLiteral("arrival.png"));
    EXPECT_EQ(view.image().devicePixelRatio(), view.devicePixelRatioF());
    EXPECT_EQ(view.image().size(), (QSizeF(40, 40) * view.devicePixelRatioF()).toSize());
}

namespace {

int threadsOfThisProcess() { return int(QDir(QStringLiteral("/proc/self/task")).count()) - 2; }

}  // namespace

// A drawing drawn at its own size lands pixel for pixel, without Qt starting
// threads to blend it (with smoothing on it blends larger translucent pixmaps
// through its general span filler, on threads it starts and waits for); one drawn
// larger is smoothed. The painter's hint is left as it was.
TEST(Drawings, DrawnAtTheirSizeTheyLandPixelForPixelAndStartNoThreads) {
    QImage translucent(475, 99, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < translucent.height(); ++y)
        for (int x = 0; x < translucent.width(); ++x)
            translucent.setPixel(x, y, qPremultiply(qRgba(x % 256, y, 40, (x * 7 + y) % 256)));
    const QPixmap pixmap = QPixmap::fromImage(translucent);

    QImage canvas(500, 120, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    const int threadsBefore = threadsOfThisProcess();
    {
        QPainter p(&canvas);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        drawPixmapAt(p, QRect(0, 0, 475, 99), pixmap);
        EXPECT_TRUE(p.testRenderHint(QPainter::SmoothPixmapTransform));
    }
    EXPECT_EQ(threadsOfThisProcess(), threadsBefore);
    EXPECT_EQ(canvas.copy(0, 0, 475, 99), translucent);

    // Two pixels drawn across four: the middle ones are blends of both.
    QImage two(2, 1, QImage::Format_ARGB32_Premultiplied);
    two.setPixel(0, 0, qRgb(0, 0, 0));
    two.setPixel(1, 0, qRgb(255, 255, 255));
    QImage wide(4, 1, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&wide);
        drawPixmapAt(p, QRect(0, 0, 4, 1), QPixmap::fromImage(two));
        EXPECT_FALSE(p.testRenderHint(QPainter::SmoothPixmapTransform));
    }
    EXPECT_GT(qRed(wide.pixel(1, 0)), 0);
    EXPECT_LT(qRed(wide.pixel(2, 0)), 255);
}

// A new image's memory is only promised until its pixels are first touched:
// faulted in, every whole page of its rows is present before any fill, and the
// pixels stay what they were.
TEST(Drawings, PixelsFaultedInArePresentBeforeTheirFirstFill) {
    // 32 MB: memory the allocator maps anew whatever was freed before.
    QImage image(QSize(4096, 2048), QImage::Format_RGB32);
    ASSERT_FALSE(image.isNull());
    const auto page = uintptr_t(::sysconf(_SC_PAGESIZE));
    const auto from = uintptr_t(image.constBits());
    const uintptr_t first = (from + page - 1) & ~(page - 1);
    const uintptr_t last = (from + uintptr_t(image.sizeInBytes())) & ~(page - 1);
    const size_t pages = (last - first) / page;
    auto present = [&] {
        std::vector<unsigned char> in(pages);
        if (::mincore(reinterpret_cast<void*>(first), last - first, in.data()) != 0) return -1;
        return int(std::count_if(in.begin(), in.end(), [](unsigned char c) { return c & 1; }));
    };
    // The first rows drawn already: their pages are present and keep their pixels.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x % 256, y, 7));
    const QImage drawn = image.copy(0, 0, image.width(), 16);
    ASSERT_LT(present(), int(pages / 2)) << "the new image's memory was present already";

    faultInPixels(image);
    EXPECT_EQ(present(), int(pages));
    EXPECT_EQ(image.copy(0, 0, image.width(), 16), drawn);

    faultInPixels(QImage());  // nothing to fault in
}

// Faulting in a rectangle of a new image makes present the pages a fill of it
// touches, from its first row's first pixel to its last row's last pixel, and no
// page of rows above or below it; the pixels stay what they were.
TEST(Drawings, PixelsOfARectangleFaultedInAreThePagesOfItsRows) {
    // 32 MB: memory the allocator maps anew whatever was freed before.
    QImage image(QSize(4096, 2048), QImage::Format_RGB32);
    ASSERT_FALSE(image.isNull());
    const auto page = uintptr_t(::sysconf(_SC_PAGESIZE));
    auto present = [&](int fromRow, int toRow) {  // rows [fromRow, toRow)
        const uintptr_t first = (uintptr_t(image.constScanLine(fromRow)) + page - 1) & ~(page - 1);
        const uintptr_t last =
            uintptr_t(image.constScanLine(toRow - 1) + image.bytesPerLine()) & ~(page - 1);
        const size_t pages = (last - first) / page;
        std::vector<unsigned char> in(pages);
        if (::mincore(reinterpret_cast<void*>(first), last - first, in.data()) != 0) return -1.0;
        return double(std::count_if(in.begin(), in.end(), [](unsigned char c) { return c & 1; })) /
               double(pages);
    };
    // A row of 16 KB: four whole pages a row.
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, 0, qRgb(x % 256, 3, 7));
    const QImage drawn = image.copy(0, 0, image.width(), 1);
    ASSERT_LT(present(100, 2000), 0.5) << "the new image's memory was present already";

    faultInPixels(image, QRect(1024, 1000, 2048, 500));
    EXPECT_EQ(present(1001, 1499), 1.0);
    EXPECT_EQ(present(1600, 2000), 0.0);
    EXPECT_EQ(present(100, 900), 0.0);
    EXPECT_EQ(image.copy(0, 0, image.width(), 1), drawn);

    faultInPixels(image, QRect(5000, 0, 10, 10));  // outside the image: nothing
    faultInPixels(QImage(), QRect(0, 0, 10, 10));
}

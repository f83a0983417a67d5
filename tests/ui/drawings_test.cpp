// The drawings at a screen's pixel ratio: the sizes the build rendered come from
// the compiled-in PNGs, any other size or ratio is rendered when asked for, and
// the build's renderer writes the same bytes every time.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include "platform/foundation/paths.h"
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

// What a PNG keeps of premultiplied pixels: the colours without their alpha
// applied, brought back.
QImage throughPng(const QImage& image) {
    return image.convertToFormat(QImage::Format_ARGB32).convertToFormat(image.format());
}

struct Outcome {
    int exitCode = -1;
    QByteArray errors;
};
Outcome renderDrawings(const QString& sizes, const QString& out) {
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(QStringLiteral(JETLORE_RENDER_DRAWINGS),
            {QStringLiteral(JETLORE_IMAGES_DIR), sizes, out});
    if (!p.waitForFinished(60000)) return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardError()};
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

// At ratio 2 a drawing has twice the pixels each way and says so, whether the
// build rendered that size (from its PNG) or not (rendered now, at size * ratio),
// and shows what the drawing shows at that many pixels, not a scaled 1x copy.
TEST(Drawings, AtRatioTwoTheyHaveTwiceThePixelsAndSayTheirRatio) {
    struct Case {
        const char* name;
        QSize size;
        qreal dpr;
        bool prerendered;
    } cases[] = {
        {"clock", {32, 32}, 2, true},
        {"hnotrips", {475, 99}, 2, true},  // letters: drawn as the application draws them
        {"hnotrips", {475, 99}, 1, true},
        {"clock", {17, 17}, 2, false},
        {"clock", {20, 10}, 1.5, false},
        {"clock", {32, 32}, 3, false},  // a listed size, at a ratio the build does not render
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.size.width()) + "x" +
                     std::to_string(c.size.height()) + " at " + std::to_string(c.dpr));
        const QString name = QString::fromLatin1(c.name) + QStringLiteral(".png");
        EXPECT_EQ(isPrerendered(name, c.size, c.dpr), c.prerendered);
        const QPixmap pixmap = imageNamed(name, c.size, c.dpr);
        const QSize pixels = (QSizeF(c.size) * c.dpr).toSize();
        EXPECT_EQ(pixmap.size(), pixels);
        EXPECT_EQ(pixmap.devicePixelRatio(), c.dpr);
        EXPECT_EQ(pixmap.deviceIndependentSize().toSize(), c.size);
        const QImage want = rendered(QString::fromLatin1(c.name), pixels);
        EXPECT_EQ(pixmap.toImage(), c.prerendered ? throughPng(want) : want);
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

// The build's renderer: the listed sizes at 1x and 2x under their names, the
// same bytes on a second run, and a clear refusal of a list it cannot follow.
TEST(Drawings, TheBuildRendersTheListedSizesAndTheSameBytesTwice) {
    QTemporaryDir dir;
    const QString sizes = dir.filePath("sizes.txt");
    writeFile(sizes, "# a comment\nclock 16x16 own  # own size\n\nhnotrips 475x99\n");
    const QString a = dir.filePath("a"), b = dir.filePath("b");
    ASSERT_EQ(renderDrawings(sizes, a).exitCode, 0);
    ASSERT_EQ(renderDrawings(sizes, b).exitCode, 0);
    const QStringList files = QDir(a).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files,
              QStringList({"clock-16x16.png", "clock-16x16@2x.png", "clock.png", "clock@2x.png",
                           "hnotrips-475x99.png", "hnotrips-475x99@2x.png"}));
    for (const QString& f : files) {
        SCOPED_TRACE(f.toStdString());
        QFile fa(a + "/" + f), fb(b + "/" + f);
        ASSERT_TRUE(fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly));
        EXPECT_EQ(fa.readAll(), fb.readAll());
    }
    EXPECT_EQ(QImage(a + "/clock@2x.png").size(), QSize(64, 64));  // its own size is 32x32
    EXPECT_EQ(QImage(a + "/hnotrips-475x99@2x.png").size(), QSize(950, 198));

    struct Case {
        const char* list;
        const char* error;
    } cases[] = {
        {"clock\n", "no size for clock"},
        {"clock 16x\n", "not a size: 16x"},
        {"clock 0x16\n", "not a size: 0x16"},
        {"no-such-drawing 16x16\n", "no drawing no-such-drawing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        writeFile(sizes, c.list);
        const Outcome run = renderDrawings(sizes, dir.filePath("c"));
        EXPECT_NE(run.exitCode, 0);
        EXPECT_TRUE(run.errors.contains(c.error)) << run.errors.constData();
    }
}

// The pack of small drawings in the caches folder (images/drawings.pack) as any
// bytes: a drawing is found only at its own size, in a format the screens draw,
// with every row within the file; the pack written again with one more drawing
// (what it held copied over) holds that drawing and reads as well.
#include <QDir>
#include <QFileInfo>

#include "fuzzsupport.h"
#include "platform/foundation/privatefiles.h"
#include "platform/ui/drawingpack.h"

namespace pack = jl::ui::drawingpack;

namespace {

// The keys and the drawing's hash the dictionary (fuzz/drawingpack.dict) spells.
const QByteArray kDrawing = QByteArrayLiteral("0123456789abcdefghij");
const char* const kKeys[] = {"clock", "bar-8x2", "icon@2"};

// Every pixel of a found drawing, so that rows outside the mapping fault here.
quint64 checksum(const QImage& image) {
    quint64 sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        for (qsizetype i = 0; i < image.bytesPerLine(); ++i) sum = sum * 31 + row[i];
    }
    return sum;
}

QImage find(const char* key, qreal dpr) {
    const QImage image = pack::find(QString::fromLatin1(key), kDrawing, QSize(), dpr);
    if (image.isNull()) return image;
    if (image.format() != QImage::Format_ARGB32_Premultiplied &&
        image.format() != QImage::Format_RGB32)
        jlfuzz::broken("a drawing of another format");
    if (pack::find(QString::fromLatin1(key), kDrawing, image.size() + QSize(1, 0), dpr).isNull() ==
        false)
        jlfuzz::broken("a drawing found at a size it does not have");
    return image;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    jlfuzz::initialize(argc, argv);
    QDir().mkpath(QFileInfo(pack::file()).path());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!jl::files::writeAtomically(pack::file(), jlfuzz::bytes(data, size))) return 0;
    pack::reopen();
    for (const char* key : kKeys)
        for (qreal dpr : {1.0, 2.0}) (void)checksum(find(key, dpr));

    // One more drawing, written with what the pack held.
    QImage added(4, 3, QImage::Format_ARGB32_Premultiplied);
    added.fill(0x80402010);
    pack::add(QStringLiteral("added"), kDrawing, 1.0, added);
    if (!pack::write()) return 0;
    if (pack::find(QStringLiteral("added"), kDrawing, added.size(), 1.0) != added)
        jlfuzz::broken("the drawing added is not in the pack written");
    for (const char* key : kKeys)
        for (qreal dpr : {1.0, 2.0}) (void)checksum(find(key, dpr));
    jlfuzz::settle();
    return 0;
}

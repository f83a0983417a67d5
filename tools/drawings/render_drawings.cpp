// jetlore-render-drawings: renders the application's drawings (SVG) at the sizes
// the screens show them into PNG files, at 1x and 2x, for the build to compile in
// as the resource :/drawings (see platform/ui/image.h).
//
//   jetlore-render-drawings <drawings folder> <sizes file> <output folder>
//
// The sizes file names one drawing a line with its sizes: "hbg 1024x748 768x1004",
// "img own" (its own size); '#' starts a comment. For each size it writes
// <name>-<w>x<h>.png and <name>-<w>x<h>@2x.png (<name>.png and <name>@2x.png for
// its own size). The same input gives the same bytes: the files carry no time or
// name, and the letters in drawings are drawn as the application draws them.
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSvgRenderer>
#include <QTextStream>
#include <cstdio>

namespace {

// The application's default font (ui::useSystemFont()), from which letters in a
// drawing take what the drawing does not set, as they do in the application.
void useApplicationFont() {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(12);
    f.setHintingPreference(QFont::PreferNoHinting);
    QGuiApplication::setFont(f);
}

bool isOpaque(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(row[x]) != 255) return false;
    }
    return true;
}

// A drawing that covers every pixel is kept without its alpha channel: a
// smaller file that reads about a third faster.
QImage render(QSvgRenderer& drawing, const QSize& size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    drawing.render(&p);
    p.end();
    return isOpaque(image) ? image.convertToFormat(QImage::Format_RGB32) : image;
}

bool writePng(const QImage& image, const QString& file) {
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) return false;
    QImageWriter writer(&out, "png");
    return writer.write(image) && out.commit();
}

int fail(const QString& what) {
    std::fprintf(stderr, "jetlore-render-drawings: %s\n", qPrintable(what));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 4)
        return fail(
            QStringLiteral("usage: jetlore-render-drawings <drawings folder> <sizes file> "
                           "<output folder>"));
    const QDir drawings(QString::fromLocal8Bit(argv[1]));
    QFile sizes(QString::fromLocal8Bit(argv[2]));
    const QString outDir = QString::fromLocal8Bit(argv[3]);
    if (!sizes.open(QIODevice::ReadOnly | QIODevice::Text))
        return fail(sizes.fileName() + QStringLiteral(": ") + sizes.errorString());
    if (!QDir().mkpath(outDir)) return fail(outDir + QStringLiteral(": cannot make the folder"));
    useApplicationFont();

    static const QRegularExpression sizeForm(
        QStringLiteral("^([1-9][0-9]{0,4})x([1-9][0-9]{0,4})$"));
    QTextStream in(&sizes);
    int lineNo = 0;
    while (!in.atEnd()) {
        ++lineNo;
        const QString line = in.readLine().section(QLatin1Char('#'), 0, 0).simplified();
        if (line.isEmpty()) continue;
        const QStringList words = line.split(QLatin1Char(' '));
        const QString where = sizes.fileName() + QLatin1Char(':') + QString::number(lineNo);
        const QString& name = words.first();
        if (words.size() < 2) return fail(where + QStringLiteral(": no size for ") + name);
        QSvgRenderer drawing(drawings.filePath(name + QStringLiteral(".svg")));
        if (!drawing.isValid()) return fail(where + QStringLiteral(": no drawing ") + name);
        for (const QString& word : words.mid(1)) {
            QSize size;
            QString file = name;
            if (word == QLatin1String("own")) {
                size = drawing.defaultSize();
            } else if (const auto m = sizeForm.match(word); m.hasMatch()) {
                size = QSize(m.captured(1).toInt(), m.captured(2).toInt());
                file += QLatin1Char('-') + word;
            } else {
                return fail(where + QStringLiteral(": not a size: ") + word);
            }
            if (size.isEmpty()) return fail(where + QStringLiteral(": empty size for ") + name);
            for (int scale : {1, 2}) {
                const QString path =
                    outDir + QLatin1Char('/') + file +
                    (scale == 2 ? QStringLiteral("@2x.png") : QStringLiteral(".png"));
                if (!writePng(render(drawing, size * scale), path))
                    return fail(path + QStringLiteral(": cannot write"));
            }
        }
    }
    return 0;
}

#include "image.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

namespace jl::ui {

namespace {
QString resourcePath(const QString& name) {
    const QString base = QFileInfo(name).completeBaseName();
    for (const char* ext : {".png", ".svg"}) {
        const QString path = QStringLiteral(":/images/") + base + QLatin1String(ext);
        if (QFile::exists(path)) return path;
    }
    return {};
}
// The parsed drawings, kept until the application object goes (not later: a
// renderer's fonts must go while the application still stands).
QHash<QString, QSvgRenderer*>& svgRenderers() {
    static QHash<QString, QSvgRenderer*> renderers;
    static const bool cleanUp = [] {
        qAddPostRoutine([] {
            qDeleteAll(svgRenderers());
            svgRenderers().clear();
        });
        return true;
    }();
    (void)cleanUp;
    return renderers;
}

}  // namespace

bool hasImage(const QString& name) { return !resourcePath(name).isEmpty(); }

QPixmap imageNamed(const QString& name, const QSize& size) {
    static QHash<QString, QPixmap> cache;
    const QString key = name + QLatin1Char('@') + QString::number(size.width()) + QLatin1Char('x') +
                        QString::number(size.height());
    if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;
    const QString path = resourcePath(name);
    QPixmap pixmap;
    if (path.endsWith(QLatin1String(".svg"))) {
        // Each drawing is parsed once and kept for the other sizes asked for: an
        // image view asks for its drawing at its own size, then at the view's.
        // (Each size is still rendered on its own: text in a drawing is not drawn
        // pixel for pixel alike the first time and the next.)
        QSvgRenderer*& renderer = svgRenderers()[path];
        if (!renderer) renderer = new QSvgRenderer(path);
        const QSize target = size.isValid() ? size : renderer->defaultSize();
        pixmap = QPixmap(target);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        renderer->render(&p);
    } else if (!path.isEmpty()) {
        pixmap.load(path);
        if (size.isValid())
            pixmap = pixmap.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    cache.insert(key, pixmap);
    return pixmap;
}

}  // namespace jl::ui

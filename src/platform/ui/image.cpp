#include "image.h"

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
}  // namespace

bool hasImage(const QString& name) { return !resourcePath(name).isEmpty(); }

QPixmap imageNamed(const QString& name, const QSize& size) {
    // By the name asked for, and by the drawing and the size it resolved to: a
    // drawing asked for at its own size and at that size explicitly (as image
    // views do, once for their image and again when painted) renders once.
    static QHash<QString, QPixmap> byName;
    static QHash<QString, QPixmap> bySize;
    auto sizeKey = [](const QString& base, const QSize& s) {
        return base + QLatin1Char('@') + QString::number(s.width()) + QLatin1Char('x') +
               QString::number(s.height());
    };
    const QString key = sizeKey(name, size);
    if (auto it = byName.constFind(key); it != byName.constEnd()) return *it;
    const QString path = resourcePath(name);
    QPixmap pixmap;
    if (path.endsWith(QLatin1String(".svg"))) {
        // Each drawing is parsed once and kept for the sizes asked for later.
        static QHash<QString, QSvgRenderer*> renderers;
        QSvgRenderer*& renderer = renderers[path];
        if (!renderer) renderer = new QSvgRenderer(path);
        const QSize target = size.isValid() ? size : renderer->defaultSize();
        const QString rendered = sizeKey(path, target);
        if (auto it = bySize.constFind(rendered); it != bySize.constEnd()) {
            pixmap = *it;
        } else {
            pixmap = QPixmap(target);
            pixmap.fill(Qt::transparent);
            QPainter p(&pixmap);
            renderer->render(&p);
            p.end();
            bySize.insert(rendered, pixmap);
        }
    } else if (!path.isEmpty()) {
        pixmap.load(path);
        if (size.isValid())
            pixmap = pixmap.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    byName.insert(key, pixmap);
    return pixmap;
}

}  // namespace jl::ui

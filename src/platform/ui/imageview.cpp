#include "imageview.h"

#include <QFile>
#include <QHash>
#include <QPainter>

#include "platform/foundation/paths.h"

namespace jl::ui {

QPixmap imageNamed(const QString& name) {
    static QHash<QString, QPixmap> cache;
    if (name.isEmpty()) return {};
    auto it = cache.constFind(name);
    if (it != cache.constEnd()) return *it;
    QPixmap p;
    const QString resource = QStringLiteral(":/images/") + name;
    if (QFile::exists(resource)) {
        p.load(resource);
    } else {
        const QString file = jl::Paths::inBundle(QStringLiteral("images/") + name);
        if (QFile::exists(file)) p.load(file);
    }
    cache.insert(name, p);
    return p;
}

ImageView::ImageView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

ImageView::ImageView(const QRect& frame, const QString& imageName, QWidget* parent)
    : ImageView(parent) {
    setGeometry(frame);
    setImageNamed(imageName);
}

void ImageView::setImage(const QPixmap& image) {
    image_ = image;
    name_.clear();
    update();
}

void ImageView::setImageNamed(const QString& name) {
    image_ = imageNamed(name);
    name_ = name;
    update();
}

void ImageView::paintEvent(QPaintEvent*) {
    if (image_.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(rect(), image_);
}

}  // namespace jl::ui

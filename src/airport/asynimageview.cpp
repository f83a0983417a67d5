/*
 * Downloads one picture, decodes it on a worker thread and shows it in a child view fitted to its
 * own size. A load passes through the fetch callback, the worker and the main thread, and loads_
 * ties these stages together: a decoded picture shows only if its load number is still the current
 * one.
 */
#include "asynimageview.h"

#include <QImage>
#include <QPointer>

#include "platform/foundation/background.h"
#include "platform/foundation/runloop.h"
#include "services/microblog/picturecache.h"

namespace jl {

AsynImageView::AsynImageView(QWidget* parent) : QWidget(parent) {}

AsynImageView::~AsynImageView() { cancel(); }

void AsynImageView::cancel() {
    pictures::cancelFetch(connection_);
    connection_ = 0;
    // Moves the number on, so a decode already running for the earlier load no longer matches and
    // is dropped.
    ++loads_;
}

void AsynImageView::loadImageFromURL(const QString& address) {
    cancel();
    const quint64 id = ++loads_;
    connection_ =
        pictures::fetchAsync(address, kTimeoutSeconds, [this, id](bool ok, const QByteArray& body) {
            connection_ = 0;
            if (!ok) return;  // a failed download keeps what the view showed
            // Decoded on a worker; only the last load started shows.
            QPointer<AsynImageView> self(this);
            performInBackground([self, id, body] {
                const QImage image = pictures::decode(body);
                callOnMain([self, id, image] {
                    if (self && self->loads_ == id) self->show(image);
                });
            });
        });
}

void AsynImageView::show(const QImage& image) {
    if (image.isNull()) return;
    picture_ = QPixmap::fromImage(image);
    delete pictureView_;
    pictureView_ = new ui::ImageView(this);
    pictureView_->setImage(picture_);
    // A child added to a visible widget stays hidden until shown.
    pictureView_->show();
    resizeEvent(nullptr);
}

QPixmap AsynImageView::image() const { return picture_; }

// A 400 x 400 picture in a 200 x 100 view becomes 100 x 100 at (50, 0). The event is not read, so
// show() can pass null.
void AsynImageView::resizeEvent(QResizeEvent*) {
    if (!pictureView_ || picture_.isNull()) return;
    // Scaled to fit, proportions kept, centred in the view.
    const QSize fitted = picture_.size().scaled(size(), Qt::KeepAspectRatio);
    pictureView_->setGeometry(
        QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted));
}

}  // namespace jl

#include "asynimageview.h"

#include <QImage>

#include "services/microblog/picturecache.h"

namespace jl {

AsynImageView::AsynImageView(QWidget* parent) : QWidget(parent) {}

AsynImageView::~AsynImageView() { cancel(); }

void AsynImageView::cancel() {
    pictures::cancelFetch(connection_);
    connection_ = 0;
    data_.clear();
}

void AsynImageView::loadImageFromURL(const QString& address) {
    cancel();
    data_.reserve(2048);
    connection_ =
        pictures::fetchAsync(address, kTimeoutSeconds, [this](bool ok, const QByteArray& body) {
            connection_ = 0;
            if (!ok) return;  // a failed download keeps what the view showed
            data_ = body;
            const QImage image = pictures::decode(data_);
            data_.clear();
            if (image.isNull()) return;
            picture_ = QPixmap::fromImage(image);
            delete pictureView_;
            pictureView_ = new ui::ImageView(this);
            pictureView_->setImage(picture_);
            pictureView_->show();
            resizeEvent(nullptr);
        });
}

QPixmap AsynImageView::image() const { return picture_; }

void AsynImageView::resizeEvent(QResizeEvent*) {
    if (!pictureView_ || picture_.isNull()) return;
    // Scaled to fit, proportions kept, centred in the view.
    const QSize fitted = picture_.size().scaled(size(), Qt::KeepAspectRatio);
    pictureView_->setGeometry(
        QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted));
}

}  // namespace jl

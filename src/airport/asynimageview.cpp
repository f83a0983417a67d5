#include "asynimageview.h"

#include <QImage>

#include "platform/foundation/fetch.h"
#include "services/microblog/picturecache.h"

namespace jl {

AsynImageView::AsynImageView(QWidget* parent) : QWidget(parent) {}

AsynImageView::~AsynImageView() { cancel(); }

void AsynImageView::cancel() {
    if (connection_) cancelFetch(connection_);
    connection_ = 0;
    data_.clear();
}

void AsynImageView::loadImageFromURL(const QString& address) {
    cancel();
    const QUrl url = pictures::pictureURL(address);
    if (!url.isValid()) return;
    HttpRequest r;
    r.url = url;
    r.deadline = kTimeoutSeconds;
    r.maxBytes = pictures::kMaxPictureBytes;
    data_.reserve(2048);
    connection_ = fetchAsync(r, [this](const HttpResponse& resp) {
        connection_ = 0;
        if (!resp.ok) return;  // a failed download keeps what the view showed
        data_ = resp.body;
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

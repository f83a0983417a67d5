/*
 * Shows the picture of an address from the picture cache, or lets a loader download it and report
 * back through appImageDidLoad. imageURLString_ is the address the view currently stands for, and
 * a downloaded picture is checked against it before it shows.
 */
#include "customimageview.h"

#include <QPixmap>

namespace jl {

CustomImageView::CustomImageView(QWidget* parent) : ui::ImageView(parent) {}

CustomImageView::CustomImageView(const QRect& frame, QWidget* parent) : ui::ImageView(parent) {
    setGeometry(frame);
}

CustomImageView::~CustomImageView() = default;

void CustomImageView::setImageURLString(const QString& address) {
    if (address == imageURLString_) return;
    imageURLString_ = address;
    if (loader_) loader_->cancel();
}

void CustomImageView::GetImage(const QString& address) {
    setImageURLString(address);
    if (!utility_) utility_ = std::make_shared<Utilities>();
    const QImage cached = utility_->getCachedImage(address);
    if (!cached.isNull()) {
        setImage(QPixmap::fromImage(cached));
        return;
    }
    // Asking again for the address being downloaded lets that download go on instead of restarting
    // it.
    if (loader_ && loader_->isLoading() && loader_->imageURL() == address) return;
    if (!loader_) loader_ = std::make_unique<ImageLoader>(this, utility_);
    loader_->loadImageFromURL(address);
}

void CustomImageView::appImageDidLoad(const QImage& image, const QString& address) {
    if (address != imageURLString_ || image.isNull()) return;
    setImage(QPixmap::fromImage(image));
    emit imageLoaded();
}

}  // namespace jl

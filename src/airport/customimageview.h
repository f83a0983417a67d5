#pragma once
#include <QImage>
#include <QString>
#include <memory>

#include "platform/ui/imageview.h"
#include "services/microblog/picturecache.h"

namespace jl {

// A picture view that shows the picture of an address: from the picture cache,
// or after a download that it starts (and that the cache keeps). A download only
// ever shows in the view while the view still stands for its address, and a
// download that brings no picture leaves what the view showed.
class CustomImageView : public ui::ImageView, public IconDownloaderDelegate {
    Q_OBJECT
public:
    explicit CustomImageView(QWidget* parent = nullptr);
    CustomImageView(const QRect& frame, QWidget* parent = nullptr);
    ~CustomImageView() override;

    void setUtility(std::shared_ptr<Utilities> cache) { utility_ = std::move(cache); }
    std::shared_ptr<Utilities> utility() const { return utility_; }

    // The address the view stands for. Another address abandons a download of
    // the earlier one.
    QString ImageURLString() const { return imageURLString_; }
    void setImageURLString(const QString& address);

    // Shows the address's picture from the cache, or starts its download.
    void GetImage(const QString& address);
    bool isDownloading() const { return loader_ && loader_->isLoading(); }

    void appImageDidLoad(const QImage& image, const QString& address) override;

signals:
    // A downloaded picture is showing.
    void imageLoaded();

private:
    std::shared_ptr<Utilities> utility_;
    std::unique_ptr<ImageLoader> loader_;
    QString imageURLString_;
};

}  // namespace jl

#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>

#include "platform/ui/imageview.h"

namespace jl {

// A view that downloads one picture and shows it scaled to fit, keeping its
// proportions. Nothing in the application uses it (the posts screen has its own
// picture view); it belongs to the records of a full microblog client.
class AsynImageView : public QWidget {
    Q_OBJECT
public:
    static constexpr double kTimeoutSeconds = 60;

    explicit AsynImageView(QWidget* parent = nullptr);
    ~AsynImageView() override;

    // Abandons a running download and starts one of the address (http or https
    // only; anything else ends as a failed download).
    void loadImageFromURL(const QString& address);
    // The picture shown; null before a download has been decoded (on a worker).
    QPixmap image() const;
    bool isLoading() const { return connection_ != 0; }

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void cancel();
    void show(const QImage& image);
    quint64 connection_ = 0;  // the running download
    quint64 loads_ = 0;       // loads started or abandoned; the last one shows
    ui::ImageView* pictureView_ = nullptr;
    QPixmap picture_;
};

}  // namespace jl

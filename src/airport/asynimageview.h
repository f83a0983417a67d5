#pragma once
#include <QByteArray>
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
    // The picture shown; null before a download has finished.
    QPixmap image() const;
    bool isLoading() const { return connection_ != 0; }

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void cancel();
    quint64 connection_ = 0;  // the running download
    QByteArray data_;         // the bytes received
    ui::ImageView* pictureView_ = nullptr;
    QPixmap picture_;
};

}  // namespace jl

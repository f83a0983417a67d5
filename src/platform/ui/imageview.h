#pragma once
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QWidget>

#include "image.h"

namespace jl::ui {

// A view that draws an image scaled to its frame.
class ImageView : public QWidget {
    Q_OBJECT
public:
    explicit ImageView(QWidget* parent = nullptr);
    ImageView(const QRect& frame, const QString& imageName, QWidget* parent = nullptr);
    void setImage(const QPixmap& image);
    void setImageNamed(const QString& name);
    QPixmap image() const { return image_; }
    QString imageName() const { return name_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPixmap image_;
    QString name_;
};

}  // namespace jl::ui

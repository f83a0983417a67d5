#pragma once
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QWidget>
#include <optional>

#include "image.h"

class QChildEvent;

namespace jl::ui {

// A view that draws an image scaled to its frame. An opaque image drawn at the
// view's own size covers every pixel of it: the view then says so
// (Qt::WA_OpaquePaintEvent), and what lies under it is not painted. Such a view
// also leaves out what the views above it that cover their own pixels hide.
//
// A picture lets clicks through to what lies under it, while nothing inside it
// takes clicks. Qt's hit-testing passes over a view transparent for the mouse
// together with everything inside it: a view laid on the image that takes clicks
// (the button over a card, however deep among plain views, labels and other
// images) makes the image view take them, so that this view gets its own; a click
// on the image's own pixels then goes on to the image view's parent, as from any
// view that does not take it.
class ImageView : public QWidget {
    Q_OBJECT
public:
    explicit ImageView(QWidget* parent = nullptr);
    ImageView(const QRect& frame, const QString& imageName, QWidget* parent = nullptr);
    void setImage(const QPixmap& image);
    // A name would make a pixmap of the file of that name: setImageNamed takes one.
    void setImage(const QString& name) = delete;
    // A view not shown takes the drawing when it is shown or asked for it (a row's
    // marks are named for every row and shown in few).
    void setImageNamed(const QString& name);
    QPixmap image() const;
    QString imageName() const { return name_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Takes clicks while a view inside it does, lets them through otherwise.
    void setTakesClicks(bool takes);
    // A view laid inside it or taken out of it, or made.
    void childChanged(const QChildEvent* e);
    // Whether `child`, a view inside this one, or a view inside it takes clicks.
    // The plain views on the way are watched for views laid on them later.
    bool takesClicksIn(QWidget* child);
    bool holdsControl(const QWidget* view);
    // The image as drawn at the view's size.
    QPixmap shown() const;
    void updateOpaque();
    // The named drawing at the size and pixel ratio the view had when it was named.
    void takeNamed() const;
    mutable QPixmap image_;
    QString name_;
    // Named while not shown: the size and pixel ratio to take the drawing at.
    struct DrawingToTake {
        QSize size;
        qreal ratio = 1;
    };
    mutable std::optional<DrawingToTake> pending_;
};

}  // namespace jl::ui

#pragma once
#include <QColor>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <memory>
#include <optional>

#include "annotation.h"

class QPainter;

namespace jl::map {

class MapView;

// The view of one annotation. The map places it with its centre on the
// annotation's coordinate (moved by centerOffset) and paints it; views are
// painted by the map rather than being widgets, so a map holds hundreds cheaply.
// Subclasses draw themselves in drawRect; a view with an image and no drawRect of
// its own shows the image.
class AnnotationView {
public:
    AnnotationView(std::shared_ptr<Annotation> annotation, const QString& reuseIdentifier);
    virtual ~AnnotationView();
    AnnotationView(const AnnotationView&) = delete;
    AnnotationView& operator=(const AnnotationView&) = delete;

    const QString& reuseIdentifier() const { return reuseIdentifier_; }
    const std::shared_ptr<Annotation>& annotation() const { return annotation_; }
    virtual void setAnnotation(std::shared_ptr<Annotation> annotation) {
        annotation_ = std::move(annotation);
    }
    // Called when the map hands the view out again from its reuse queue.
    virtual void prepareForReuse() {}

    // The frame in the map's coordinates. Setting it sets the size (the map keeps
    // the view centred on its coordinate); an empty size hides the view.
    QRectF frame() const;
    virtual void setFrame(const QRectF& frame);
    QSizeF size() const { return size_; }
    QPointF centerOffset() const { return centerOffset_; }
    void setCenterOffset(const QPointF& o);

    // An image, which also sets the size.
    void setImage(const QPixmap& image);
    const QPixmap& image() const { return image_; }
    void setBackgroundColor(const QColor& c) { background_ = c; }

    bool canShowCallout() const { return canShowCallout_; }
    void setCanShowCallout(bool on) { canShowCallout_ = on; }
    // A detail button at the callout's right end; a tap on it reaches the map
    // delegate's calloutAccessoryControlTapped.
    bool hasRightCalloutAccessory() const { return rightAccessory_; }
    void setRightCalloutAccessory(bool on) { rightAccessory_ = on; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool on) { enabled_ = on; }
    bool isHidden() const { return hidden_; }
    void setHidden(bool on);
    bool isSelected() const { return selected_; }
    // Views of a higher z position lie above the others; equal ones in add order.
    double zPosition() const { return z_; }
    void setZPosition(double z);

    // Asks the map to paint again.
    void setNeedsDisplay();
    MapView* mapView() const { return map_; }

    // Paints the view into rect = (0, 0, width, height).
    virtual void drawRect(QPainter& painter, const QRectF& rect);
    // Where drawRect paints, in the view's own points ((0, 0) its top left), or
    // none when it may paint anywhere. A map paints a view again only where it
    // paints again when the view says this.
    virtual std::optional<QRectF> drawnRect() const { return std::nullopt; }

    // Where the view's centre sits while a drop animation runs (points above
    // its resting place).
    double dropOffset() const { return dropOffset_; }

private:
    friend class MapView;
    QString reuseIdentifier_;
    std::shared_ptr<Annotation> annotation_;
    MapView* map_ = nullptr;
    QSizeF size_;
    QPointF centerOffset_;
    QPointF placedCenter_;
    QPixmap image_;
    QColor background_ = Qt::transparent;
    bool canShowCallout_ = false;
    bool rightAccessory_ = false;
    bool enabled_ = true;
    bool hidden_ = false;
    bool selected_ = false;
    double z_ = 0;
    double dropOffset_ = 0;
};

// The standard map pin, in three colours, optionally dropping in when added.
class PinAnnotationView : public AnnotationView {
public:
    enum class PinColor { Red, Green, Purple };
    PinAnnotationView(std::shared_ptr<Annotation> annotation, const QString& reuseIdentifier);
    PinColor pinColor() const { return color_; }
    void setPinColor(PinColor c);
    bool animatesDrop() const { return animatesDrop_; }
    void setAnimatesDrop(bool on) { animatesDrop_ = on; }
    void drawRect(QPainter& painter, const QRectF& rect) override;

    static QColor colorOf(PinColor c);

private:
    PinColor color_ = PinColor::Red;
    bool animatesDrop_ = false;
};

}  // namespace jl::map

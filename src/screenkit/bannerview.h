#pragma once
#include <QString>
#include <memory>

#include "platform/mapview/annotationview.h"

namespace jl {

class FlightAnotation;

// The flight banner of the leg and trips maps: the label image "img.png" at
// (0, -10, 100, 30) in a 100 x 30 view with three texts in bold 10-point type,
// centred: the departure code in white at (0, 0, 30, 20), the flight in black at
// (30, 0, 40, 20), the arrival code in white at (68, 0, 30, 20). An empty text
// is left out. The screens fill the texts from the annotation they show.
class FlightBannerView : public map::AnnotationView {
public:
    FlightBannerView(std::shared_ptr<map::Annotation> annotation, const QString& reuseIdentifier);

    QString departureText, flightText, arrivalText;
    void setTexts(const QString& departure, const QString& flight, const QString& arrival);

    void drawRect(QPainter& painter, const QRectF& rect) override;
    // The bubble stands 10 points above the view's top.
    std::optional<QRectF> drawnRect() const override {
        return QRectF(0, -10, 100, 30) | QRectF(QPointF(0, 0), size());
    }
};

}  // namespace jl

#pragma once
#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>

class QPainter;

namespace jl::map {

// A path-and-stroke drawing context in the manner of the platform's: a current
// path is built with moveTo/addLineTo and consumed by strokePath, which strokes it
// with the colour, width and dash in force at that moment. Custom map drawing
// (the painter layers) draws through it, so tests can record what is drawn.
class GraphicsContext {
public:
    enum class TextAlign { Left, Center, Right };
    virtual ~GraphicsContext() = default;
    virtual void setStrokeColor(const QColor& c) = 0;
    virtual void setFillColor(const QColor& c) = 0;
    virtual void setLineWidth(double w) = 0;
    virtual double lineWidth() const = 0;
    // Dash lengths in points (on, off, ...); an empty list draws solid lines.
    virtual void setLineDash(double phase, const QList<double>& lengths) = 0;
    virtual void moveTo(const QPointF& p) = 0;
    virtual void addLineTo(const QPointF& p) = 0;
    virtual void strokePath() = 0;
    virtual void fillEllipse(const QRectF& r) = 0;
    virtual void strokeEllipse(const QRectF& r) = 0;
    virtual void drawImage(const QRectF& r, const QImage& image) = 0;
    // The device pixel ratio of what the context draws on: an image taken at
    // this ratio (ui::imageNamed) is drawn sharp.
    virtual qreal devicePixelRatio() const { return 1; }
    // Plain text, wrapped at word boundaries inside the box.
    virtual void drawText(const QRectF& box, const QString& text, const QFont& font,
                          const QColor& color, TextAlign align) = 0;
};

// The device pixel ratio of the device `painter` draws on (the map widget's, or
// an image's when the map is rendered into one); 1 when it draws on none.
qreal devicePixelRatioOf(const QPainter& painter);

// The context over a QPainter.
class PainterContext : public GraphicsContext {
public:
    explicit PainterContext(QPainter& painter);
    void setStrokeColor(const QColor& c) override { stroke_ = c; }
    void setFillColor(const QColor& c) override { fill_ = c; }
    void setLineWidth(double w) override { width_ = w; }
    double lineWidth() const override { return width_; }
    void setLineDash(double phase, const QList<double>& lengths) override;
    void moveTo(const QPointF& p) override;
    void addLineTo(const QPointF& p) override;
    void strokePath() override;
    void fillEllipse(const QRectF& r) override;
    void strokeEllipse(const QRectF& r) override;
    void drawImage(const QRectF& r, const QImage& image) override;
    qreal devicePixelRatio() const override;
    void drawText(const QRectF& box, const QString& text, const QFont& font, const QColor& color,
                  TextAlign align) override;

private:
    QPen pen() const;
    QPainter& p_;
    QColor stroke_ = Qt::black, fill_ = Qt::black;
    double width_ = 1.0;
    double phase_ = 0;
    QList<double> dash_;
    QPainterPath path_;
};

}  // namespace jl::map

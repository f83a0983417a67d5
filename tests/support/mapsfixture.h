/*
 * Gives map tests known state and a way to check drawing without reading pixels. MapsTest puts its
 * own state objects behind the shared accessors and owns the map that tests fill. Drawing code run
 * against a RecordingContext leaves a list of Op values, each holding the settings in force when
 * it was drawn. paint() instead renders a whole map into an image that is thrown away, for the
 * sake of what painting sets up.
 */
#pragma once
#include <QFont>
// Shared helpers of the flight-map tests: a map of fixed size, the application
// delegate's and the screens' state for the test's scope, flights between real airports, and a
// drawing context that records what is drawn.
#include <gtest/gtest.h>

#include <QImage>
#include <QList>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <cmath>
#include <memory>

#include "core/appstate.h"
#include "core/flightpathobject.h"
#include "platform/foundation/userdefaults.h"
#include "platform/mapview/graphicscontext.h"
#include "platform/mapview/mapview.h"
#include "screenkit/screenstate.h"

namespace mapstest {

// The annotations of one kind on `map`, in the map's order.
template <typename T>
QList<std::shared_ptr<T>> annotationsOf(jl::map::MapView* map) {
    QList<std::shared_ptr<T>> out;
    for (const auto& a : map->annotations())
        if (auto t = std::dynamic_pointer_cast<T>(a)) out.append(t);
    return out;
}

// One paint of the map, as a screen would show it (the route views collect their
// aircraft while they paint).
inline void paint(jl::map::MapView* map) {
    QImage image(map->size(), QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    map->render(p);
}

// Degrees, latitude first, west negative. NRT and SFO lie 262.77 degrees of longitude apart, more
// than 180, so the short way between them crosses the date line.
inline const jl::GeoLocation kLHR{51.47, -0.45};
inline const jl::GeoLocation kJFK{40.64, -73.78};
inline const jl::GeoLocation kCDG{49.01, 2.55};
inline const jl::GeoLocation kFCO{41.80, 12.25};
inline const jl::GeoLocation kNRT{35.76, 140.39};
inline const jl::GeoLocation kSFO{37.62, -122.38};

// dateLine is copied into isTimeStamp as given, not worked out from the two places. The airport
// codes stay AAA and BBB whatever the places are.
inline std::shared_ptr<jl::FlightPathObject> flight(
    const jl::GeoLocation& from, const jl::GeoLocation& to, double position, bool dateLine = false,
    const QString& airline = QStringLiteral("Skyway"),
    const QString& number = QStringLiteral("100")) {
    auto f = std::make_shared<jl::FlightPathObject>();
    f->sLocation = from;
    f->eLocation = to;
    f->flightPosition = position;
    f->isTimeStamp = dateLine;
    // Both ends are excluded: 0.5 is en route, 0 and 1 are not.
    f->isEnRoute = position > 0 && position < 1;
    f->airlineName = airline;
    f->qzObj = std::make_shared<jl::FlightObject>();
    f->qzObj->FlightNumber = number;
    f->qzObj->AirlineName = airline;
    f->qzObj->AirlineCode = QStringLiteral("SW");
    f->qzObj->AirportCode = QStringLiteral("AAA");
    f->qzObj->DAirportCode = QStringLiteral("BBB");
    return f;
}

// The members exist before SetUp runs, so the map is built before the shared state is set and
// animations go off. A derived fixture with its own SetUp has to call this one too.
class MapsTest : public ::testing::Test {
protected:
    void SetUp() override {
        jl::map::MapView::setAnimationsEnabled(false);
        jl::AppDelegateState::setShared(&state);
        jl::ScreenState::setShared(&screens);
        setStyle(1);
    }
    // The shared pointers are cleared because state and screens die with the fixture; left set,
    // they would dangle.
    void TearDown() override {
        jl::AppDelegateState::setShared(nullptr);
        jl::ScreenState::setShared(nullptr);
        jl::map::MapView::setAnimationsEnabled(true);
    }
    static void setStyle(int s) {
        jl::UserDefaults::standard().setInteger(QStringLiteral("SelectMapStyle"), s);
    }

    jl::AppDelegateState state;
    jl::ScreenState screens;
    jl::map::MapView map{QRect(0, 0, 800, 500)};
};

// One drawing operation.
struct Op {
    // RecordingContext fills this struct by position, so a field moved or inserted between others
    // has to be matched in its initialisers.
    enum Kind { Stroke, Fill, StrokeEllipse, Image, Text } kind;
    QList<QPointF> points;  // Stroke: the path
    QColor color;           // stroke or fill colour
    double width = 0;
    QList<double> dash;
    QRectF rect;  // ellipses, images and text boxes
    QSize imageSize;
    QString text;
    QFont font;  // Text: the font it is drawn in
};

// Colours, width and dash last until they are set again; only the path is used up, by strokePath.
class RecordingContext : public jl::map::GraphicsContext {
public:
    QList<Op> ops;
    QList<Op> of(Op::Kind k) const {
        QList<Op> r;
        for (const auto& o : ops)
            if (o.kind == k) r.append(o);
        return r;
    }

    void setStrokeColor(const QColor& c) override { stroke_ = c; }
    void setFillColor(const QColor& c) override { fill_ = c; }
    void setLineWidth(double w) override { width_ = w; }
    double lineWidth() const override { return width_; }
    void setLineDash(double, const QList<double>& lengths) override { dash_ = lengths; }
    // moveTo and addLineTo append to one list, so two separate lines A to B and C to D, stroked
    // together, are recorded as the points A, B, C, D with no mark of the break.
    void moveTo(const QPointF& p) override { path_.append(p); }
    void addLineTo(const QPointF& p) override { path_.append(p); }
    void strokePath() override {
        ops.append({Op::Stroke, path_, stroke_, width_, dash_, {}, {}, {}, {}});
        path_.clear();
    }
    void fillEllipse(const QRectF& r) override {
        ops.append({Op::Fill, {}, fill_, width_, {}, r, {}, {}, {}});
    }
    void strokeEllipse(const QRectF& r) override {
        ops.append({Op::StrokeEllipse, {}, stroke_, width_, {}, r, {}, {}, {}});
    }
    void drawImage(const QRectF& r, const QImage& image) override {
        ops.append({Op::Image, {}, {}, 0, {}, r, image.size(), {}, {}});
    }
    void drawText(const QRectF& box, const QString& text, const QFont& font, const QColor& c,
                  TextAlign) override {
        ops.append({Op::Text, {}, c, 0, {}, box, {}, text, font});
    }

    // True when nothing was drawn. An operation without a box holds a zero rectangle, which
    // passes; of a box only x and y are looked at.
    bool allFinite() const {
        for (const auto& o : ops) {
            for (const auto& p : o.points)
                if (!std::isfinite(p.x()) || !std::isfinite(p.y())) return false;
            if (!std::isfinite(o.rect.x()) || !std::isfinite(o.rect.y())) return false;
        }
        return true;
    }

private:
    QColor stroke_ = Qt::black, fill_ = Qt::black;
    double width_ = 1;
    QList<double> dash_;
    QList<QPointF> path_;
};

}  // namespace mapstest

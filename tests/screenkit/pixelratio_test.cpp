// The maps' aircraft and label bubbles on a device of pixel ratio 2 (a scaled
// desktop): the same points at the same places, twice the pixels.
#include <QPainter>

#include "platform/ui/image.h"
#include "screenkit/markers.h"
#include "screenkit/routeviews.h"
#include "support/mapsfixture.h"

using namespace mapstest;
using jl::FlightAnotation;

namespace {

struct Drawn {
    QRectF rect;
    QSize pixels;
    QSizeF points;
};

// A painter's context that notes every image drawn through it.
class NotingContext : public jl::map::PainterContext {
public:
    using PainterContext::PainterContext;
    QList<Drawn> drawn;
    void drawImage(const QRectF& r, const QImage& image) override {
        drawn.append({r, image.size(), image.deviceIndependentSize()});
        PainterContext::drawImage(r, image);
    }
};

QImage canvas(const QSizeF& points, qreal dpr) {
    QImage image((points * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::white);
    return image;
}

class PixelRatioTest : public MapsTest {
protected:
    void SetUp() override {
        MapsTest::SetUp();
        map.setRegion({{46, -36}, {20, 80}});
    }
    QList<Drawn> drawnAt(jl::RouteView& route, qreal dpr) {
        QImage image = canvas(map.size(), dpr);
        QPainter painter(&image);
        NotingContext ctx(painter);
        route.drawRect(ctx, map);
        return ctx.drawn;
    }
};

}  // namespace

TEST_F(PixelRatioTest, AircraftAndBubblesHaveTwiceThePixelsAtTheSamePlaces) {
    screens.flightPosition = 0.5;
    jl::FMapRoute aircraft(kLHR, kJFK, QRectF(0, 0, 500, 280), jl::FlightList{});
    auto leg = flight(kLHR, kJFK, 0.5);
    leg->sAirportName = "LHR";
    leg->dAirportName = "JFK";
    jl::TripsMapRoute bubbles({leg}, QRectF(0, 0, 800, 500));
    for (jl::RouteView* route : std::initializer_list<jl::RouteView*>{&aircraft, &bubbles}) {
        const QList<Drawn> one = drawnAt(*route, 1), two = drawnAt(*route, 2);
        ASSERT_EQ(one.size(), 1);
        ASSERT_EQ(two.size(), 1);
        EXPECT_EQ(two[0].rect, one[0].rect);
        EXPECT_EQ(two[0].points, QSizeF(one[0].pixels));
        EXPECT_EQ(two[0].pixels, one[0].pixels * 2);
    }
}

TEST_F(PixelRatioTest, AircraftViewDrawsTheIconsOwnPixelsForTheDevice) {
    for (int style : {1, 2}) {
        setStyle(style);
        const QString name = style == 1 ? QStringLiteral("standardflight_icon.png")
                                        : QStringLiteral("sateliteflight_icon.png");
        // Heading 0: the icon as it is, drawn where the view lies.
        jl::FlightAnotationView view(std::make_shared<FlightAnotation>(),
                                     jl::kFlightViewIdentifier);
        const QRectF rect(0, 0, 30, 30);
        QImage drawn = canvas(rect.size(), 2);
        QPainter p(&drawn);
        view.drawRect(p, rect);
        p.end();
        QImage expected = canvas(rect.size(), 2);
        QPainter q(&expected);
        q.drawPixmap(rect, jl::ui::imageNamed(name, QSize(), 2), QRectF(0, 0, 60, 60));
        q.end();
        EXPECT_EQ(drawn, expected) << style;
    }
}

// The land drawn for a device of ratio 2 has twice the detail, not 1x pixels
// doubled: its coasts run through pixel pairs that a doubled drawing keeps equal.
TEST_F(PixelRatioTest, TheLandIsDrawnAtTheDevicesRatio) {
    map.setRegion({{51, -2}, {12, 16}});  // the coasts around the North Sea
    const auto brokenPairs = [this](qreal dpr) {
        QImage image = canvas(map.size(), dpr);
        {
            QPainter painter(&image);
            map.render(painter);
        }
        int broken = 0;
        for (int y = 0; y + 1 < image.height(); y += 2)
            for (int x = 0; x + 1 < image.width(); x += 2)
                if (image.pixel(x, y) != image.pixel(x + 1, y) ||
                    image.pixel(x, y) != image.pixel(x, y + 1))
                    ++broken;
        return broken;
    };
    const int oneX = brokenPairs(1), twoX = brokenPairs(2);
    EXPECT_GT(oneX, 100) << "the region has coasts";
    EXPECT_GT(twoX, oneX / 2) << "coast pixels of their own at ratio 2";
}

#pragma once
#include <QImage>
#include <QPainter>

#include "core/historyobj.h"
#include "core/mapstyle.h"
#include "platform/foundation/userdefaults.h"
#include "platform/mapview/mapview.h"
#include "screenkit/markers.h"
#include "screenkit/overlaybuilders.h"
#include "screenkit/routeviews.h"
#include "support/mapsfixture.h"
#include "support/tabletfixture.h"

using mapstest::annotationsOf;
using mapstest::paint;

// The tablet shell with a result map pushed on its right pane the way the search
// pane pushes it, on flights between airports of the reference table; maps change
// their region at once.
class FlightMapsTest : public TabletTest {
protected:
    void SetUp() override {
        TabletTest::SetUp();
        jl::map::MapView::setAnimationsEnabled(false);
        jl::UserDefaults::standard().setInteger(jl::kSelectMapStyleKey, 1);
    }
    void TearDown() override {
        jl::map::MapView::setAnimationsEnabled(true);
        TabletTest::TearDown();
    }

    // A flight with both offsets (at the pinned now, 12:00 on 15 June 2011,
    // 10:30-13:45 is 46 % flown) and named airports.
    static std::shared_ptr<jl::FlightObject> flight(FlightSpec spec, const char* depOffset = "0",
                                                    const char* arrOffset = "0") {
        auto f = makeFlight(spec);
        f->DepartureAirportTimeZoneOffset = depOffset;
        f->ArrivalAirportTimeZoneOffset = arrOffset;
        f->AirportName = QStringLiteral("Airport ") + spec.from;
        f->DAirportName = QStringLiteral("Airport ") + spec.to;
        return f;
    }
    static FlightSpec airborne(const char* number) {
        return {.number = number, .statusCode = "A", .status = "Active"};
    }

    // Makes `flights` the answer of a query of `kind` and pushes a new `Screen`
    // for it on the right pane of a shell in the orientation given.
    template <typename Screen>
    Screen* openMap(const jl::FlightList& flights, int kind, bool portrait = false) {
        jl::StatusReply answer;
        *answer.JetloreObjects = flights;
        services().status().setAnswer(answer);
        state.StatusQuery = kind;
        if (!shell) openShell(portrait);
        auto* screen = new Screen(services());
        screen->setFlightObjects(flights);
        right()->pushViewController(screen, false);
        screen->shouldAutorotateToInterfaceOrientation(
            portrait ? jl::ui::InterfaceOrientation::Portrait
                     : jl::ui::InterfaceOrientation::LandscapeLeft);
        settle();
        return screen;
    }

    // The toolbar as its user reads it: button titles and the title label's text.
    static QStringList toolbarTexts(jl::TabletMapScreen* screen) {
        QStringList out;
        for (auto* item : screen->bar()->items()) {
            if (item->kind() == jl::ui::BarButtonItem::Kind::Title) out << item->title();
            if (auto* l = qobject_cast<QLabel*>(item->customView())) out << l->text();
        }
        return out;
    }
};

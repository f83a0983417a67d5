#pragma once
#include <QImage>
#include <QPainter>

#include "core/mapstyle.h"
#include "details/qzdetailstatusviewcontroller.h"
#include "platform/foundation/userdefaults.h"
#include "platform/mapview/mapview.h"
#include "screenkit/markers.h"
#include "screenkit/overlaybuilders.h"
#include "screenkit/routeviews.h"
#include "search/listfixture.h"
#include "search/mapselectview.h"
#include "support/mapsfixture.h"

using mapstest::annotationsOf;
using mapstest::paint;

// The result list flipped to its map, on flights between airports of the
// reference table; maps change their region at once.
class PhoneMapTest : public ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        jl::map::MapView::setAnimationsEnabled(false);
        jl::UserDefaults::standard().setInteger(jl::kSelectMapStyleKey, 1);
    }
    void TearDown() override {
        jl::map::MapView::setAnimationsEnabled(true);
        ListTest::TearDown();
    }

    // A flight with both airports' offsets (hours), so that its progress is known
    // at the pinned now (12:00 on 15 June 2011: 10:30-13:45 is 46 % flown).
    static std::shared_ptr<jl::FlightObject> flight(FlightSpec spec, const char* depOffset = "0",
                                                    const char* arrOffset = "0") {
        auto f = makeFlight(spec);
        f->DepartureAirportTimeZoneOffset = depOffset;
        f->ArrivalAirportTimeZoneOffset = arrOffset;
        return f;
    }

    // Opens the list of `flights` for a query of `kind` and flips it to the map.
    jl::map::MapView* openMap(const jl::FlightList& flights, int kind, bool fourOh = true,
                              const jl::AirlineList& airlines = {}) {
        answer(flights, airlines, kind);
        openList(fourOh);
        list->titleSegment()->setSelectedSegmentIndex(1);
        list->mysegmentAction();
        jl::runMainLoopFor(0.01);
        return list->FMap();
    }
    jl::QZListFlights_4* list4() const { return qobject_cast<jl::QZListFlights_4*>(list); }

    jl::QZDetailStatusViewController* openedDetail() const {
        return qobject_cast<jl::QZDetailStatusViewController*>(nav->topViewController());
    }
};

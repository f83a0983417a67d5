// The airport map in its looks, the airport screen and the detail screen's maps.
#include <QCoreApplication>

#include "airport/airportdetails.h"
#include "core/answerrecords.h"
#include "core/flightobject.h"
#include "details/qzdetailstatusviewcontroller.h"
#include "platform/foundation/runloop.h"
#include "platform/foundation/userdefaults.h"
#include "platform/mapview/mapview.h"
#include "platform/ui/segmentedcontrol.h"
#include "platform/ui/transitions.h"
#include "screenkit/fullmapview.h"
#include "screenkit/placeslistpane.h"
#include "services/services.h"
#include "services/status/statusservice.h"
#include "shots.h"

namespace {

using namespace jl;

// New York to London, in the air, with both airports in the answer.
std::shared_ptr<FlightObject> flight(shots::Env& env, const char* status = "A") {
    auto f = std::make_shared<FlightObject>();
    f->FlightHistoryId = "4711";
    // The codes are those of the answers in shots_details.cpp: "A" goes with an active flight, "L"
    // with a landed one.
    f->StatusCode = status;
    f->AirlineCode = "AA";
    f->AirlineName = "American Airlines";
    f->FlightNumber = "100";
    f->AirportCode = "JFK";
    f->AirportName = "John F Kennedy International";
    f->City = "New York";
    f->CountryCode = "US";
    f->Latitude = "40.63980103";
    f->Longitude = "-73.77890015";
    f->DAirportCode = "LHR";
    f->DAirportName = "London Heathrow";
    f->DCity = "London";
    f->DCountryCode = "GB";
    f->DLatitude = "51.4706";
    f->DLongitude = "-0.461941";
    // Taken as local times with the offsets below, 09:00 at -4 is 13:00 UTC and 21:10 at +1 is
    // 20:10 UTC, a flight of 7 hours 10 minutes.
    f->ScheduledGateDepartureDate = "2011-06-15 09:00:00";
    f->ScheduledGateArrivalDate = "2011-06-15 21:10:00";
    f->DepartureAirportTimeZoneOffset = "-4";
    f->ArrivalAirportTimeZoneOffset = "1";
    f->ActualGateDepartureDate = "2011-06-15 09:05:00";
    // The order of the two airports in the answer counts: airportScreen() takes index 0 as the
    // departure airport and index 1 as the arrival airport.
    auto jfk = std::make_shared<AggregatedAirport>();
    jfk->AirportCode = "JFK";
    jfk->CountryCode = "US";
    auto lhr = std::make_shared<AggregatedAirport>();
    lhr->AirportCode = "LHR";
    lhr->CountryCode = "GB";
    StatusReply answer;
    *answer.AggregatedAirportObjects = {jfk, lhr};
    *answer.JetloreObjects = {f};
    // The answer goes straight into the status service, without a query. Code that reads
    // status().answer() has to run after this function.
    env.services().status().setAnswer(answer);
    return f;
}

// Waits until the map's category search has been answered.
void awaitPlaces(FullMapView* m) {
    runMainLoopUntil([m] { return !m->isParse() && !m->runningSearches(); }, 10);
    // An answered search is not yet a drawn one: the extra time lets queued events and layouts put
    // the places on the map.
    shots::Env::settle(200);
}

// Clicks the map button whose category has this query, then waits for its places. If no button has
// the query, nothing is clicked and only the wait runs.
void tapCategory(FullMapView* m, const QString& query) {
    for (ActionView* b : m->sView()->buttons())
        if (b->catgryObj().query == query) b->clickEvent();
    awaitPlaces(m);
}

// Builds the airport screen for one end of the flight, searches for hotels on its map and, with
// `list`, goes on to the second segment. Segment 0 takes JFK and any other value LHR, which is why
// the arrival shot passes 2.
QWidget* airportScreen(shots::Env& env, int segment, bool list) {
    env.standin();
    map::MapView::setAnimationsEnabled(false);
    auto* screen = new AirportDetails(env.services());
    auto f = flight(env);
    // Reads the answer that flight() stored one line earlier, so these two statements cannot
    // change places.
    screen->setRecent(
        env.services().status().answer().AggregatedAirportObjects->value(segment == 0 ? 0 : 1));
    screen->setQzObject(f);
    screen->setSelectedSegment(segment);
    env.showInNavigation(screen);
    shots::Env::settle(100);
    tapCategory(screen->mapView(), QStringLiteral("hotel"));
    if (list && screen->mySegController()) {
        ui::animations::ScopedZeroDuration instant;
        screen->mySegController()->setSelectedSegmentIndex(1);
        // The action takes no argument, so the control must already hold the new index when it is
        // called.
        screen->segmentAction();
        shots::Env::settle(100);
    }
    // The setting is static and would outlast this shot, so it is put back for the shots that
    // follow in the same run.
    map::MapView::setAnimationsEnabled(true);
    return env.window();
}

// The detail screen flipped to its airport map.
QWidget* detailMap(shots::Env& env, bool hotels) {
    env.standin();
    map::MapView::setAnimationsEnabled(false);
    ui::animations::ScopedZeroDuration instant;
    auto* screen = new QZDetailStatusViewController(env.services());
    screen->setQzObj(flight(env));
    env.showInNavigation(screen);
    shots::Env::settle(50);
    screen->segCntl()->setSelectedSegmentIndex(1);
    screen->MapflipAction(screen->segCntl());
    shots::Env::settle(100);
    // When the flip has left no map, the hotel search is skipped and the shot shows the screen as
    // it is.
    if (hotels && screen->fMapView()) {
        FullMapView* m = screen->fMapView();
        m->segmentedControl()->setSelectedSegmentIndex(0);
        m->airportsegmentAction();
        shots::Env::settle(100);
        tapCategory(m, QStringLiteral("hotel"));
    }
    map::MapView::setAnimationsEnabled(true);
    return env.window();
}

}  // namespace

JL_SHOT("phone-AirportDetails-departure", 4.2) { return airportScreen(env, 0, false); }
JL_SHOT("phone-AirportDetails-arrival", 4.2) { return airportScreen(env, 2, false); }
JL_SHOT("phone-AirportDetails-list", 4.2) { return airportScreen(env, 0, true); }
// This shot and the next take the same steps; the system version given to the environment selects
// the drawing generation, so 3.1 and 4.2 give two looks of one map.
JL_SHOT("phone-FullMapView", 3.1) { return detailMap(env, false); }
JL_SHOT("phone-FullMapView_4-path", 4.2) { return detailMap(env, false); }
JL_SHOT("phone-FullMapView_4-hotels", 4.2) { return detailMap(env, true); }

JL_SHOT("phone-QZDetailStatusViewController-imagemap", 4.2) {
    env.standin();
    // Stored before the screen is built, so the choice is in place whenever the screen reads it.
    UserDefaults::standard().setInteger(QStringLiteral("SelectMapStyle"), 4);
    ui::animations::ScopedZeroDuration instant;
    auto* screen = new QZDetailStatusViewController(env.services());
    screen->setQzObj(flight(env, "L"));
    env.showInNavigation(screen);
    shots::Env::settle(50);
    screen->segCntl()->setSelectedSegmentIndex(1);
    screen->showHideMapAction(screen->segCntl());
    // The map loads while the main loop runs, so the shot waits for the end of loading and then
    // gives the layout time to settle.
    runMainLoopUntil([screen] { return !screen->isLoadingMap(); }, 10);
    shots::Env::settle(100);
    return env.window();
}

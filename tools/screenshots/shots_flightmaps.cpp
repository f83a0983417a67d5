// The tablet's result maps on the right pane of the two-pane shell: a by-airport
// search sent from the search pane against the stand-in's live scenario, and a
// journey's legs and one route's flights of the day.
#include <QLocale>

#include "core/historyobj.h"
#include "core/mapstyle.h"
#include "flightdata.h"
#include "flightmaps/showfullmapview.h"
#include "flightmaps/tabletmapscreens.h"
#include "platform/foundation/runloop.h"
#include "platform/foundation/userdefaults.h"
#include "platform/mapview/mapview.h"
#include "platform/ui/rotation.h"
#include "platform/ui/transitions.h"
#include "screenkit/categorybar.h"
#include "screenkit/fullmapview.h"
#include "search/leftviewcontroller.h"
#include "services.h"
#include "services/services.h"
#include "shell/mainviewcontroller.h"
#include "shots.h"
#include "standin.h"

namespace {

// Makes US English the default locale while an instance lives, so dates and numbers in a shot
// don't follow the machine's own settings, and puts the earlier default back at the end of the
// scope.
class ScopedUsLocale {
public:
    // A default-built QLocale is a copy of the current default, so it has to be taken in the
    // initializer list, before the body replaces that default.
    ScopedUsLocale() : previous_(QLocale()) {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    ~ScopedUsLocale() { QLocale::setDefault(previous_); }

private:
    QLocale previous_;
};

// Holds map animation off for a scope. The switch is static, so it covers every map view at once,
// and the destructor turns it on whatever it was before.
class ScopedStillMaps {
public:
    ScopedStillMaps() { jl::map::MapView::setAnimationsEnabled(false); }
    ~ScopedStillMaps() { jl::map::MapView::setAnimationsEnabled(true); }
};

// Opens the two-pane shell that the shots in this file start from. The map style is stored before
// the controller is built, so anything that reads it while the shell comes up already finds style
// 1.
jl::MainViewController* shell(jl::shots::Env& env, bool portrait) {
    jl::UserDefaults::standard().setInteger(jl::kSelectMapStyleKey, 1);
    auto* main = new jl::MainViewController(env.services());
    jl::ui::Window* w = env.show(main, portrait);
    jl::ui::installRotateCommand(w);
    env.settle(50);
    return main;
}

// A by-airport search for the scenario's busiest airport, sent from the search
// pane: the answer pushes the airport map on the right pane.
QWidget* airportMapShot(jl::shots::Env& env, bool portrait) {
    // The three guards are locals, so they hold through every settle below and are undone on each
    // return, the early nullptr included.
    jl::ui::animations::ScopedZeroDuration instant;
    ScopedUsLocale locale;
    ScopedStillMaps still;
    // The shell opens in landscape even for the portrait shot, which gets there by a rotation once
    // the map is up.
    auto* main = shell(env, false);
    auto& server = env.standin();
    const auto scenario = jl::standin::FlightDataService::on(server).scenario();
    const QString airport = scenario->busiestAirport();
    const int index = scenario->airportIndex(airport);
    auto& state = env.state();
    state.StatusQuery = 2;
    state.history->DepartureCode = airport;
    // A negative index means the code isn't in the scenario's airport table; the code itself then
    // serves as the description, which also keeps the index from being used.
    state.history->DepartureCodeDesc =
        index >= 0 ? scenario->airports()[size_t(index)].name : airport;
    state.history->QueryTimePeriod = 6;
    state.history->DepartureType = 0;
    jl::LeftViewController* form = main->lview();
    // The segment's handler is called by hand after the index is set, so it finds segment 2
    // selected, the same number as StatusQuery above.
    form->segmentedControl()->setSelectedSegmentIndex(2);
    form->segmentAction();
    form->getJetlore();
    // The answer arrives through the main loop, so the loop must run here. A new top screen on the
    // left pane marks the end of the search; if the limit of 10 runs out first, the check of the
    // right pane below decides.
    jl::runMainLoopUntil([&] { return main->leftNavbar()->topViewController() != form; }, 10);
    env.settle(150);
    // The cast gives null both for another kind of screen and for no screen, so a failed search
    // yields no shot instead of a picture of the wrong pane.
    if (!qobject_cast<jl::TabletMapScreen*>(main->rightNavbar()->topViewController()))
        return nullptr;
    if (portrait) {
        jl::ui::rotate(env.window());
        env.settle(150);
    }
    return env.window();
}

// Builds one flight from literals. The field names mislead: AirportCode and AirportName are the
// departure end, while DAirportCode and DAirportName are the arrival end.
std::shared_ptr<jl::FlightObject> flight(const char* airline, const char* airlineName,
                                         const char* number, const char* from, const char* fromName,
                                         const char* to, const char* toName, const char* dep,
                                         const char* arr, bool airborne) {
    auto f = std::make_shared<jl::FlightObject>();
    f->AirlineCode = airline;
    f->AirlineName = airlineName;
    f->FlightNumber = number;
    f->AirportCode = from;
    f->AirportName = fromName;
    f->DAirportCode = to;
    f->DAirportName = toName;
    f->ScheduledGateDepartureDate = dep;
    f->ScheduledGateArrivalDate = arr;
    // Zero offsets at both ends make the local times equal to UTC, so the literals can be compared
    // directly with the shots' clock.
    f->DepartureAirportTimeZoneOffset = "0";
    f->ArrivalAirportTimeZoneOffset = "0";
    // StatusCode and Status describe the same state and have to change together.
    f->StatusCode = airborne ? "A" : "S";
    f->Status = airborne ? "Active" : "Scheduled";
    return f;
}

// One flight number's legs across the country (the clock stands at 14:20 UTC).
jl::FlightList journey() {
    // The airborne flag is given by hand and must agree with the clock: only the second leg, 14:00
    // to 16:30, spans 14:20. Each leg leaves from the airport where the one before it landed.
    return {flight("UA", "United Airlines", "920", "EWR", "Newark Liberty Intl", "ORD",
                   "Chicago O'Hare Intl", "2011-06-15 11:00:00", "2011-06-15 13:10:00", false),
            flight("UA", "United Airlines", "920", "ORD", "Chicago O'Hare Intl", "DEN",
                   "Denver Intl", "2011-06-15 14:00:00", "2011-06-15 16:30:00", true),
            flight("UA", "United Airlines", "920", "DEN", "Denver Intl", "SFO",
                   "San Francisco Intl", "2011-06-15 17:30:00", "2011-06-15 20:00:00", false)};
}

// The day's flights from New York to Los Angeles, three in the air.
jl::FlightList route() {
    // The departures at 09:00, 11:00 and 13:30 are before 14:20 and their arrivals after it, so
    // those three are airborne. The last arrival is 23:59 because the 6 h 20 min of the others
    // would end at 00:20 on the next day.
    return {flight("AA", "American Airlines", "1", "JFK", "John F Kennedy Intl", "LAX",
                   "Los Angeles Intl", "2011-06-15 09:00:00", "2011-06-15 15:20:00", true),
            flight("DL", "Delta Air Lines", "423", "JFK", "John F Kennedy Intl", "LAX",
                   "Los Angeles Intl", "2011-06-15 11:00:00", "2011-06-15 17:20:00", true),
            flight("UA", "United Airlines", "3", "JFK", "John F Kennedy Intl", "LAX",
                   "Los Angeles Intl", "2011-06-15 13:30:00", "2011-06-15 19:50:00", true),
            flight("AA", "American Airlines", "19", "JFK", "John F Kennedy Intl", "LAX",
                   "Los Angeles Intl", "2011-06-15 16:00:00", "2011-06-15 22:20:00", false),
            flight("DL", "Delta Air Lines", "87", "JFK", "John F Kennedy Intl", "LAX",
                   "Los Angeles Intl", "2011-06-15 18:00:00", "2011-06-15 23:59:00", false)};
}

// `Screen` on the right pane for an answer of `kind`, as the search pane pushes it.
template <typename Screen>
QWidget* mapShot(jl::shots::Env& env, const jl::FlightList& flights, int kind, bool portrait) {
    jl::ui::animations::ScopedZeroDuration instant;
    ScopedUsLocale locale;
    ScopedStillMaps still;
    auto* main = shell(env, false);
    jl::StatusReply answer;
    *answer.JetloreObjects = flights;
    // No search is sent here: the reply is handed straight to the status service, and the query
    // kind is set with it, before the screen is built, so both are in place from its constructor
    // on.
    env.services().status().setAnswer(answer);
    env.state().StatusQuery = kind;
    auto* screen = new Screen(env.services());
    screen->setFlightObjects(flights);
    main->rightNavbar()->pushViewController(screen, false);
    // The result is dropped; the call is made for what the screen does when asked about an
    // orientation, and comes after the push.
    screen->shouldAutorotateToInterfaceOrientation(jl::ui::InterfaceOrientation::LandscapeLeft);
    env.settle(100);
    if (portrait) {
        jl::ui::rotate(env.window());
        env.settle(150);
    }
    return env.window();
}

// The one-flight map from New York to London (in the air), opened on the whole
// flight (0) or an airport (1, 2); with `category` a category of the bar tapped.
QWidget* fullMapShot(jl::shots::Env& env, int ticket, bool portrait, const char* category) {
    jl::ui::animations::ScopedZeroDuration instant;
    ScopedUsLocale locale;
    ScopedStillMaps still;
    // Unlike the other helpers, this one opens the window in its final orientation, so no rotation
    // follows.
    auto* main = shell(env, portrait);
    if (category) env.standin();
    auto f = flight("BA", "British Airways", "178", "JFK", "John F Kennedy Intl", "LHR",
                    "London Heathrow", "2011-06-15 11:00:00", "2011-06-15 18:10:00", true);
    auto* screen = jl::openFullMapView(main->rightNavbar(), env.services(), f, ticket);
    screen->shouldAutorotateToInterfaceOrientation(
        portrait ? jl::ui::InterfaceOrientation::Portrait
                 : jl::ui::InterfaceOrientation::LandscapeLeft);
    env.settle(150);
    if (category) {
        jl::FullMapView* m = screen->fullMap();
        for (jl::ActionView* b : m->sView()->buttons())
            if (b->catgryObj().query == QLatin1String(category)) b->clickEvent();
        // The tap starts work that ends later, so both the parsing and the running searches have
        // to be finished. After the limit of 10 the shot is taken with what the map shows by then.
        jl::runMainLoopUntil([&] { return !m->isParse() && !m->runningSearches(); }, 10);
        env.settle(150);
    }
    return env.window();
}

}  // namespace

JL_SHOT("tablet-ShowFullMapView", 4.0) { return fullMapShot(env, 0, false, nullptr); }
// Same arguments as the shot before; only the version passed to JL_SHOT differs.
JL_SHOT("tablet-ShowFullMapView_4", 4.2) { return fullMapShot(env, 0, false, nullptr); }
JL_SHOT("tablet-ShowFullMapView_4-airport", 4.2) { return fullMapShot(env, 2, false, nullptr); }
JL_SHOT("tablet-ShowFullMapView_4-portrait", 4.2) { return fullMapShot(env, 0, true, nullptr); }
JL_SHOT("tablet-ShowFullMapView_4-hotels", 4.2) { return fullMapShot(env, 1, true, "hotel"); }
JL_SHOT("tablet-ShowFullMapView_4-hotels-landscape", 4.2) {
    return fullMapShot(env, 1, false, "hotel");
}

JL_SHOT("tablet-byAirportMapView", 4.2) { return airportMapShot(env, false); }
JL_SHOT("tablet-byAirportMapView-portrait", 4.2) { return airportMapShot(env, true); }
// The same search under version 3.1. The screen it opens must also be a TabletMapScreen, or the
// helper returns no shot.
JL_SHOT("tablet-FlightMapDirectionIPad", 3.1) { return airportMapShot(env, false); }
// The screen class is picked by hand to suit the version: the _4 classes go with 4.2, the plain
// ones with 3.1. Journeys pass kind 0 and routes kind 1, beside the 2 of the airport search.
JL_SHOT("tablet-ByFlightMapView_4", 4.2) {
    return mapShot<jl::ByFlightMapView_4>(env, journey(), 0, false);
}
JL_SHOT("tablet-ByFlightMapView", 3.1) {
    return mapShot<jl::ByFlightMapView>(env, journey(), 0, false);
}
JL_SHOT("tablet-ByRouteMapView_4", 4.2) {
    return mapShot<jl::ByRouteMapView_4>(env, route(), 1, false);
}
JL_SHOT("tablet-ByRouteMapView_4-portrait", 4.2) {
    return mapShot<jl::ByRouteMapView_4>(env, route(), 1, true);
}
JL_SHOT("tablet-ByRouteMapView", 3.1) {
    return mapShot<jl::ByRouteMapView>(env, route(), 1, false);
}

// The search form and its pickers.
#include "search/airportsearchviewcontroller.h"
#include "search/dateselectviewcontroller.h"
#include "search/flightnoviewcontroller.h"
#include "search/flightsearchviewcontroller.h"
#include "search/searchflightviewcontroller.h"
#include "search/timeselectviewcontroller.h"
#include "services/services.h"
#include "shots.h"

namespace {

// The search form with `picker` pushed on top of it, as the form opens it.
QWidget* overSearchForm(jl::shots::Env& env, jl::ui::ViewController* picker) {
    // The form is the root of the stack, so the picker has a screen below it to go back to. The
    // push is not animated, and the pause afterwards gives both screens time to lay themselves
    // out.
    auto* nav = env.showInNavigation(new jl::SearchFlightViewController(env.services()));
    nav->pushViewController(picker, false);
    env.settle(100);
    return env.window();
}

}  // namespace

JL_SHOT("phone-SearchFlightViewController", 4.2) {
    // The returned server is not used here; the call comes first so that the server exists before
    // the form is built.
    env.standin();
    env.showInNavigation(new jl::SearchFlightViewController(env.services()));
    return env.window();
}

JL_SHOT("phone-AirportSearchViewController", 4.2) {
    // The picker is an argument, so it is constructed before the form is. It can share the
    // services with the form but cannot rely on anything the form sets up.
    return overSearchForm(env, new jl::AirportSearchViewController(env.services()));
}

JL_SHOT("phone-FlightSearchViewController", 4.2) {
    return overSearchForm(env, new jl::FlightSearchViewController(env.services()));
}

JL_SHOT("phone-DateSelectViewController", 4.2) {
    // This picker, like the time and flight number ones below, is built without the services.
    return overSearchForm(env, new jl::DateSelectViewController);
}

JL_SHOT("phone-TimeSelectViewController", 4.2) {
    return overSearchForm(env, new jl::TimeSelectViewController);
}

JL_SHOT("phone-FlightNoViewController", 4.2) {
    return overSearchForm(env, new jl::FlightNoViewController);
}

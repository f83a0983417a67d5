// The phone result lists (both generations, with and without the filter) and the
// map-style pickers, fed by the stand-in's live scenario.
#include <QLocale>

#include "core/historyobj.h"
#include "flightdata.h"
#include "platform/foundation/runloop.h"
#include "platform/mapview/mapview.h"
#include "platform/ui/transitions.h"
#include "search/mapselectview.h"
#include "search/qzlistflights.h"
#include "search/searchflightviewcontroller.h"
#include "services.h"
#include "services/services.h"
#include "shots.h"
#include "standin.h"

namespace {

// Shots read times in the US English forms whatever the machine's locale.
class ScopedUsLocale {
public:
    ScopedUsLocale() : previous_(QLocale()) {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    ~ScopedUsLocale() { QLocale::setDefault(previous_); }

private:
    QLocale previous_;
};

// Sends a by-airport search for the scenario's busiest airport from the search
// form, as the user would, and answers the list it opened.
jl::QZListFlights* airportList(jl::shots::Env& env) {
    auto& server = env.standin();
    const auto scenario = jl::standin::FlightDataService::on(server).scenario();
    const QString airport = scenario->busiestAirport();
    const int index = scenario->airportIndex(airport);
    auto& state = env.state();
    state.StatusQuery = 2;
    auto* form = new jl::SearchFlightViewController(env.services());
    auto* nav = env.showInNavigation(form);
    state.history->DepartureCode = airport;
    state.history->DepartureCodeDesc =
        index >= 0 ? scenario->airports()[size_t(index)].name : airport;
    state.history->QueryTimePeriod = 6;
    state.history->DepartureType = 0;
    form->getJetlore();
    jl::runMainLoopUntil([&] { return nav->topViewController() != form; }, 10);
    env.settle(100);
    return qobject_cast<jl::QZListFlights*>(nav->topViewController());
}

// Opens the filter and picks the first airline with more than one flight.
bool filterToOneAirline(jl::shots::Env& env, jl::QZListFlights* list) {
    list->filterAction();
    env.settle(50);
    jl::ui::PickerView* picker = list->myPickerView();
    if (!picker) return false;
    const int total = int(list->flightObjects().size());
    for (int row = 1; row < picker->numberOfRowsInComponent(0); ++row) {
        picker->selectRow(row, 0, false);
        list->didSelectRow(picker, row, 0);
        const int n = int(list->flightObjects().size());
        if (n > 1 && n < total) break;
    }
    env.settle(100);
    return true;
}

QWidget* listShot(jl::shots::Env& env, bool filtered) {
    jl::ui::animations::ScopedZeroDuration instant;
    ScopedUsLocale locale;
    jl::QZListFlights* list = airportList(env);
    if (!list) return nullptr;
    if (filtered && !filterToOneAirline(env, list)) return nullptr;
    env.settle(100);
    return env.window();
}

}  // namespace

JL_SHOT("phone-QZListFlights_4", 4.2) { return listShot(env, false); }
JL_SHOT("phone-QZListFlights_4-filtered", 4.2) { return listShot(env, true); }
JL_SHOT("phone-QZListFlights", 3.1) { return listShot(env, false); }
JL_SHOT("phone-QZListFlights-filtered", 3.1) { return listShot(env, true); }

JL_SHOT("phone-MapSelectView", 4.2) {
    jl::ui::animations::ScopedZeroDuration instant;
    ScopedUsLocale locale;
    // The map under the curled page shows its fitted region, not a zoom under way.
    jl::map::MapView::setAnimationsEnabled(false);
    jl::QZListFlights* list = airportList(env);
    if (!list) return nullptr;
    list->titleSegment()->setSelectedSegmentIndex(1);
    list->mysegmentAction();
    env.settle(50);
    list->mapSelectionAction();
    env.settle(100);
    jl::map::MapView::setAnimationsEnabled(true);
    return env.window();
}

JL_SHOT("tablet-SettingsMapIPad", 4.2) {
    // Shown in a popover by the tablet map screens: here on its own, at its
    // popover size, over the tablet window.
    jl::ui::Window* w = env.window();
    auto* picker = new jl::SettingsMapIPad(w);
    picker->view()->setParent(w);
    picker->viewWillAppear(false);
    picker->view()->setGeometry(QRect(QPoint(352, 176), picker->contentSizeForViewInPopover()));
    picker->view()->show();
    w->show();
    env.settle(100);
    return picker->view();
}

// The tablet's two-pane shell in both orientations, its search pane with the trip
// editor's popover, the result list with its filter, and the detail screen a row
// opens, fed by the stand-in's live scenario.
#include <QLocale>

#include "core/historyobj.h"
#include "flightdata.h"
#include "platform/foundation/runloop.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/popover.h"
#include "platform/ui/rotation.h"
#include "platform/ui/transitions.h"
#include "screenkit/panetoolbar.h"
#include "search/leftviewcontroller.h"
#include "search/qzlistflightsipad.h"
#include "services.h"
#include "services/services.h"
#include "shell/mainviewcontroller.h"
#include "shots.h"
#include "standin.h"
#include "trips/addtripviewcontroller.h"
#include "trips/rightviewcontroller.h"

namespace {

// Makes US English the default locale for as long as the object lives, so that dates and numbers
// come out the same on each machine. Only QLocale objects created afterwards pick up the default,
// so a shot has to declare it before it builds its screens.
class ScopedUsLocale {
public:
    // The initializer runs before the body, so the old default is copied before it is replaced.
    ScopedUsLocale() : previous_(QLocale()) {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    // Runs on the early returns of a shot too, so a shot that gives up does not leave its locale
    // to the next one.
    ~ScopedUsLocale() { QLocale::setDefault(previous_); }

private:
    QLocale previous_;
};

// Puts the two-pane shell on display and lets it settle, so callers can work on its panes at once.
// The rotate command is installed on the window here, ahead of the shots that turn it with
// rotate().
jl::MainViewController* shell(jl::shots::Env& env, bool portrait) {
    auto* main = new jl::MainViewController(env.services());
    jl::ui::Window* w = env.show(main, portrait);
    jl::ui::installRotateCommand(w);
    env.settle(50);
    return main;
}

// In portrait the search pane lives in the trips pane's popover.
// (the "Jetlore" button of the screen on top of the right pane).
void openSearchPopover(jl::shots::Env& env, jl::MainViewController* main) {
    jl::ui::ViewController* topScreen = main->rightNavbar()->topViewController();
    // A toolbar in the top screen's own view is tried first, and its search item becomes the
    // popover's anchor. Without one, the trips pane's item is used, but only if that pane is
    // itself on top. In the remaining case nothing is opened and the shot shows the window as it
    // is.
    if (auto* bar = topScreen->view()->findChild<jl::PaneToolbar*>())
        main->rview()->showLeftPopView(bar->searchItem());
    else if (topScreen == main->rview())
        main->rview()->showLeftPopView(main->rview()->leftPaneItem());
    env.settle(50);
}

// A by-airport search for the scenario's busiest airport from the search pane.
jl::QZListFlightsIPad* airportList(jl::shots::Env& env, jl::MainViewController* main) {
    auto& server = env.standin();
    // The airport is taken from the scenario instead of being fixed here, so the search keeps
    // finding flights when the scenario changes.
    const auto scenario = jl::standin::FlightDataService::on(server).scenario();
    const QString airport = scenario->busiestAirport();
    const int index = scenario->airportIndex(airport);
    auto& state = env.state();
    // The by-airport search is 2 both here and as the segment index below; the two have to agree.
    state.StatusQuery = 2;
    state.history->DepartureCode = airport;
    // The index can be negative when the airport is not in the scenario's list. The code then
    // doubles as the description, which also keeps the negative value from being used as an index.
    state.history->DepartureCodeDesc =
        index >= 0 ? scenario->airports()[size_t(index)].name : airport;
    state.history->QueryTimePeriod = 6;
    state.history->DepartureType = 0;
    jl::LeftViewController* form = main->lview();
    // The segment is set from code, so its action is called by hand to switch the form over.
    // getJetlore() then sends the question with the fields filled in above.
    form->segmentedControl()->setSelectedSegmentIndex(2);
    form->segmentAction();
    form->getJetlore();
    // The search is over once another screen has replaced the form on top of the left stack. If
    // the limit of 10 runs out first, the form is still on top, the cast at the end gives null,
    // and the shots return no picture.
    jl::runMainLoopUntil([&] { return main->leftNavbar()->topViewController() != form; }, 10);
    // Until the map's move to the answer's region (300 ms) and its pins' drop (350 ms)
    // have ended: the shot shows where they end, never a frame of them.
    env.settle(450);
    return qobject_cast<jl::QZListFlightsIPad*>(main->leftNavbar()->topViewController());
}

// Tries the filter picker's rows in turn until the list is really narrowed but still has several
// flights. With 12 flights in total, a row that leaves 1 or all 12 is passed over and one that
// leaves 4 ends the search. If no row fits, the last one tried stays applied and the result is
// still true; false means only that there was no picker.
bool filterToOneAirline(jl::shots::Env& env, jl::QZListFlightsIPad* list) {
    list->filterAction();
    env.settle(50);
    jl::ui::PickerView* picker = list->myPickerView();
    if (!picker) return false;
    // Taken before the first row is applied, because flightObjects() gives the filtered list
    // afterwards.
    const int total = int(list->flightObjects().size());
    for (int row = 1; row < picker->numberOfRowsInComponent(0); ++row) {
        // selectRow() moves the wheel, and didSelectRow() applies the filter as a user's choice
        // would. Both are needed for the wheel and the list to agree.
        picker->selectRow(row, 0, false);
        list->didSelectRow(picker, row, 0);
        const int n = int(list->flightObjects().size());
        if (n > 1 && n < total) break;
    }
    env.settle(100);
    return true;
}

// The search form filled in for a by-flight question.
void fillByFlight(jl::shots::Env& env) {
    // Writes to the shared history, so it has to run before shell() builds the form that shows
    // these fields.
    auto& h = *env.state().history;
    h.AirlineCode = QStringLiteral("UA");
    h.AirlineCodeDesc = QStringLiteral("United Airlines");
    h.FlightNumber = QStringLiteral("920");
}

}  // namespace

JL_SHOT("tablet-MainViewController", 4.2) {
    // Lasts until the shot returns. With transitions cut to zero duration, the pauses need to
    // cover only layout and whatever runs on its own timing.
    jl::ui::animations::ScopedZeroDuration instant;
    ScopedUsLocale locale;
    fillByFlight(env);
    shell(env, false);
    return env.window();
}

JL_SHOT("tablet-MainViewController-portrait", 4.2) {
    jl::ui::animations::ScopedZeroDuration instant;
    ScopedUsLocale locale;
    shell(env, true);
    return env.window();
}

JL_SHOT("tablet-LeftViewController-portrait", 4.2) {
    jl::ui::animations::ScopedZeroDuration instant;
    ScopedUsLocale locale;
    fillByFlight(env);
    auto* main = shell(env, true);
    openSearchPopover(env, main);
    return env.window();
}

JL_SHOT("tablet-LeftViewController-route", 4.2) {
    jl::ui::animations::ScopedZeroDuration instant;
    ScopedUsLocale locale;
    auto& h = *env.state().history;
    h.DepartureCode = QStringLiteral("JFK");
    h.DepartureCodeDesc = QStringLiteral("John F Kennedy International Airport");
    auto* main = shell(env, false);
    // Segment 1 is the route form. As in airportList(), the action has to be called after the
    // index is set, or the form would not follow the segment.
    main->lview()->segmentedControl()->setSelectedSegmentIndex(1);
    main->lview()->segmentAction();
    env.settle(50);
    return env.window();
}

JL_SHOT("tablet-AddTripViewControlleriPad", 4.2) {
    jl::ui::animations::ScopedZeroDuration instant;
    ScopedUsLocale locale;
    fillByFlight(env);
    auto* main = shell(env, false);
    main->lview()->AddTrip();
    env.settle(200);
    return env.window();
}

// The editor's departure airport picker opened the first time: its search bar
// has the keyboard, and the popover slides up above it.
JL_SHOT("tablet-AddTripViewControlleriPad-airports", 4.2) {
    jl::ui::animations::ScopedZeroDuration instant;
    ScopedUsLocale locale;
    fillByFlight(env);
    auto* main = shell(env, false);
    main->lview()->AddTrip();
    env.settle(200);
    // AddTrip() does not hand the editor back, so it is dug out of the screen: the last visible
    // popover must hold a navigation controller, and that controller's first screen must be the
    // editor. Each step falls through to null, and value(0) gives null on an empty stack where
    // at(0) would not be allowed.
    const QList<jl::ui::PopoverController*> shown = jl::ui::PopoverController::visiblePopovers();
    auto* nav =
        shown.isEmpty()
            ? nullptr
            : qobject_cast<jl::ui::NavigationController*>(shown.last()->contentViewController());
    auto* editor =
        nav ? qobject_cast<jl::AddTripViewController*>(nav->viewControllers().value(0)) : nullptr;
    if (!editor) return nullptr;
    // Does what a tap on the departure airport row does.
    editor->didSelectRowAtIndexPath(editor->myTableView(),
                                    {jl::AddTripViewController::kDepAirportSection, 0});
    env.settle(200);
    return env.window();
}

JL_SHOT("tablet-AddTripViewControlleriPad-portrait", 4.2) {
    jl::ui::animations::ScopedZeroDuration instant;
    ScopedUsLocale locale;
    fillByFlight(env);
    auto* main = shell(env, false);
    // The editor is opened in landscape and must be up before the turn, since the shot is about
    // where an open popover moves.
    main->lview()->AddTrip();
    env.settle(50);
    jl::ui::rotate(env.window());  // to portrait: the editor moves to its portrait anchor
    env.settle(200);
    return env.window();
}

JL_SHOT("tablet-QZListFlightsIPad", 4.2) {
    jl::ui::animations::ScopedZeroDuration instant;
    ScopedUsLocale locale;
    auto* main = shell(env, false);
    if (!airportList(env, main)) return nullptr;
    return env.window();
}

JL_SHOT("tablet-QZListFlightsIPad-filtered", 4.2) {
    jl::ui::animations::ScopedZeroDuration instant;
    ScopedUsLocale locale;
    auto* main = shell(env, false);
    jl::QZListFlightsIPad* list = airportList(env, main);
    // The order matters: the filter may only run on a list that was found.
    if (!list || !filterToOneAirline(env, list)) return nullptr;
    return env.window();
}

JL_SHOT("tablet-QZListFlightsIPad-portrait", 4.2) {
    jl::ui::animations::ScopedZeroDuration instant;
    ScopedUsLocale locale;
    auto* main = shell(env, false);
    if (!airportList(env, main)) return nullptr;
    // The search is made in landscape. After the turn the left pane's stack, with the result list
    // on top, is reached through the popover, which therefore has to be opened as a last step.
    jl::ui::rotate(env.window());
    env.settle(50);
    openSearchPopover(env, main);
    return env.window();
}

// The same steps as tablet-QZListFlightsIPad; only the version passed to the macro differs.
JL_SHOT("tablet-QZListFlightsIPad-3.1", 3.1) {
    jl::ui::animations::ScopedZeroDuration instant;
    ScopedUsLocale locale;
    auto* main = shell(env, false);
    if (!airportList(env, main)) return nullptr;
    return env.window();
}

JL_SHOT("tablet-JetloreDetails", 4.2) {
    jl::ui::animations::ScopedZeroDuration instant;
    ScopedUsLocale locale;
    auto* main = shell(env, false);
    jl::QZListFlightsIPad* list = airportList(env, main);
    if (!list) return nullptr;
    // Opens the first flight whose status is none of the three codes below. With the codes DN, NO
    // and A in that order, rows 0 and 1 are skipped and row 2 is opened. If every flight is
    // skipped, nothing is selected and the shot is taken without a detail screen.
    for (int row = 0; row < list->flightObjects().size(); ++row) {
        const QString code = list->flightObjects().at(row)->StatusCode;
        if (code == QLatin1String("NO") || code == QLatin1String("DN") ||
            code == QLatin1String("U"))
            continue;
        // This only marks the row, without animation or scrolling; the call after it is what opens
        // the flight.
        list->myTableView()->selectRowAtIndexPath({0, row}, false,
                                                  jl::ui::TableView::ScrollPosition::None);
        list->didSelectRowAtIndexPath(list->myTableView(), {0, row});
        break;
    }
    env.settle(100);
    return env.window();
}

// The pickers the search pane opens, on the left pane beside the trips pane.
static QWidget* paneWithPicker(jl::shots::Env& env, int kind, int section, bool portrait) {
    jl::ui::animations::ScopedZeroDuration instant;
    ScopedUsLocale locale;
    auto& h = *env.state().history;
    // Set before the shell is built, so that the form and the picker start out with a departure
    // airport.
    h.DepartureCode = QStringLiteral("JFK");
    h.DepartureCodeDesc = QStringLiteral("John F Kennedy International Airport");
    auto* main = shell(env, false);
    // `kind` is the segment and `section` the table section to tap, always at its row 0. Segment 2
    // leads to the airport search with section 0 and to the times with section 1; segment 0 with
    // section 2 leads to the dates. The segment is switched first, so that the tap lands in the
    // right form.
    main->lview()->segmentedControl()->setSelectedSegmentIndex(kind);
    main->lview()->segmentAction();
    main->lview()->didSelectRowAtIndexPath(main->lview()->flightTable(), {section, 0});
    env.settle(50);
    // The picker is opened in landscape in both cases. For portrait the window is turned
    // afterwards, and the popover then brings the left stack back with the picker on it.
    if (portrait) {
        jl::ui::rotate(env.window());
        env.settle(50);
        openSearchPopover(env, main);
    }
    return env.window();
}

JL_SHOT("tablet-TimeSelectViewControllerIPad-pane", 4.2) {
    return paneWithPicker(env, 2, 1, false);
}
JL_SHOT("tablet-AirportSearchViewIPad-pane", 4.2) { return paneWithPicker(env, 2, 0, false); }
JL_SHOT("tablet-DateSelectViewControllerIPad-pane-portrait", 4.2) {
    return paneWithPicker(env, 0, 2, true);
}

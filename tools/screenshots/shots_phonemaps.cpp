// The phone's maps: the result lists flipped to their maps (both generations,
// the three map types) and the trips map, fed by the stand-in's live scenario
// and a few trips between airports of the reference table.
#include <QLocale>

#include "core/historyobj.h"
#include "core/mapstyle.h"
#include "flightdata.h"
#include "flightmaps/tripsmapview.h"
#include "platform/foundation/runloop.h"
#include "platform/foundation/strings.h"
#include "platform/foundation/userdefaults.h"
#include "platform/mapview/mapview.h"
#include "platform/ui/segmentedcontrol.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/transitions.h"
#include "search/qzlistflights.h"
#include "search/searchflightviewcontroller.h"
#include "services.h"
#include "shots.h"
#include "standin.h"
#include "trips/tripsmapside.h"

namespace {

class ScopedUsLocale {
public:
    ScopedUsLocale() : previous_(QLocale()) {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    ~ScopedUsLocale() { QLocale::setDefault(previous_); }

private:
    QLocale previous_;
};

void setStyle(int style) { jl::UserDefaults::standard().setInteger(jl::kSelectMapStyleKey, style); }

// A by-airport search for the scenario's busiest airport, sent from the search
// form as the user would; answers the list it opened.
jl::QZListFlights* airportList(jl::shots::Env& env) {
    auto& server = env.standin();
    const auto scenario = jl::standin::FlightDataService::on(server).scenario();
    const QString airport = scenario->busiestAirport();
    const int index = scenario->airportIndex(airport);
    auto& state = env.state();
    state.StatusQuery = 2;
    auto* form = new jl::SearchFlightViewController;
    auto* nav = env.showInNavigation(form);
    state.history->DepartureCode = airport;
    state.history->DepartureCodeDesc =
        index >= 0 ? scenario->airports()[size_t(index)].name : airport;
    state.history->QueryTimePeriod = 6;
    state.history->DepartureType = 0;
    state.deparatureType = 0;
    form->getJetlore();
    jl::runMainLoopUntil([&] { return nav->topViewController() != form; }, 10);
    env.settle(100);
    return qobject_cast<jl::QZListFlights*>(nav->topViewController());
}

QWidget* listMapShot(jl::shots::Env& env, int style) {
    jl::ui::animations::ScopedZeroDuration instant;
    jl::map::MapView::setAnimationsEnabled(false);
    ScopedUsLocale locale;
    setStyle(style);
    jl::QZListFlights* list = airportList(env);
    if (!list) return nullptr;
    list->titleSegment()->setSelectedSegmentIndex(1);
    list->mysegmentAction();
    env.settle(150);
    jl::map::MapView::setAnimationsEnabled(true);
    return list->FMap() ? env.window() : nullptr;
}

// The trips of the shots: a trip through the US, one to Europe and back.
void makeTrips(jl::AppDelegateState& state) {
    auto flight = [](const char* airline, const char* number, const char* from,
                     const char* fromName, const char* to, const char* toName, int dayOffset) {
        auto f = std::make_shared<jl::TripFlight>();
        f->AirlineCode = QString::fromLatin1(airline);
        f->FlightNumber = QString::fromLatin1(number);
        f->AirportCode = QString::fromLatin1(from);
        f->AirportName = QString::fromLatin1(fromName);
        f->DAirportCode = QString::fromLatin1(to);
        f->DAirportName = QString::fromLatin1(toName);
        f->DepartureDate = jl::shots::Env::now().addDays(dayOffset);
        f->ArrivalDate = f->DepartureDate.addSecs(5 * 3600);
        return f;
    };
    auto west = std::make_shared<jl::TripObject>();
    west->tripName = QStringLiteral("West Coast");
    west->tripFlights = {
        flight("AA", "1", "JFK", "John F Kennedy Intl", "LAX", "Los Angeles Intl", -3),
        flight("UA", "532", "LAX", "Los Angeles Intl", "SEA", "Seattle Tacoma Intl", -1),
        flight("DL", "1804", "SEA", "Seattle Tacoma Intl", "ORD", "Chicago O'Hare Intl", 2)};
    auto europe = std::make_shared<jl::TripObject>();
    europe->tripName = QStringLiteral("Europe");
    europe->tripFlights = {flight("BA", "178", "JFK", "John F Kennedy Intl", "LHR", "Heathrow", 5),
                           flight("AF", "1081", "LHR", "Heathrow", "CDG", "Charles de Gaulle", 8)};
    state.TripList = {west, europe};
}

// A trips screen as the phone shows it: Trips/Map in the title, the toolbar at
// the bottom, flipped to its map.
class TripsHost : public jl::ui::ViewController {
public:
    void viewDidLoad() override {
        auto* segment = new jl::ui::SegmentedControl(
            {jl::tr_(QStringLiteral("Trips")), jl::tr_(QStringLiteral("Map"))});
        segment->resize(140, 30);
        segment->setSegmentedControlStyle(jl::ui::SegmentedControl::Style::Bar);
        segment->setTintColor(jl::ui::barTint());
        segment->setSelectedSegmentIndex(1);
        navigationItem().titleView = segment;
        navigationItemChanged();
        table_ = new jl::ui::View(QRect(0, 0, 320, 372), view());
        jl::ui::setBackgroundColor(table_, Qt::white);
        auto* bar = new jl::ui::Toolbar(view());
        bar->setGeometry(0, 372, 320, 44);
        bar->setTintColor(jl::ui::barTint());
        jl::ui::setTag(bar, jl::TripsMapSide::kToolbarTag);
        side_ = std::make_unique<jl::TripsMapSide>(view(),
                                                   [](const std::shared_ptr<jl::TripFlight>&) {});
        side_->tripSegAction(1, table_);
    }

private:
    QWidget* table_ = nullptr;
    std::unique_ptr<jl::TripsMapSide> side_;
};

QWidget* tripsMapShot(jl::shots::Env& env, int style) {
    jl::ui::animations::ScopedZeroDuration instant;
    jl::map::MapView::setAnimationsEnabled(false);
    setStyle(style);
    makeTrips(env.state());
    auto* host = new TripsHost;
    env.showInNavigation(host);
    env.settle(150);
    jl::map::MapView::setAnimationsEnabled(true);
    return env.window();
}

}  // namespace

JL_SHOT("phone-QZListFlights_4-map", 4.2) { return listMapShot(env, 1); }
JL_SHOT("phone-QZListFlights_4-map-satellite", 4.2) { return listMapShot(env, 2); }
JL_SHOT("phone-QZListFlights_4-map-hybrid", 4.2) { return listMapShot(env, 3); }
JL_SHOT("phone-QZListFlights-map", 3.1) { return listMapShot(env, 1); }
JL_SHOT("phone-QZListFlights-map-satellite", 3.1) { return listMapShot(env, 2); }
JL_SHOT("phone-QZListFlights-map-hybrid", 3.1) { return listMapShot(env, 3); }

JL_SHOT("phone-TripsMapView_4-map", 4.2) { return tripsMapShot(env, 1); }
JL_SHOT("phone-TripsMapView_4-map-satellite", 4.2) { return tripsMapShot(env, 2); }
JL_SHOT("phone-TripsMapView_4-map-hybrid", 4.2) { return tripsMapShot(env, 3); }
JL_SHOT("phone-TripsMapView-map", 3.1) { return tripsMapShot(env, 1); }
JL_SHOT("phone-TripsMapView-map-satellite", 3.1) { return tripsMapShot(env, 2); }
JL_SHOT("phone-TripsMapView-map-hybrid", 3.1) { return tripsMapShot(env, 3); }

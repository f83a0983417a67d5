#pragma once
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "core/answerrecords.h"
#include "core/flightpathobject.h"

namespace jl {

class FlightAnotation;
namespace map {
class Placemark;
}

// What only the screens share: the map state of the map screens and the route
// drawing, the aircraft the route views collected for tap matching, the device's
// last fix and its placemark, and the flags one screen sets for another (the
// core's AppDelegateState holds the selections that are records). Every screen
// reaches the one instance through ScreenState::shared() (screenState()); the
// shell clears the location and the aircraft at launch.
//
// Like the core's state: plain public values, used on the main thread only.
class ScreenState {
public:
    ScreenState() = default;
    ScreenState(const ScreenState&) = delete;
    ScreenState& operator=(const ScreenState&) = delete;

    // The registered instance; a process-wide default one until something registers.
    static ScreenState& shared();
    static void setShared(ScreenState* state);

    // ---- map state (the map screens and the route drawing give these their meaning)
    // Aircraft annotations collected by the pre-4.0 route views for tap matching.
    QList<std::shared_ptr<FlightAnotation>> allFlightAnnotations;
    std::shared_ptr<FlightAnotation> selectedFlightAnotation;
    // The shown flights' progress values; the selected flight's progress (0 to 1).
    QList<std::shared_ptr<FlightPathObject>> allFlightPositions;
    double flightPosition = 0;
    // Origin and destination of the selected flight.
    std::shared_ptr<const AggregatedAirport> sourceAirport, destAirport;
    bool showSource = false, timeStamp = false, FirsttimeLoaded = false;
    // While set, drawing a route adds no aircraft annotation.
    bool isAsded = false;
    // The query's DepartureType as the search forms hand it to the map screens.
    int deparatureType = 0;
    // The airline name the route drawing shows.
    QString airLineName;

    // ---- location: the device's last fix and its placemark (the place screens)
    std::optional<GeoLocation> currLocation;
    std::shared_ptr<map::Placemark> currPlacemark;

    // ---- flags one screen sets for another
    // Tablet: the detail screen is upright; the sharing forms lay out by it.
    bool isVertical = false;
    // Phone: the detail screen's share actions are open.
    bool isMoreOptionsButtonClicked = false;
    // A TripIt import runs (tablet) / trips are loading from TripIt (phone).
    bool isTripitSyncing = false;
    bool isTripsLoading = false;
    // Tablet: the right pane added a trip.
    bool isTripAdded = false;
    // Tablet: the local Wi-Fi network is reachable (the shell's watch sets it).
    bool IsNetWork = false;
    // Tablet: the watch has looked at the network (it starts once the first frame
    // is painted); until then IsNetWork tells nothing yet.
    bool IsNetWorkKnown = false;
};

// Shorthand for ScreenState::shared().
inline ScreenState& screenState() { return ScreenState::shared(); }

}  // namespace jl

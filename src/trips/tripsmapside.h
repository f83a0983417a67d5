#pragma once
#include <QPointer>
#include <QWidget>

#include "flightmaps/tripsmapview.h"

namespace jl {

// The map side of the phone's trips screen: the Trips/Map title control flips the
// screen between its table and a map of every trip flight. The map is made at the
// first switch to "Map", once, in the variant of the system version (from 4.0
// TripsMapView_4, before it TripsMapView), 320 x 372 over the screen's view,
// above the toolbar; it lives as long as the screen.
//
// A tapped flight reaches `target` (the screen's trip flight lookup) with the
// delegate's selectedTripFlight and selTrip already set to it and its trip.
class TripsMapSide {
public:
    static constexpr int kToolbarTag = 121;

    TripsMapSide(QWidget* screenView, TripFlightTarget target);
    ~TripsMapSide();
    TripsMapSide(const TripsMapSide&) = delete;
    TripsMapSide& operator=(const TripsMapSide&) = delete;

    // The title control's action: 0 flips to `table` (then the toolbar, tag 121,
    // comes to the front), 1 to the map; any other index does nothing.
    void tripSegAction(int index, QWidget* table);

    // Make the map of each variant once; the 4.0 one draws at once, the older
    // one when there are trips.
    void creatMapView();
    void creatMapView_4();
    // The trips changed (reload, delete): the map that exists draws again.
    void reloadTripsData();
    // The screen comes into view: the stored map style again.
    void viewWillAppear();
    // The map's height: what the toolbar leaves of the screen (372 on the phone).
    void setMapHeight(int height);

    TripsMapView* mapView() const { return mapView_; }
    TripsMapView_4* mapView_4() const { return mapView_4_; }
    map::MapView* TripsMap() const { return mapView_ ? mapView_->TripsMap() : nullptr; }
    map::MapView* TripsMap_4() const { return mapView_4_ ? mapView_4_->TripsMap() : nullptr; }

private:
    QPointer<QWidget> screen_;
    TripFlightTarget target_;
    QPointer<TripsMapView> mapView_;
    QPointer<TripsMapView_4> mapView_4_;
    int height_ = 372;
};

}  // namespace jl

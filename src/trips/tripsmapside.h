#pragma once
#include <QPointer>
#include <QWidget>

#include "trips/tripsmapview.h"

namespace jl {

// The map side of the trips screens: the map of every trip flight in the variant
// of the system version (from 4.0 TripsMapView_4, before it TripsMapView), made
// once and living as long as the screen. The phone's Trips/Map title control flips
// its screen between the table and the map, made at the first switch to "Map",
// 320 x 372 over the screen's view, above the toolbar; the tablet's trips pane
// makes it when its view loads and lays it out with setMapFrame.
//
// A tapped flight reaches `target` (the screen's trip flight lookup) with the
// delegate's selectedTripFlight and selTrip already set to it and its trip.
class TripsMapSide {
public:
    static constexpr int kToolbarTag = 121;

    TripsMapSide(const TripsService& trips, QWidget* screenView, TripFlightTarget target);
    ~TripsMapSide();
    TripsMapSide(const TripsMapSide&) = delete;
    TripsMapSide& operator=(const TripsMapSide&) = delete;

    // The title control's action: 0 flips to `table` (then the toolbar, tag 121,
    // comes to the front), 1 to the map; any other index does nothing.
    void tripSegAction(int index, QWidget* table);

    // Make the map of each variant once; the 4.0 one draws at once (in parts,
    // showFlightPathInParts, when it has many flights), the older one when there
    // are trips.
    void creatMapView();
    void creatMapView_4();
    // The trips changed (reload, delete): the map that exists draws again (one
    // still drawn in parts goes on in parts).
    void reloadTripsData();
    // The screen comes into view: the stored map style again.
    void viewWillAppear();
    // The map's height: what the toolbar leaves of the screen (372 on the phone).
    void setMapHeight(int height) { setMapFrame(QRect(0, 0, 320, height)); }
    // Where the map lies in the screen's view; its inner map fills it.
    void setMapFrame(const QRect& frame);
    QRect mapFrame() const { return frame_; }
    // The variant of this system, made now when it does not exist yet.
    TripsMapBase* creatMapForSystem();
    // The map that exists, either variant.
    TripsMapBase* map() const;

    TripsMapView* mapView() const { return mapView_; }
    TripsMapView_4* mapView_4() const { return mapView_4_; }
    map::MapView* TripsMap() const { return mapView_ ? mapView_->TripsMap() : nullptr; }
    map::MapView* TripsMap_4() const { return mapView_4_ ? mapView_4_->TripsMap() : nullptr; }

private:
    const TripsService& trips_;
    QPointer<QWidget> screen_;
    TripFlightTarget target_;
    QPointer<TripsMapView> mapView_;
    QPointer<TripsMapView_4> mapView_4_;
    QRect frame_{0, 0, 320, 372};
};

}  // namespace jl

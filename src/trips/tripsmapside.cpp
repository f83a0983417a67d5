/*
 * Keeps the trips map beside the trips table and flips one or the other to the front. One of two
 * map variants is picked by system version, made on first need as a child of the screen's view and
 * kept for later switches. Reloads and style changes go to whichever map exists; before one is
 * made, a new frame is merely remembered for it. Views are held through QPointer, so a deleted one
 * reads as null.
 */
#include "tripsmapside.h"

#include "platform/foundation/device.h"
#include "platform/ui/transitions.h"
#include "platform/ui/view.h"
#include "screenkit/routeviews.h"

namespace jl {

TripsMapSide::TripsMapSide(const TripsService& trips, QWidget* screenView, TripFlightTarget target)
    : trips_(trips), screen_(screenView), target_(std::move(target)) {}

TripsMapSide::~TripsMapSide() = default;

void TripsMapSide::tripSegAction(int index, QWidget* table) {
    if (!screen_) return;
    // The transition's block captures QPointers instead of this object, so a view deleted before
    // the block runs is simply skipped.
    QPointer<QWidget> screen = screen_;
    QPointer<QWidget> tableView = table;
    if (index == 0) {
        ui::transitionWithView(screen_, 0.75, ui::ViewAnimationTransition::FlipFromLeft,
                               [tableView] {
                                   if (tableView) tableView->raise();
                               });
        if (QWidget* bar = ui::viewWithTag(screen_, kToolbarTag)) bar->raise();
        return;
    }
    if (index != 1) return;
    if (DeviceProfile::current().systemVersion >= 4.0) {
        if (!mapView_4_) creatMapView_4();
    } else if (!mapView_) {
        creatMapView();
    }
    QPointer<TripsMapView> old = mapView_;
    QPointer<TripsMapView_4> fourOh = mapView_4_;
    ui::transitionWithView(screen_, 0.75, ui::ViewAnimationTransition::FlipFromRight,
                           [old, fourOh] {
                               if (old) old->raise();
                               if (fourOh) fourOh->raise();
                           });
}

void TripsMapSide::creatMapView() {
    if (mapView_ || !screen_) return;
    mapView_ = new TripsMapView(trips_, frame_, QRect(QPoint(0, 0), frame_.size()), screen_);
    mapView_->setTarget(target_);
    mapView_->show();
}

void TripsMapSide::creatMapView_4() {
    if (mapView_4_ || !screen_) return;
    mapView_4_ = new TripsMapView_4(trips_, frame_, QRect(QPoint(0, 0), frame_.size()), screen_);
    mapView_4_->setTarget(target_);
    mapView_4_->show();
    // This variant's constructor draws nothing, so the first drawing is started here, once the
    // target is set.
    mapView_4_->showFlightPathInParts();
}

void TripsMapSide::reloadTripsData() {
    // If no route layer was made yet, the older map turns this redraw into its first drawing.
    if (mapView_) mapView_->showFlightPath(true);
    // A drawing still made in parts goes on in parts.
    if (mapView_4_) {
        if (mapView_4_->isDrawingInParts())
            mapView_4_->showFlightPathInParts();
        else
            mapView_4_->showFlightPath();
    }
}

void TripsMapSide::setMapFrame(const QRect& frame) {
    frame_ = frame;
    for (TripsMapBase* m : {static_cast<TripsMapBase*>(mapView_.data()),
                            static_cast<TripsMapBase*>(mapView_4_.data())}) {
        if (!m) continue;
        m->setGeometry(frame);
        // The inner map lies at its parent's origin: a frame of (10, 20, 300, 400) gives it (0, 0,
        // 300, 400).
        if (m->TripsMap()) m->TripsMap()->setGeometry(QRect(QPoint(0, 0), frame.size()));
    }
}

TripsMapBase* TripsMapSide::creatMapForSystem() {
    if (DeviceProfile::current().systemVersion >= 4.0)
        creatMapView_4();
    else
        creatMapView();
    return map();
}

TripsMapBase* TripsMapSide::map() const {
    if (mapView_4_) return mapView_4_;
    return mapView_;
}

void TripsMapSide::viewWillAppear() {
    if (mapView_4_) mapView_4_->applyMapStyle();
    if (mapView_) {
        if (map::MapView* m = mapView_->TripsMap()) {
            m->setMapType(mapTypeForStyle(selectMapStyle()));
            if (TripsMapRoute* route = mapView_->route()) route->mapRegionChanged(*m);
        }
    }
}

}  // namespace jl

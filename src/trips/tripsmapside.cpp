#include "tripsmapside.h"

#include "flightmaps/routeviews.h"
#include "platform/foundation/device.h"
#include "platform/ui/transitions.h"
#include "platform/ui/view.h"

namespace jl {

TripsMapSide::TripsMapSide(QWidget* screenView, TripFlightTarget target)
    : screen_(screenView), target_(std::move(target)) {}

TripsMapSide::~TripsMapSide() = default;

void TripsMapSide::tripSegAction(int index, QWidget* table) {
    if (!screen_) return;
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
    const QRect frame(0, 0, 320, height_);
    mapView_ = new TripsMapView(frame, frame, screen_);
    mapView_->setTarget(target_);
    mapView_->show();
}

void TripsMapSide::creatMapView_4() {
    if (mapView_4_ || !screen_) return;
    const QRect frame(0, 0, 320, height_);
    mapView_4_ = new TripsMapView_4(frame, frame, screen_);
    mapView_4_->setTarget(target_);
    mapView_4_->show();
    mapView_4_->showFlightPath();
}

void TripsMapSide::reloadTripsData() {
    if (mapView_) mapView_->showFlightPath(true);
    if (mapView_4_) mapView_4_->showFlightPath();
}

void TripsMapSide::setMapHeight(int height) {
    height_ = height;
    const QRect frame(0, 0, 320, height);
    for (TripsMapBase* m : {static_cast<TripsMapBase*>(mapView_.data()),
                            static_cast<TripsMapBase*>(mapView_4_.data())}) {
        if (!m) continue;
        m->setGeometry(frame);
        if (m->TripsMap()) m->TripsMap()->setGeometry(frame);
    }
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

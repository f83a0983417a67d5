#pragma once
#include <QPointer>
#include <memory>

#include "platform/ui/segmentedcontrol.h"
#include "platform/ui/view.h"
#include "platform/ui/viewcontroller.h"
#include "screenkit/airportmaphost.h"
#include "screenkit/placeslistpane.h"
#include "services/airports/favouriteairports.h"

namespace jl {
class AggregatedAirport;
class Services;
class FlightObject;

namespace ui {
class Button;
class SegmentedControl;
}  // namespace ui

// The phone's screen of one airport of a flight: the airport map (opened on the
// departure or the arrival airport), a star that keeps the shown airport among
// the favourites, and, while places are found, a Map/List switch in the title
// that flips to the list of places. Opened by the detail screen's airport rows
// only when the answer holds a record of that airport.
class AirportDetails : public ui::ViewController, public AirportMapHostActions {
    Q_OBJECT
public:
    explicit AirportDetails(Services& services, QObject* parent = nullptr);
    ~AirportDetails() override;

    void setRecent(std::shared_ptr<const AggregatedAirport> a) { recent_ = std::move(a); }
    std::shared_ptr<const AggregatedAirport> recent() const { return recent_; }
    void setQzObject(std::shared_ptr<FlightObject> f) { qzObject_ = std::move(f); }
    std::shared_ptr<FlightObject> qzObject() const { return qzObject_; }
    // 0 the departure airport, 2 the arrival airport.
    void setSelectedSegment(int s) { selectedSegment_ = s; }
    int selectedSegment() const { return selectedSegment_; }

    void viewDidLoad() override;

    // ---- state (tests read these)
    FullMapView* mapView() const { return map_; }
    PlacesListPane* listPane() const { return list_; }
    ui::SegmentedControl* mySegController() const { return mySegController_; }
    ui::Button* starButton() const { return star_; }
    int flag() const { return flag_; }
    // The shown airport's code: departure on segment 0, arrival otherwise.
    QString shownAirportCode() const;

    // ---- host operations
    void resizeSegment(bool hide) override;
    void updateToolbar(int segment) override;
    void segmentAction();
    void saveFavourite();
    void removeFavourite();

protected:
    ui::ViewController* hostScreen() override { return this; }
    FullMapView* hostedMap() const override { return map_; }
    Services& hostServices() override { return services_; }
    std::shared_ptr<FlightObject> hostedFlight() const override { return qzObject_; }

private:
    std::shared_ptr<const AggregatedAirport> recent_;
    std::shared_ptr<FlightObject> qzObject_;
    int selectedSegment_ = 0;
    int flag_ = 0;
    QPointer<FullMapView> map_;
    QPointer<PlacesListPane> list_;
    QPointer<ui::SegmentedControl> mySegController_;
    QPointer<ui::Button> star_;
    Services& services_;
};

}  // namespace jl

#pragma once
#include <memory>

#include "platform/ui/viewcontroller.h"

namespace jl {
class AggregatedAirport;
class FlightObject;

// The airport screen. For now it shows the airport and flight it was given; the
// full screen (map, places, weather, delays) comes with the airport side.
class AirportDetails : public ui::ViewController {
    Q_OBJECT
public:
    explicit AirportDetails(QObject* parent = nullptr) : ui::ViewController(parent) {}

    void setRecent(std::shared_ptr<AggregatedAirport> a) { recent_ = std::move(a); }
    std::shared_ptr<AggregatedAirport> recent() const { return recent_; }
    void setQzObject(std::shared_ptr<FlightObject> f) { qzObject_ = std::move(f); }
    std::shared_ptr<FlightObject> qzObject() const { return qzObject_; }
    // 0 the departure airport, 2 the arrival airport.
    void setSelectedSegment(int s) { selectedSegment_ = s; }
    int selectedSegment() const { return selectedSegment_; }

    void viewDidLoad() override;

private:
    std::shared_ptr<AggregatedAirport> recent_;
    std::shared_ptr<FlightObject> qzObject_;
    int selectedSegment_ = 0;
};

}  // namespace jl

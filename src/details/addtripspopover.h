#pragma once
#include <QPointer>
#include <memory>

#include "platform/ui/viewcontroller.h"
#include "screenkit/addtripspanel.h"

namespace jl {

class FlightObject;
class Services;

// Who hears the popover: after every save (with the trip's name) and after Close.
// The popover never closes itself; its delegate does.
class AddTripsPopOverDelegate {
public:
    virtual ~AddTripsPopOverDelegate() = default;
    virtual void savedToTrips(const QString& tripName) { (void)tripName; }
    virtual void cancelSaveTrip() {}
};

// The tablet's add-to-trip popover: the add-to-trip panel for the flight it is
// made with (the one the screen that opens it shows), 320 by 450 for the tablet
// detail screen (forDetailScreen) and 320 by 560 otherwise. After a save into a
// new trip it registers the flight for alerts itself when the user wants alerts
// by default.
class AddTripsPopOver : public ui::ViewController {
    Q_OBJECT
public:
    AddTripsPopOver(Services& services, std::shared_ptr<FlightObject> flight,
                    bool forDetailScreen = false, QObject* parent = nullptr);

    void setDelegate(AddTripsPopOverDelegate* d) { delegate_ = d; }
    AddTripsPopOverDelegate* delegate() const { return delegate_; }
    std::shared_ptr<FlightObject> qzObj() const { return panel_ ? panel_->qzObj() : nullptr; }
    AddTripsPanel* panel() const { return panel_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    static AddTripsPanel::Layout layoutFor(bool forDetailScreen);
    Services& services_;
    std::shared_ptr<FlightObject> flight_;
    bool forDetailScreen_;
    AddTripsPopOverDelegate* delegate_ = nullptr;
    QPointer<AddTripsPanel> panel_;
};

}  // namespace jl

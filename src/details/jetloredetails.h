#pragma once
#include <QPointer>
#include <QString>
#include <memory>

#include "platform/ui/viewcontroller.h"

namespace jl {
class PaneToolbar;
class FlightObject;

// The tablet's flight detail screen on the right pane. For now it names itself
// and shows the flight it took (the application's selected flight when its view
// was built); the full screen comes with the details side.
class JetloreDetails : public ui::ViewController {
    Q_OBJECT
public:
    explicit JetloreDetails(QObject* parent = nullptr) : ui::ViewController(parent) {}

    std::shared_ptr<FlightObject> flight() const { return flight_; }
    bool isFromTrips() const { return isFromTrips_; }
    // The text the screen shows for its flight.
    QString summary() const;

    // Closes the popovers the screen shows (none yet).
    Q_INVOKABLE void dismissAllPopOvers() {}
    // The map style was picked.
    Q_INVOKABLE void backToStatus() {}

    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;

private:
    QPointer<PaneToolbar> toolbar_;
    std::shared_ptr<FlightObject> flight_;
    bool isFromTrips_ = false;
};

}  // namespace jl

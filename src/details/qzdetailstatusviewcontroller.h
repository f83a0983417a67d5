#pragma once
#include <QString>
#include <memory>

#include "platform/ui/viewcontroller.h"

namespace jl {
class FlightObject;

// The flight detail screen. For now it lists the flight it was given (airline,
// number, airports, status); the full screen comes with the details side.
class QZDetailStatusViewController : public ui::ViewController {
    Q_OBJECT
public:
    explicit QZDetailStatusViewController(QObject* parent = nullptr);

    void setQzObj(std::shared_ptr<FlightObject> flight) { qzObj_ = std::move(flight); }
    std::shared_ptr<FlightObject> qzObj() const { return qzObj_; }
    void setIsFromTripIt(bool on) { isFromTripIt_ = on; }
    bool isFromTripIt() const { return isFromTripIt_; }

    // The text the screen shows for its flight.
    QString summary() const;

    void viewDidLoad() override;

private:
    std::shared_ptr<FlightObject> qzObj_;
    bool isFromTripIt_ = false;
};

}  // namespace jl

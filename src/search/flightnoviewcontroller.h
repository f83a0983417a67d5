#pragma once
#include <QPointer>
#include <memory>

#include "platform/ui/textfield.h"
#include "platform/ui/viewcontroller.h"

namespace jl {
class TripFlight;

// The flight-number entry: a number-pad field beside the airline's code. Done
// writes the number as plain decimal digits (its integer value) into the current
// query, or into the trip flight it was opened for, and closes.
class FlightNoViewController : public ui::ViewController, public ui::TextFieldDelegate {
    Q_OBJECT
public:
    explicit FlightNoViewController(QObject* parent = nullptr);
    ~FlightNoViewController() override;

    void setCurrObj(std::shared_ptr<TripFlight> f) { currObj_ = std::move(f); }
    std::shared_ptr<TripFlight> currObj() const { return currObj_; }
    ui::TextField* flightNo() const { return flightNo_; }

    ui::TextField* createTextField_Rounded();
    void viewDidLoad() override;
    void doneAction();

    bool textFieldShouldReturn(ui::TextField*) override;

private:
    std::shared_ptr<TripFlight> currObj_;
    QPointer<ui::TextField> flightNo_;
};

}  // namespace jl

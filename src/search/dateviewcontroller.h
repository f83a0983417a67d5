#pragma once
#include <QPointer>
#include <memory>

#include "platform/ui/datepicker.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/viewcontroller.h"

namespace jl {
class TripFlight;

// The trip-flight date picker: a date-and-time wheel that starts at the trip
// flight's departure (for the arrival too); Done writes the wheel's value into
// the flight's DepartureDate or ArrivalDate and closes. The tablet draws its own
// toolbar (Back, "SelectDate", Done).
class DateViewController : public ui::ViewController {
    Q_OBJECT
public:
    explicit DateViewController(QObject* parent = nullptr);
    ~DateViewController() override;

    void setCurrentflight(std::shared_ptr<TripFlight> f) { currentflight_ = std::move(f); }
    std::shared_ptr<TripFlight> currentflight() const { return currentflight_; }
    void setIsArrival(bool on) { isArrival_ = on; }
    bool isArrival() const { return isArrival_; }
    ui::DatePicker* datePickerView() const { return datePickerView_; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void doneAction();
    void backAction();
    ui::Toolbar* toolBar();

private:
    std::shared_ptr<TripFlight> currentflight_;
    bool isArrival_ = false;
    QPointer<ui::DatePicker> datePickerView_;
    QPointer<ui::Toolbar> toolBar_;
};

}  // namespace jl

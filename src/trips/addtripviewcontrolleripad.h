#pragma once
#include "trips/addtripviewcontroller.h"

namespace jl {

// The tablet's trip editor, shown in a popover by the search pane. For now it
// shows the query's flight under its own toolbar with a Done button that calls
// its opener back; the full editor comes with the trips side.
class AddTripViewControlleriPad : public AddTripViewController {
    Q_OBJECT
public:
    static constexpr QSize kPopoverSize{320, 450};

    explicit AddTripViewControlleriPad(QObject* parent = nullptr)
        : AddTripViewController(ui::TableView::Style::Grouped, parent) {}

    void viewDidLoad() override;
};

}  // namespace jl

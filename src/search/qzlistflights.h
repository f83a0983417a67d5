#pragma once
#include <QStringList>

#include "core/appstate.h"
#include "platform/ui/viewcontroller.h"

namespace jl {

// The phone's result list of several flights. For now it lists the flights of
// the answer it was opened on (one line each); the full list comes later.
// QZListFlights_4 is the variant for system versions 4.0 and later.
class QZListFlights : public ui::ViewController {
    Q_OBJECT
public:
    explicit QZListFlights(QObject* parent = nullptr);

    void setIsFromTrips(bool on) { isFromTrips_ = on; }
    bool isFromTrips() const { return isFromTrips_; }
    // The flights the list was opened on: the answer at the time it was made.
    const FlightList& flights() const { return flights_; }
    // One line per flight, as shown.
    QStringList lines() const;

    void viewDidLoad() override;

private:
    FlightList flights_;
    bool isFromTrips_ = false;
};

class QZListFlights_4 : public QZListFlights {
    Q_OBJECT
public:
    explicit QZListFlights_4(QObject* parent = nullptr) : QZListFlights(parent) {}
};

}  // namespace jl

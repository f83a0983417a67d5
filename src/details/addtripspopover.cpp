/*
 * Hosts the shared add-to-trip panel in a view controller. The constructor builds the panel from a
 * layout, viewDidLoad hands it the flight and the callbacks, and each appearance asks it for its
 * view again. Saves and cancels travel through those callbacks to the delegate, if one is set.
 */
#include "details/addtripspopover.h"

#include "platform/foundation/userdefaults.h"
#include "services/services.h"
#include "services/trips/tripsservice.h"

namespace jl {

AddTripsPopOver::AddTripsPopOver(Services& services, std::shared_ptr<FlightObject> flight,
                                 bool forDetailScreen, QObject* parent)
    : ui::ViewController(parent),
      services_(services),
      flight_(std::move(flight)),
      forDetailScreen_(forDetailScreen) {
    const AddTripsPanel::Layout layout = layoutFor(forDetailScreen);
    setPreferredSize(layout.size);
    panel_ = new AddTripsPanel(services.trips(), layout, this);
}

AddTripsPanel::Layout AddTripsPopOver::layoutFor(bool forDetailScreen) {
    AddTripsPanel::Layout l;
    l.size = forDetailScreen ? QSize(320, 450) : QSize(320, 560);
    // Both heights leave 44 of the popover outside the table: 450 - 406 and 560 - 516.
    l.tableHeight = forDetailScreen ? 406 : 516;
    l.saveTitleKey = QStringLiteral("Save");
    l.captionSize = 18;
    return l;
}

void AddTripsPopOver::viewDidLoad() {
    panel_->setQzObj(flight_);
    panel_->onSaved = [this](const trips::TripPtr& trip) {
        const bool newTrip = panel_->tripType() == 1;
        // The stored text must be exactly "YES"; an unset preference registers nothing.
        if (newTrip && UserDefaults::standard().stringForKey(
                           QStringLiteral("DefaultNotification")) == QLatin1String("YES"))
            services_.trips().registerForAlerts(panel_->qzObj());
        // A save that reports no trip still reaches the delegate, with a null name.
        if (delegate_) delegate_->savedToTrips(trip ? trip->tripName : QString());
    };
    panel_->onCancel = [this] {
        if (delegate_) delegate_->cancelSaveTrip();
    };
    panel_->getTripView(view());
}

void AddTripsPopOver::viewWillAppear(bool) {
    // Shown again: the trips and the mode are read afresh.
    panel_->getTripView(view());
    panel_->resetSelection();
}

}  // namespace jl

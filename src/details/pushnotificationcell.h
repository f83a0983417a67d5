#pragma once
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "details/addtripspopover.h"
#include "details/alerts/alertswitch.h"
#include "platform/ui/activityindicator.h"
#include "platform/ui/imageview.h"
#include "platform/ui/popover.h"
#include "platform/ui/switch.h"
#include "platform/ui/view.h"

namespace jl {

class Services;
class FlightObject;
class TripFlight;

// The tablet detail screen's alert card: "Enable Flight Notifications" with a
// switch (a spinner while the switch's request runs) on its 93-point card. It
// works with the trip flight when the flight was opened from a trip, else with
// the flight record; a flight in no trip is first filed through the add-to-trip
// panel in a popover at the switch. The screen makes it once and puts it into
// every new card column.
class PushNotificationCell : public ui::View,
                             public AddTripsPopOverDelegate,
                             public ui::PopoverControllerDelegate {
    Q_OBJECT
public:
    static constexpr int kHeight = 93;
    static constexpr QSize kPopoverSize{320, 480};

    PushNotificationCell(Services& services, const QRect& frame, QWidget* parent = nullptr);
    ~PushNotificationCell() override;

    void setQzObj(std::shared_ptr<FlightObject> flight);
    void setTf(std::shared_ptr<TripFlight> tf);
    // Whether the screen shows the flight for its trip (it was opened from the
    // trips): the switch then registers it at once instead of filing it first.
    void setFromTrips(bool on) { fromTrips_ = on; }
    bool isFromTrips() const { return fromTrips_; }
    // Called after the add-to-trip popover filed the flight.
    std::function<void()> onFiled;
    void setTrackingId(const QString& id) { trackingId_ = id; }
    QString trackingId() const { return trackingId_; }
    bool isVertical() const { return isVertical_; }

    // Builds the card for the orientation; reloadData refreshes it (and
    // re-anchors an open add-to-trip popover after 0.3 s).
    void updatewithOrientation(bool portrait);
    void reloadData(bool portrait);

    bool isRegisteringFlight() const { return alerts_.isRegisteringFlight(); }
    ui::Switch* alertSwitch() const { return switch_; }
    ui::ActivityIndicator* spinner() const { return spinner_; }
    ui::PopoverController* popview() const { return popview_; }
    // The switch's value-changed action.
    void enableTracking(bool on);
    // Re-anchors the open popover at the switch.
    void updatePopOver();

    // The add-to-trip popover.
    void savedToTrips(const QString& tripName) override;
    void cancelSaveTrip() override;
    void popoverControllerDidDismissPopover(ui::PopoverController*) override;

private:
    void refresh();
    void openAddToTrip();
    void closePopover(bool animated);

    Services& services_;
    std::shared_ptr<FlightObject> qzObj_;
    std::shared_ptr<TripFlight> tf_;
    bool fromTrips_ = false;
    QString trackingId_;
    bool isVertical_ = true;
    QPointer<ui::ImageView> background_;
    QPointer<ui::Label> title_;
    QPointer<ui::Switch> switch_;
    QPointer<ui::ActivityIndicator> spinner_;
    QPointer<ui::PopoverController> popview_;
    AlertSwitch alerts_{{[this] { refresh(); }, [this] { openAddToTrip(); }}};
};

}  // namespace jl

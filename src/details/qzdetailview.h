#pragma once
#include <QHash>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <memory>

#include "platform/ui/popover.h"
#include "platform/ui/tableview.h"
#include "platform/ui/viewcontroller.h"
#include "screenkit/addtripspanel.h"

namespace jl {

class FlightObject;
class Services;
class TripFlight;
class TripsService;

// The compact card of a flight tapped on a tablet map, shown in a popover: the
// strip (route, flight, delay, status) and one card each for the departure and
// the arrival, as the flight was at the tap; nothing refreshes it. Inside a
// navigation controller its title and "AddtoTrip" button show, and "AddtoTrip"
// slides the add-to-trip panel up inside the popover.
//
// A map opens it with presentFromMap (or makes it, gives it the flight with
// setQzObj and presents it itself).
class QZDetailView : public ui::ViewController,
                     public ui::TableViewDataSource,
                     public ui::TableViewDelegate {
    Q_OBJECT
public:
    // The popover's sizes: presented directly, and inside a navigation controller.
    static constexpr QSize kPopoverSize{320, 376};
    static constexpr QSize kNavigationPopoverSize{320, 410};
    static constexpr int kRowHeight = 145;
    // The add-to-trip panel: its size, and how far from the top it rests when shown.
    static constexpr QSize kPanelSize{320, 280};
    static constexpr int kPanelTableHeight = 170, kPanelTop = 160;

    explicit QZDetailView(Services& services, QObject* parent = nullptr);
    ~QZDetailView() override;

    // The popover of a flight tapped on a map, pointing at a 10 x 10 rectangle at
    // `point` of `mapView`, any arrow direction, animated; `inNavigation` puts the
    // card into a navigation controller (title and "AddtoTrip" shown). The popover
    // owns the card; `owner` owns the popover and `delegate` hears a user's closing.
    static ui::PopoverController* presentFromMap(Services& services,
                                                 std::shared_ptr<FlightObject> flight,
                                                 QWidget* mapView, const QPoint& point,
                                                 bool inNavigation, QObject* owner,
                                                 ui::PopoverControllerDelegate* delegate);

    void setQzObj(std::shared_ptr<FlightObject> flight) { qzObj_ = std::move(flight); }
    std::shared_ptr<FlightObject> qzObj() const { return qzObj_; }
    void setSelectedTripFlight(std::shared_ptr<TripFlight> tf) {
        selectedTripFlight_ = std::move(tf);
    }
    std::shared_ptr<TripFlight> selectedTripFlight() const { return selectedTripFlight_; }
    void setIsFromTripIt(bool on) { isFromTripIt_ = on; }
    bool isFromTripIt() const { return isFromTripIt_; }
    const QHash<QString, QString>& DepMessage() const { return depMessage_; }
    const QHash<QString, QString>& ArrMessage() const { return arrMessage_; }

    // ---- views (tests read these)
    ui::TableView* myTableView() const { return table_; }
    QWidget* flightDeatialView() const { return detailView_; }
    QWidget* strip() const;
    AddTripsPanel* addTripsPanel() const { return panel_; }
    bool hasAddTripButton() const { return addTripShown_; }

    // Builds the card (a 320 x 416 container).
    QWidget* getFlightDetailView();
    // Completes the flight's cities and coordinates from the airport table.
    void updateAirportData();
    // "AddtoTrip": the add-to-trip panel slides up inside the popover.
    void addTripAction();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool handleEscapeKey() override;

    int numberOfSectionsInTableView(ui::TableView*) override { return 2; }
    int numberOfRowsInSection(ui::TableView*, int) override { return 1; }
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override {
        return kRowHeight;
    }
    double heightForHeaderInSection(ui::TableView*, int section) override {
        return section == 0 ? 10 : 0;
    }
    QWidget* viewForHeaderInSection(ui::TableView*, int section) override;

private:
    void slidePanelAway();
    void removeAddTripButton();
    void registerForAlerts();
    void closePanel();

    Services& services_;
    TripsService& trips_;
    std::shared_ptr<FlightObject> qzObj_;
    std::shared_ptr<TripFlight> selectedTripFlight_;
    bool isFromTripIt_ = false;
    QHash<QString, QString> depMessage_, arrMessage_;
    QPointer<QWidget> detailView_;
    QPointer<ui::TableView> table_;
    QPointer<AddTripsPanel> panel_;
    bool addTripShown_ = false;
};

}  // namespace jl

#pragma once
#include <QDate>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

#include "core/tripmodel.h"
#include "platform/ui/alertview.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/segmentedcontrol.h"
#include "platform/ui/tableview.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/viewcontroller.h"
#include "services/alerts/apnsclients.h"
#include "services/status/statusservice.h"
#include "trips/tripslistmodel.h"
#include "trips/tripsmapside.h"

namespace jl {

class Services;
class TripObject;
class TripsService;

namespace ui {
class NavigationController;
class SegmentedControl;
class Toolbar;
}  // namespace ui

// The phone's root screen: the user's trips as table sections, their flights as
// rows. A tap looks the flight's status up and opens its detail screen (or the
// list of its legs, or an alert); a swipe deletes it (after a confirmation when
// the flight is registered for alerts or belongs to a TripIt trip). The toolbar
// refreshes the trip channels and opens the settings; "+" opens the search form,
// which also opens by itself at load when no flight is current. The title's
// Trips/Map control flips to the trips map.
//
// The screen keeps no copy of the trips: its list model reads the trips
// service's list afresh on every table call.
class JetloreViewController : public ui::ViewController,
                              public ui::TableViewDataSource,
                              public ui::TableViewDelegate,
                              public TripsListView {
    Q_OBJECT
public:
    static constexpr int kToolbarTag = 121;
    // Tags of a row's views.
    static constexpr int kIconTag = 2, kRouteTag = 5, kAirlineTag = 6, kDepartsTag = 7,
                         kDepTimeTag = 8, kArrivesTag = 9, kArrTimeTag = 10, kDayTag = 11,
                         kOvernightTag = 12, kAlertMarkTag = 41;
    static constexpr double kRowHeight = 94;
    static QString cellIdentifier() { return QStringLiteral("tripitCell"); }

    explicit JetloreViewController(Services& services, QObject* parent = nullptr);
    ~JetloreViewController() override;

    // ---- views and state (tests read these)
    ui::TableView* tripsTableView() const { return tripsTableView_; }
    ui::Toolbar* toolbar() const { return toolbar_; }
    ui::SegmentedControl* titleSegment() const { return titleSegment_; }
    std::optional<ui::IndexPath> todaypath() const { return todaypath_; }
    std::optional<ui::IndexPath> itemTobedeleted() const { return list_.itemTobedeleted(); }
    QString delTrackingId() const { return list_.delTrackingId(); }
    std::shared_ptr<TripFlight> selectedTripFlight() const { return list_.lookedUp(); }
    ui::NavigationController* addNavigationController() const { return addNavigationController_; }
    bool isLookupRunning() const { return lookupSpinner_ != nullptr; }
    bool isLookupWaiting() const { return list_.isWaiting(); }
    bool isShowingMap() const { return mapShown_; }
    TripsMapSide* tripsMap() const { return tripsMap_.get(); }

    // ---- life cycle
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidAppear(bool animated) override;

    // ---- table
    int numberOfSectionsInTableView(ui::TableView*) override;
    int numberOfRowsInSection(ui::TableView*, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
    QString titleForHeaderInSection(ui::TableView*, int section) override;
    bool canEditRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
    void commitEditingStyle(ui::TableView*, ui::EditingStyle, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override {
        return kRowHeight;
    }
    void didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;

    // ---- alerts
    void alertViewClickedButtonAtIndex(ui::AlertView* alert, int index) override;
    ui::AlertView* alertMe(const QString& messageKey);

    // ---- operations
    // The status lookup of a trip flight (also for a push alert and the map).
    void getJetloreForTrips(const std::shared_ptr<TripFlight>& flight);
    void reloadTripsData();
    void updateToolBar();
    void updateTripsTableFooter();
    void syncTripsData();
    void showSearchScreen();
    // The trip-sync account screen with a Close button, over whatever was presented.
    void showPlenkoSetView() override;
    void infoAction();
    void scorlltoCurrentTrip();
    void deselectSelectedRow();
    // The flight departs before yesterday (today's day is the clock's).
    static bool isOlderFlight(const TripFlight& flight);
    // The de-registration's answer: the client lets go of this screen.
    void deleteStatus(const QString& word) override;
    // A row made in the colours of a flight that is older or not, as its first
    // fill would set them.
    ui::TableViewCell* reuseTableViewCell(const QString& identifier, bool older);
    // The Trips/Map control.
    void segmentAction();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutForHeight(int height);
    void creattripsTableView();
    void computeTodaypath();
    void fillCell(ui::TableViewCell* cell, const TripObject& trip, TripFlight& flight);
    void flightDeleted(const ui::IndexPath& p, bool tripGone, bool tripIt) override;

    // The lookup's answer side.
    void jetloreReady(const StatusReply& answer) override;
    void stopLookupSpinner();
    // Another screen covers this one: a running lookup shows nothing when it
    // ends, and the screen is as before the tap.
    void leaveLookup();
    void showDetail(const std::shared_ptr<FlightObject>& flight);
    void showAllFlights();

    Services& services_;
    QPointer<QWidget> tableBg_;
    QPointer<ui::TableView> tripsTableView_;
    bool footerForEmpty_ = false;  // which footer the trips table shows
    QPointer<ui::Toolbar> toolbar_;
    std::optional<bool> toolbarShowsLoading_;  // what the toolbar's items were made for
    QPointer<ui::SegmentedControl> titleSegment_;
    std::unique_ptr<TripsMapSide> tripsMap_;
    QPointer<QWidget> lookupSpinner_;
    QPointer<ui::NavigationController> addNavigationController_;
    std::optional<ui::IndexPath> todaypath_;
    QMetaObject::Connection observing_;  // the sync state, while the screen shows
    bool mapShown_ = false;
    bool appeared_ = false;  // viewWillAppear ran once
    TripsListModel list_;
};

}  // namespace jl

#pragma once
#include <QPointer>
#include <QSize>
#include <memory>
#include <optional>

#include "core/tripmodel.h"
#include "platform/ui/activityindicator.h"
#include "platform/ui/alertview.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/popover.h"
#include "platform/ui/tableview.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/view.h"
#include "platform/ui/viewcontroller.h"
#include "services/alerts/apnsclients.h"
#include "services/status/statusservice.h"
#include "trips/tripslistmodel.h"

namespace jl {
class Services;
class TripsMapBase;
class TripsMapSide;
class TripsMapView;
class TripsMapView_4;
class TripsService;

// The tablet's trips pane, the root of the right pane: a toolbar, the map of
// every trip flight with a handle that resizes it, and the trips table (one
// section per trip, a 90-point row per flight). A row or an aircraft on the map
// looks the flight's status up and opens its detail screen on the right pane (or
// the list of its legs on the left); a swipe deletes it. The toolbar offers the
// search pane in a popover (portrait), the trip channels' refresh and the
// settings popover. Flight details and result maps are pushed above the pane with
// a page curl; coming back redraws the list and the map.
//
// The map exists only when the local network was reachable when the pane
// loaded (when it loads before the shell's watch has looked, the watch's first
// answer counts); otherwise the table fills the pane for the rest of the run.
class RightViewController : public ui::ViewController,
                            public ui::TableViewDataSource,
                            public ui::TableViewDelegate,
                            public ui::PopoverControllerDelegate,
                            public ui::NavigationControllerDelegate,
                            public TripsListView {
    Q_OBJECT
public:
    static constexpr QSize kLeftPopoverSize{320, 640};
    static constexpr QSize kSettingsPopoverSize{320, 416};
    static constexpr double kRowHeight = 90;
    static constexpr double kSizeSeconds = 0.75, kCurlSeconds = 0.75;
    // Tags of the pane's views.
    static constexpr int kToolbarTag = 100, kTableTag = 101, kShadowTag = 102, kPageEdgeTag = 103,
                         kStripTag = 105, kHandleTag = 300, kUpTag = 501, kDownTag = 500;
    // Tags of a row's views.
    static constexpr int kIconTag = 20, kRouteTag = 21, kAirlineTag = 22, kDayTag = 23,
                         kRuleTag = 24, kDepartsTag = 27, kDepTimeTag = 28, kArrivesTag = 29,
                         kArrTimeTag = 30, kAlertMarkTag = 41;
    static QString cellIdentifier() { return QStringLiteral("Cell"); }

    enum class SizeMode { Normal, TableEnlarged, MapEnlarged };

    explicit RightViewController(Services& services, QObject* parent = nullptr);
    ~RightViewController() override;

    // ---- views and state (the shell and tests read these)
    ui::Toolbar* toolbar() const { return toolbar_; }
    // The toolbar's "Jetlore" button (portrait only).
    ui::BarButtonItem* leftPaneItem() const { return leftPaneItem_; }
    ui::BarButtonItem* refreshItem() const { return refreshItem_; }
    ui::PopoverController* leftPopover() const { return leftPopover_; }
    ui::PopoverController* settingsPop() const { return settingsPop_; }
    ui::NavigationController* settingsNav() const { return settingsNav_; }
    ui::ActivityIndicator* loadingView() const { return loadingView_; }
    ui::TableView* myTableView() const { return myTableView_; }
    QWidget* TableBg() const { return TableBg_; }
    QWidget* BgView() const { return BgView_; }
    QWidget* handle() const { return handle_; }
    ui::Button* upButton() const { return upButton_; }
    ui::Button* downButton() const { return downButton_; }
    TripsMapBase* tripsMap() const;
    TripsMapView* tMapView() const;
    TripsMapView_4* tMapView_4() const;
    bool isVertical() const { return isVertical_; }
    bool IsFullScreenMode() const { return IsFullScreenMode_; }
    bool isTap() const { return isTap_; }
    SizeMode sizeMode() const;
    bool isCheckingStatus() const { return isCheckingStatus_; }
    bool isShowingMaps() const { return isShowingMaps_; }
    bool isShowingFullMapView() const { return isShowingFullMapView_; }
    std::optional<ui::IndexPath> selectedIndexPath() const { return selectedIndexPath_; }
    std::optional<ui::IndexPath> itemTobedeleted() const { return list_.itemTobedeleted(); }

    // ---- life cycle and layout
    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;
    // Lays the pane out for isVertical and the size mode.
    // Lays the pane out for its orientation; `refillRows` fills the table's rows
    // again (their rules are as wide as the orientation's table).
    void updateOrientation(bool refillRows = true);
    // The handle's buttons: from normal, up enlarges the table and down the map;
    // each enlarged mode is left only by the opposite button.
    void upAction();
    void downAction();
    void updateMapHeight();

    // ---- trips
    void reloadTripsData();
    void updateToolBar();
    void updateTripsTableFooter();
    // The refresh button: the TripIt import and a trip-sync pass.
    void syncTripit();
    // The status lookup of a trip flight (a row, the map, a push alert).
    void getJetloreForTrips(const std::shared_ptr<TripFlight>& flight);
    // The pre-4.0 map's aircraft tap.
    void showTripsJetlore(const std::shared_ptr<TripFlight>& flight);
    // The pane is on top again: the row, the list and the map are brought up to date.
    void deselectTableData();
    // The stored map style, again.
    Q_INVOKABLE void backToStatus();
    static bool isOlderFlight(const TripFlight& flight);
    ui::AlertView* alertMe(const QString& messageKey);

    // ---- popovers
    // The search pane in a popover from the toolbar button (portrait), or from
    // that button of the screen on top of the pane.
    void showLeftPopView(ui::BarButtonItem* from = nullptr);
    void settingsAction();
    void updateSettingsPop();
    void dismissPopoverSetting();
    // The trip-sync sign-up offer's "Yes": the account screen in the settings popover.
    void showPlenkoSetView() override;
    Q_INVOKABLE void dismissAllPopOvers();
    void popoverControllerDidDismissPopover(ui::PopoverController*) override;

    // ---- the right pane's transitions
    void navigationControllerWillShowViewController(ui::NavigationController* nav,
                                                    ui::ViewController* shown,
                                                    bool animated) override;

    // ---- table
    int numberOfSectionsInTableView(ui::TableView*) override;
    int numberOfRowsInSection(ui::TableView*, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override {
        return kRowHeight;
    }
    double heightForHeaderInSection(ui::TableView*, int section) override;
    QWidget* viewForHeaderInSection(ui::TableView*, int section) override;
    bool canEditRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
    void commitEditingStyle(ui::TableView*, ui::EditingStyle, const ui::IndexPath&) override;
    void didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;

    void alertViewClickedButtonAtIndex(ui::AlertView* alert, int index) override;
    void deleteStatus(const QString& word) override;

private:
    void jetloreReady(const StatusReply& answer) override;
    void startLoading();
    void stopLoading();
    void deselectKeptRow();
    // The settings popover with `root` as its first screen.
    void presentSettingsPop(ui::ViewController* root);
    // Lets the settings popover go.
    void dropSettingsPop(bool animated);
    void showDetails(const std::shared_ptr<FlightObject>& flight);
    void showAllFlights(const FlightList& flights);
    void layoutFor(SizeMode mode);
    // The shadow strip, the trips map of the system's variant and its handle.
    void makeMap();
    // The shell's watch answered for the first time.
    void localNetworkKnown();
    void makeHandle(QWidget* map);
    // A row made in the colours of a flight that is older or not, as its first
    // fill would set them.
    ui::TableViewCell* makeCell(bool older);
    void fillCell(ui::TableViewCell* cell, const TripObject& trip, TripFlight& flight, bool last);
    void flightDeleted(const ui::IndexPath& p, bool tripGone, bool tripIt) override;

    Services& services_;
    QPointer<QWidget> BgView_;
    QPointer<QWidget> TableBg_;
    QPointer<ui::TableView> myTableView_;
    QPointer<ui::Toolbar> toolbar_;
    QPointer<ui::BarButtonItem> leftPaneItem_;
    QPointer<ui::BarButtonItem> refreshItem_;
    QPointer<ui::ActivityIndicator> loadingView_;
    QPointer<QWidget> handle_;
    QPointer<ui::Button> upButton_, downButton_;
    std::unique_ptr<TripsMapSide> map_;
    QPointer<ui::PopoverController> leftPopover_;
    QPointer<ui::PopoverController> settingsPop_;
    QPointer<ui::NavigationController> settingsNav_;
    std::optional<bool> footerForEmpty_;  // which footer the table shows (and its orientation)
    bool footerVertical_ = false;

    bool isVertical_ = false;
    bool IsFullScreenMode_ = false;
    bool isTap_ = false;
    bool isCheckingStatus_ = false;
    bool isShowingMaps_ = false;
    bool isShowingFullMapView_ = false;
    std::optional<ui::IndexPath> selectedIndexPath_;
    TripsListModel list_;
};

}  // namespace jl

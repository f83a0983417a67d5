#pragma once
#include <QPointer>
#include <QRect>
#include <memory>

#include "platform/ui/popover.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/viewcontroller.h"
#include "screenkit/airportmaphost.h"

namespace jl {

class FlightObject;
class Services;

namespace ui {
class ImageView;
class Label;
class NavigationController;
class SegmentedControl;
}  // namespace ui

// The tablet's one-flight map on the right pane: the flight's path with its
// aircraft, or one of its two airports close up with the bar of place categories
// along the bottom, chosen on the toolbar's segments ("%@ Airport", "Flight Path",
// "%@ Airport"). The toolbar also holds "Back", the airport's favourite star, the
// places "List" with the chosen category's badge, and "Map Style". The map and
// its bar are the airport map of the phone (FullMapView) laid out for the pane;
// what it opens (weather, delays, airport information, posts, a place, the
// airline's contacts, the places list, the map-style picker) shows in popovers.
//
// ShowFullMapView draws with the route view, ShowFullMapView_4 with overlays.
class ShowFullMapView : public ui::ViewController,
                        public AirportMapHostActions,
                        public ui::PopoverControllerDelegate {
    Q_OBJECT
public:
    // Tags of the toolbar, the shadow strip, the badge, its label and the segments.
    static constexpr int kToolbarTag = 101, kShadowTag = 103, kBadgeTag = 414, kBadgeLabelTag = 413,
                         kSegmentTag = 415;

    explicit ShowFullMapView(Services& services, QObject* parent = nullptr)
        : ShowFullMapView(services, false, parent) {}
    ~ShowFullMapView() override;

    // Set by the creator before the view loads.
    void setQzObj(std::shared_ptr<FlightObject> flight) { qzObj_ = std::move(flight); }
    std::shared_ptr<FlightObject> qzObj() const { return qzObj_; }
    // 0 the whole flight, 1 the departure airport, 2 the arrival airport.
    void setIsTickectSelected(int which) { isTickectSelected_ = which; }
    int isTickectSelected() const { return isTickectSelected_; }

    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;
    void orientationChanged(bool portrait);
    // Rebuilds the toolbar's items from scratch.
    void updateToolBar();

    // ---- actions
    void airportsegmentAction(int index);
    void saveAction();
    void removeAction();
    void donebutAction();  // "Back"
    void settingAction();  // "Map Style"
    void displayPlaceList();
    Q_INVOKABLE void backToRoot();
    Q_INVOKABLE void dismissAllPopOvers();

    // ---- what the screen holds (tests read these)
    bool isFourOh() const { return fourOh_; }
    bool isVertical() const { return isVertical_; }
    int selectedSegment() const { return selectedSegment_; }
    bool isAirportSelected() const { return isAirportSelected_; }
    int flag() const { return flag_; }
    ui::Toolbar* bar() const { return bar_; }
    QWidget* mapContainer() const { return mapView_; }
    // The screen's frame: 728 x 942 (portrait) or 680 x 686 when loaded, 728 x 953
    // or 680 x 697 after every orientation change. Its map container reaches
    // below it to the pane's lower edge, and the view holds both.
    QRect viewFrame() const { return viewFrame_; }
    FullMapView* fullMap() const { return fullMap_; }
    ui::SegmentedControl* segment() const { return segment_; }
    ui::ImageView* badge() const { return badge_; }
    ui::PopoverController* arrivalPop() const { return arrivalPop_; }
    ui::PopoverController* listPop() const { return listPop_; }
    ui::PopoverController* detailsPop() const { return detailsPop_; }
    ui::PopoverController* airLinePop() const { return airLinePop_; }
    ui::PopoverController* settingPop() const { return settingPop_; }
    QRect cursorPos() const { return cursorPos_; }
    QRect settingPopRect() const { return settingPopRect_; }

    // ---- the airport map's host
    void resizeSegment(bool hide) override;
    void updateToolbar(int segment) override;
    // "List" and the badge come with a category at once, before its places.
    void categoryChosen(const QString& category) override;
    // A place pin: the tablet's place screen in a popover at the pin.
    void showPlaceDeatail(const std::shared_ptr<PlaceMark>& place) override;

    void popoverControllerDidDismissPopover(ui::PopoverController* popover) override;

protected:
    ShowFullMapView(Services& services, bool fourOh, QObject* parent);

    void present(ui::ViewController* screen, Shown kind) override;
    ui::ViewController* hostScreen() override { return this; }
    FullMapView* hostedMap() const override { return fullMap_; }
    std::shared_ptr<FlightObject> hostedFlight() const override { return qzObj_; }
    Services& hostServices() override { return services_; }

private:
    void loadMapView();
    void layOut();
    void applyViewFrame();
    int hiddenWidth();
    void refreshFlag();
    QString shownCode() const;
    void presentInformation(ui::ViewController* screen, Shown kind);
    int informationX(Shown kind);
    QRect airlineAnchor() const;
    void updatePopOvers();
    void updateSettingsPop();
    void drop(QPointer<ui::PopoverController>& slot);
    ui::PopoverController* makePopover(ui::ViewController* content, bool inNavigation,
                                       const QSize& size);

    Services& services_;
    const bool fourOh_;
    std::shared_ptr<FlightObject> qzObj_;
    int isTickectSelected_ = 0;
    bool isVertical_ = false;
    QRect viewFrame_;
    int selectedSegment_ = 1;
    bool isAirportSelected_ = false;
    int flag_ = 0;
    bool changingSegment_ = false;  // within airportsegmentAction's map change

    QPointer<ui::Toolbar> bar_;
    QPointer<QWidget> shadow_;
    QPointer<QWidget> mapView_;
    QPointer<FullMapView> fullMap_;
    QPointer<ui::SegmentedControl> segment_;
    QPointer<ui::ImageView> badge_;
    QPointer<ui::BarButtonItem> listItem_;  // the list's item while the toolbar shows it
    // The toolbar's items, kept from one toolbar to the next while the bar holds them.
    QPointer<ui::BarButtonItem> segmentItem_, backItem_, styleItem_, listButton_, starItem_;
    QPointer<ui::BarButtonItem> flexibleLeft_, flexibleRight_, listRoom_;
    int starFlag_ = 0;  // the flag the kept star shows
    QPointer<ui::Label> badgeLabel_;
    QPointer<ui::PopoverController> arrivalPop_, listPop_, detailsPop_, airLinePop_, settingPop_;
    QRect cursorPos_, anotationRect_, settingPopRect_;
    Shown shownInformation_ = Shown::Weather;
};

class ShowFullMapView_4 : public ShowFullMapView {
    Q_OBJECT
public:
    explicit ShowFullMapView_4(Services& services, QObject* parent = nullptr)
        : ShowFullMapView(services, true, parent) {}
};

// What the tablet detail screen's map opens: the one-flight map of the running
// system (ShowFullMapView_4 above 4.0, ShowFullMapView up to 4.0) on `flight`,
// opened on the whole flight (0), the departure (1) or the arrival airport (2),
// pushed on `nav` without animation. Answers the screen (none without `nav`).
ShowFullMapView* openFullMapView(ui::NavigationController* nav, Services& services,
                                 std::shared_ptr<FlightObject> flight, int isTickectSelected);

}  // namespace jl

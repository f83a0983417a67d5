#pragma once
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include <QScrollArea>

#include "details/addtripspopover.h"
#include "details/detailrefresh.h"
#include "details/pushnotificationcell.h"
#include "details/sharing/popovershareviewcontroller.h"
#include "platform/mapview/mapview.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/popover.h"
#include "platform/ui/viewcontroller.h"

namespace jl {

class Services;
class TripsService;
class FlightObject;
class TripFlight;
class TripObject;
class AggregatedAirport;
class FMapRoute;
class InfoPopOver;
class Settings;

namespace ui {
class ActivityIndicator;
class BarButtonItem;
class Button;
class ImageView;
class Label;
class NavigationController;
class Toolbar;
}  // namespace ui

// The tablet's screen of one flight on the right pane: a tool bar (back to the
// trips, the flight list in portrait, back to the result map, settings,
// "AddtoTrip" for a flight in no trip), a top bar with the route, the flight, its
// status and a date badge, a column of cards (the two tickets, the route map, the
// alert card, the booking cards of a trip flight, the notes) and a bottom bar
// with the refresh, the last update and the share button. Everything else opens
// in popovers. The screen is rebuilt after a refresh, after the notes change and
// after the add-to-trip panel closes; a turn of the device moves the views it
// keeps (rebuilding where what the screen shows changed meanwhile). The column
// keeps its scroll position.
//
// The shell makes it and pushes it; the flight, its trip flight and whether it
// came from the trips pane are the application's selections when the view is
// built, and the screen keeps them: what its popovers file, send and note is the
// flight it shows, whatever another screen selects later.
class JetloreDetails : public ui::ViewController,
                       public ui::PopoverControllerDelegate,
                       public AddTripsPopOverDelegate,
                       public map::MapViewDelegate {
    Q_OBJECT
public:
    static constexpr int kToolbarTag = 100, kBottomImageTag = 1034, kSpinnerTag = 1212;
    static constexpr int kToolbarHeight = 44, kBottomBarHeight = 60;
    // Popover content sizes.
    static constexpr QSize kFlightsSize{320, 640}, kAddTripSize{320, 450}, kSettingsSize{320, 416},
        kNotesSize{320, 200};

    explicit JetloreDetails(Services& services, QObject* parent = nullptr);
    ~JetloreDetails() override;

    // ---- what the screen shows
    std::shared_ptr<FlightObject> flight() const { return qzObj_; }
    std::shared_ptr<FlightObject> qzObj() const { return qzObj_; }
    std::shared_ptr<TripFlight> selectedTF() const { return selectedTF_; }
    bool isFromTrips() const;
    bool isExists() const { return isExists_; }
    bool isVertical() const { return isVertical_; }
    const QHash<QString, QString>& DepMessage() const { return depMessage_; }
    const QHash<QString, QString>& ArrMessage() const { return arrMessage_; }
    // The note the notes card shows (empty: the "Add Notes" button).
    QString noteText() const;
    // The tool bar's items by name, left to right: titles as they read, "fixed",
    // "flexible", "title" and "settings".
    QStringList toolbarItemNames() const;

    // ---- views (tests read these)
    ui::Toolbar* toolBar() const { return toolBar_; }
    QWidget* topBar() const { return topBar_; }
    QScrollArea* scrollView() const { return scrollView_; }
    QWidget* toolBarView() const { return toolBarView_; }
    ui::Button* refreshBut() const { return refreshBut_; }
    ui::Button* moreOptionsButton() const { return moreOptionsButton_; }
    ui::Label* lastUpdatedTime() const { return lastUpdatedTime_; }
    QWidget* mapView() const { return mapView_; }
    map::MapView* map() const { return map_; }
    PushNotificationCell* pushCellInfo() const { return pushCellInfo_; }
    // A card of the column by name ("departureTicket", "arrivalTicket", "mapCard",
    // "alertRow", "confirmationCard", "travellersCard", "passengersCard",
    // "bookingCard", "notesCard", "addNotesButton"), or none.
    QWidget* card(const QString& name) const;
    int contentHeight() const;
    int scrollOffset() const;
    void setScrollOffset(int y);

    // ---- popovers
    ui::PopoverController* flightsPopView() const { return flightsPopView_; }
    ui::PopoverController* popview() const { return popview_; }
    ui::PopoverController* settingsPop() const { return settingsPop_; }
    ui::PopoverController* notesPop() const { return notesPop_; }
    ui::PopoverController* SCont() const { return SCont_; }
    PopoverShareViewController* shareCont() const { return shareCont_; }
    ui::PopoverController* webPopView() const { return webPopView_; }

    // ---- life cycle
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;
    // Rebuilds the tool bar, the top bar, the cards and the bottom bar for the
    // orientation (closing the flight list in landscape).
    void updateLayout(bool portrait);
    // Lays out the screen for the orientation: the views built for what it shows
    // are kept and moved (the tool bar is built again where its buttons or width
    // change); when what the screen shows has changed since it was built (the
    // alerts, the note, where the flight came from), it is rebuilt as by
    // updateLayout.
    void layOutFor(bool portrait);
    // Shows the open popovers again at their new places.
    void updatePopovers();

    // ---- actions
    void backAction();
    void returnToMap();
    void statusButAction();
    void saveAction();
    void settingsAction();
    void addNotesAction();
    void updateNotesAction();
    void moreAction();
    void reservationClick();
    void refreshAction();
    void updateRefresh();
    void showFullMap();
    void showDepAirport();
    void showArrAirport();

    // ---- callbacks
    Q_INVOKABLE void dismissAllPopOvers();
    Q_INVOKABLE void refreshData();
    Q_INVOKABLE void backToStatus();
    void dismissPopoverSetting();
    void dismissPopoverShare();
    void dismissInfoPopOver() {}
    void updateNotes(const QString& text);
    void savedToTrips(const QString& tripName) override;
    void cancelSaveTrip() override;
    void popoverControllerDidDismissPopover(ui::PopoverController* popover) override;

    // ---- the map card
    void upadateMap();
    // The class of the full map screen for a system version: the 4.0 variant
    // only above 4.0.
    static QString fullMapClassName(double systemVersion);

    // ---- map delegate
    map::AnnotationView* viewForAnnotation(map::MapView& map,
                                           const std::shared_ptr<map::Annotation>& a) override;
    void regionDidChange(map::MapView& map, bool animated) override;

private:
    Services& services_;
    TripsService& trips_;

    // building
    // Every frame the orientation changes, for portrait or landscape: the build
    // and a turn's layout place from the same values.
    struct Frames {
        int toolbarWidth = 0;
        QSize topBar;
        int column = 0;  // the width of the card column
        QRect cards;     // the scrolling column in the screen
        int ticketX = 0, tripCardX = 0, notesX = 0, mapX = 0;
        QRect bottomBar, bottomImage;
    };
    static Frames framesFor(bool portrait);
    // What the build read that may change without the screen rebuilding itself.
    struct Shown {
        const FlightObject* flight = nullptr;
        const TripFlight* tripFlight = nullptr;
        bool fromTrips = false, alertRow = false;
        QString note;
        bool operator==(const Shown&) const = default;
    };
    Shown shownNow() const;
    // What the tool bar's buttons and width were made for.
    struct ToolbarFor {
        bool several = false, filed = false, portrait = false;
        bool operator==(const ToolbarFor&) const = default;
    };
    ToolbarFor toolbarNow() const;
    void placeTopBar();
    void placeColumn();
    void placeBottomBar();
    void computeIsExists();
    void updateAirportData();
    void addToolBarWithTitle();
    void createTopBar();
    void createScrollBar();
    void createToolBar();
    void layBottomImage();
    int addDepartureTicket(QWidget* content);
    int addArrivalTicket(QWidget* content);
    void addAlertRow(QWidget* content, int y);
    int addTripCards(QWidget* content, int y);
    int addNotesCard(QWidget* content, int y);
    void createMapCard(QWidget* content);
    bool offersAlertRow() const;
    bool isOlderFlight() const;
    bool isTripItFlight() const;

    // the map card
    void createMapView();
    void getMapDetailView();
    void showMapDirection();
    void openFullMap(int ticket);

    // popovers
    void closePopover(QPointer<ui::PopoverController>& p, bool animated);
    void presentFlights(bool animated);
    void presentAddTrip(bool animated);
    void presentSettings(bool animated);
    void presentNotes(bool animated);
    void presentShare(bool animated);
    void openNotes(bool editing);

    std::shared_ptr<FlightObject> qzObj_;
    std::shared_ptr<TripFlight> selectedTF_;
    // Opened from the trips pane (or filed since through the alert card).
    bool fromTrips_ = false;
    bool isExists_ = false;
    bool isVertical_ = false;
    QHash<QString, QString> depMessage_, arrMessage_;

    QPointer<ui::Toolbar> toolBar_;
    QPointer<ui::BarButtonItem> flightsItem_, mapItem_, settingsItem_, addTripItem_;
    QPointer<QWidget> topBar_;
    QPointer<QScrollArea> scrollView_;
    QPointer<QWidget> toolBarView_;
    QPointer<ui::Button> refreshBut_, moreOptionsButton_;
    QPointer<ui::Label> lastUpdatedTime_;
    QPointer<QWidget> mapView_;
    QPointer<map::MapView> map_;
    std::shared_ptr<FMapRoute> route_;
    QList<map::Coordinate> points_;
    QPointer<PushNotificationCell> pushCellInfo_;
    QPointer<QWidget> notesAnchor_, bookingCard_;
    int contentHeight_ = 0;
    Shown built_;
    ToolbarFor toolbarBuilt_;

    QPointer<ui::PopoverController> flightsPopView_, popview_, settingsPop_, notesPop_, SCont_,
        webPopView_;
    QPointer<ui::NavigationController> settingsNav_, notesNav_, shareNav_;
    QPointer<PopoverShareViewController> shareCont_;
    // The note of a TripIt flight opened from its trip (the notes store keeps it).
    std::optional<QString> tripItNote_;

    DetailRefresh refresh_;
    bool observing_ = false;
};

}  // namespace jl

#pragma once
#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include "details/bookingrows.h"
#include "details/sharing/flightsharesheet.h"

#include "details/alerts/alertswitch.h"
#include "details/detailrefresh.h"
#include "platform/foundation/runloop.h"
#include "platform/ui/actionsheet.h"
#include "platform/ui/alertview.h"
#include "platform/ui/segmentedcontrol.h"
#include "platform/ui/tableview.h"
#include "platform/ui/viewcontroller.h"
#include "screenkit/addtripspanel.h"
#include "screenkit/airportmaphost.h"
#include "screenkit/placeslistpane.h"
#include "services/status/statusservice.h"

namespace jl {

class Services;
class TripsService;
class FlightObject;
class TripFlight;

namespace ui {
class ActivityIndicator;
class Button;
class Label;
class Switch;
}  // namespace ui

namespace mapimage {
class MapImageClient;
}
namespace ui {
class ImageView;
}

// The phone's screen of one flight: the flight card (a strip with route, flight,
// delay and status, then one row each for the departure and the arrival), then,
// each when it applies, the alert row, the confirmation numbers, the booking
// details, the passengers and the notes. The bottom bar refreshes the flight and
// shares it; the title control flips to the airport map; "AddtoTrip" files a
// flight that is in no trip yet.
//
// Openers make it, give it the flight (setQzObj) and the delegate's isFromTrips
// (setIsFromTripIt) and push it. The trip flight it belongs to is the delegate's
// selectedTripFlight when the view is built.
class QZDetailStatusViewController : public ui::ViewController,
                                     public ui::TableViewDataSource,
                                     public ui::TableViewDelegate,
                                     public AirportMapHostActions {
    Q_OBJECT
public:
    // Row kinds of the details table.
    enum RowKind {
        kDepartureRow = 0,
        kArrivalRow = 1,
        kConfirmationRow = 2,
        kBookingRow = 3,
        kPassengersRow = 4,
        kNotesRow = 5,
        kAlertRow = 6,
    };
    // Tags of the strip and the bar.
    static constexpr int kStripTag = 111;
    static constexpr int kRouteTag = 200, kFlightTag = 201, kDelayWordTag = 202,
                         kDelayTimeTag = 203, kArrowTag = 204, kStatusTextTag = 205;
    static constexpr int kSpinnerTag = 1212;
    // Tags of the alert row's switch and spinner.
    static constexpr int kAlertSwitchTag = 401, kAlertSpinnerTag = 402;

    explicit QZDetailStatusViewController(Services& services, QObject* parent = nullptr);
    ~QZDetailStatusViewController() override;

    // ---- opening
    void setQzObj(std::shared_ptr<FlightObject> flight) { qzObj_ = std::move(flight); }
    std::shared_ptr<FlightObject> qzObj() const { return qzObj_; }
    void setIsFromTripIt(bool on) { isFromTripIt_ = on; }
    bool isFromTripIt() const { return isFromTripIt_; }
    void setSelectedTripFlight(std::shared_ptr<TripFlight> tf) {
        selectedTripFlight_ = std::move(tf);
    }
    std::shared_ptr<TripFlight> selectedTripFlight() const { return selectedTripFlight_; }

    // ---- state
    bool isExists() const { return isExists_; }
    // Section number -> row kind, as decimal texts (sections 2 and up).
    const QMap<QString, QString>& cellIndex() const { return cellIndex_; }
    RowKind kindOfSection(int section) const;
    const QHash<QString, QString>& DepMessage() const { return depMessage_; }
    const QHash<QString, QString>& ArrMessage() const { return arrMessage_; }
    bool isRefreshing() const { return refresh_.isRefreshing(); }
    QString currentFlightHistoryId() const { return refresh_.currentFlightHistoryId(); }

    // ---- views (tests read these)
    ui::TableView* tableView() const { return table_; }
    QWidget* strip() const { return strip_; }
    QWidget* toolbarView() const { return toolbarView_; }
    ui::Button* refreshBut() const { return refreshBut_; }
    ui::Label* lastUpdatedTime() const { return lastUpdatedTime_; }
    ui::SegmentedControl* segCntl() const { return segCntl_; }
    bool hasAddTripButton() const { return addTripShown_; }
    // The add-to-trip panel, once "AddtoTrip" opened it.
    AddTripsPanel* addTripsPanel() const { return addTripsPanel_; }
    // The alert row's switch and spinner while the row is on screen.
    ui::Switch* alertSwitch() const;
    ui::ActivityIndicator* alertSpinner() const;

    // ---- life cycle
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // Escape closes the add-to-trip panel while it shows, and only the panel.
    bool handleEscapeKey() override;
    void viewWillDisappear(bool animated) override;
    void viewDidAppear(bool animated) override;

    // ---- table
    int numberOfSectionsInTableView(ui::TableView*) override;
    int numberOfRowsInSection(ui::TableView*, int) override { return 1; }
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
    double heightForHeaderInSection(ui::TableView*, int section) override;
    QWidget* viewForHeaderInSection(ui::TableView*, int section) override;
    void didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;

    // ---- operations
    // The flight departed before yesterday.
    bool isOlderFlight(FlightObject& flight) const;
    // An alert box with an empty title, the message and "OK". Its answer needs no
    // handling, so the box holds no reference to the screen, which may be gone
    // before the user presses OK.
    ui::AlertView* alertMe(const QString& messageKey);
    void updateAirportData();
    // Recomputes isExists over the delegate's trip list.
    void computeIsExists();

    // ---- actions
    void refreshAction();
    void updateRefresh();
    // The update after an answer to the refresh arrived: `found` (the shown flight
    // in the refresh's answer, or none) is shown, then the strip, the
    // add-to-trip button and the table follow (the poll calls it).
    void updateAfterAnswer(std::shared_ptr<FlightObject> found);
    // The share sheet of the shown flight: its sharers, the nearby peers, Cancel.
    void sendEMail();
    // Builds an open share sheet again after the peer list changed.
    void refreshActionSheet();
    FlightShareSheet* shareSheet() const { return shareSheet_; }
    void addTripAction();
    void MapflipAction(ui::SegmentedControl* control);
    void showHideMapAction(ui::SegmentedControl* control);

    // ---- the image map (map style 4)
    // Builds the image view ("Loading..." under the image) and starts the download.
    void createMapView();
    // Shows the flight's kept image, or downloads it (nothing while one runs).
    void updateMapImage();
    QWidget* mapView() const { return mapView_; }
    ui::ImageView* mapImageView() const { return mapImage_; }
    bool isLoadingMap() const { return isLoadingMap_; }
    QDateTime refreshMaptime() const { return refreshMaptime_; }

    // ---- the airport map pane (other styles) and its places list
    FullMapView* fMapView() const { return fMapView_; }
    PlacesListPane* listBgView() const { return listBgView_; }
    void resizeSegment(bool hide) override;
    void updateToolbar(int) override {}
    // The notes editor's answer: the note is stored where the flight keeps it.
    void saveNotesAction(const QString& text);
    // The TripIt note of the shown TripIt trip flight (opened from the trips list).
    const std::optional<QString>& custNotes() const { return custNotes_; }
    // The booking sheet while it shows, and its answer: the telephone number is
    // dialled, the web address opened, "Cancel" does nothing.
    ui::ActionSheet* bookingSheet() const { return bookingSheet_; }
    void bookingSheetClicked(int index);

    // ---- alert row
    // The switch's value-changed action: on registers the flight (a flight in no
    // trip is first filed into one through the add-to-trip panel), off withdraws it.
    void enableTracking(bool on);
    bool isRegisteringFlight() const { return alerts_.isRegisteringFlight(); }
    // Whether the switch shows on: the alert list holds the flight of the screen's
    // trip flight (a flight opened from a search has none, so it shows off).
    bool isAlertSwitchOn() const;
    // The add-to-trip panel saved the flight into a trip: registers it for alerts
    // when the switch asked for it or alerts are on, this screen being the
    // registration's delegate; the table follows.
    void addToTripSaved();
    // The add-to-trip panel closed without a save.
    void cancelAddToTrip();
    // A flight just filed from this screen is registered for alerts.
    void registerFiledFlight();

    // A plain image button at a frame that calls `action` on release inside.
    static ui::Button* imageButton(std::function<void()> action, const QRect& frame,
                                   const QString& image, QWidget* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    ui::ViewController* hostScreen() override { return this; }
    FullMapView* hostedMap() const override { return fMapView_; }
    Services& hostServices() override { return services_; }
    std::shared_ptr<FlightObject> hostedFlight() const override { return qzObj_; }

private:
    void fitSegment();
    Services& services_;
    TripsService& trips_;
    void layoutDetailView();
    void buildDetailView();
    void buildStrip();
    void updateStrip();
    void buildToolbar();
    void showAddTripButton();
    void removeAddTripButton();
    void linkFiledFlight(const trips::TripPtr& trip);
    void slideAddTripPanelAway();
    // Where the add-to-trip panel stands while open: 65 points from the top for a
    // new trip (its name field and buttons above the keyboard), 200 for a pick.
    int addTripPanelTop() const;
    void addedToTrip(const QString& tripName);
    void setLastUpdated();
    void stopPolling();

    ui::TableViewCell* cardCell(bool departure);
    ui::TableViewCell* confirmationCell();
    ui::TableViewCell* bookingCell();
    ui::TableViewCell* passengersCell();
    ui::TableViewCell* notesCell();
    ui::TableViewCell* alertCell();
    void openAirport(const QString& code, int segment);
    void openBookingSheet();
    void openNotesEditor();

    // Row data.
    bool isTripItFlight() const;
    details::BookingInfo booking() const { return details::bookingInfo(selectedTripFlight_.get()); }
    // The shown note; a TripIt or trip flight's note is copied into the record.
    QString notesText();
    void loadTripItNote();
    bool showsAlertRow();

    std::shared_ptr<FlightObject> qzObj_;
    std::shared_ptr<TripFlight> selectedTripFlight_;
    bool isFromTripIt_ = false;
    bool isExists_ = false;
    std::optional<QString> custNotes_;
    QPointer<ui::ActionSheet> bookingSheet_;
    QList<QUrl> bookingTargets_;
    // The sheet's telephone button and its number as written (-1: none).
    int bookingPhoneIndex_ = -1;
    QString bookingPhone_;
    QMap<QString, QString> cellIndex_;
    QHash<QString, QString> depMessage_, arrMessage_;

    QPointer<FlightShareSheet> shareSheet_;
    QPointer<QWidget> detailView_;
    QPointer<ui::TableView> table_;
    QPointer<QWidget> strip_;
    QPointer<QWidget> toolbarView_;
    QPointer<ui::Button> refreshBut_;
    QPointer<ui::Label> lastUpdatedTime_;
    QPointer<ui::SegmentedControl> segCntl_;
    QPointer<QWidget> mapView_;
    QPointer<ui::ImageView> mapImage_;
    bool isLoadingMap_ = false;
    QDateTime refreshMaptime_;
    quint64 mapFetch_ = 0;
    QPointer<FullMapView> fMapView_;
    QPointer<PlacesListPane> listBgView_;

    bool addTripShown_ = false;
    QPointer<AddTripsPanel> addTripsPanel_;

    // The refresh (shared with the tablet's detail screen).
    DetailRefresh refresh_;
    bool subscribed_ = false;

    // The alert row's logic; it leaves both alert clients when the screen goes.
    AlertSwitch alerts_{{[this] { reloadAlertRow(); }, [this] { addTripAction(); }}};
    void reloadAlertRow();
};

}  // namespace jl

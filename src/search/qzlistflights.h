#pragma once
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <memory>

#include "core/answerparsers.h"
#include "core/appstate.h"
#include "core/flightpathobject.h"
#include "platform/mapview/mapview.h"
#include "platform/ui/pickerview.h"
#include "platform/ui/segmentedcontrol.h"
#include "platform/ui/tableview.h"
#include "platform/ui/viewcontroller.h"

namespace jl {

class Services;

class AirportCodes;
class FlightAnotation;
class RouteView;
class FMapRoute;
class ByFlightMapRoute;
class FlightMapRoute;
class ByAirportMapOverlay;
class ByRouteMapOverlay;
class MapOverlayBuilder;

// The phone's result list of an answer with several flights: a strip naming the
// query and counting the flights, one row per flight in the answer's order, an
// airline and status filter in a panel that slides in from the top, and a title
// segment that flips between the list and a map of the same flights. A row opens
// the flight's detail screen.
//
// The list takes its own copy of the answer (flights and airlines) when its view
// loads; the filter works on that copy, so a later answer never reaches a list
// already on screen.
//
// QZListFlights is the list of systems before 4.0, QZListFlights_4 the one of 4.0
// and later; they differ on the map side only (getMapSide).
class QZListFlights : public ui::ViewController,
                      public ui::TableViewDataSource,
                      public ui::TableViewDelegate,
                      public ui::PickerViewDelegate,
                      public map::MapViewDelegate {
    Q_OBJECT
public:
    // Tags of the screen's views.
    static constexpr int kListContainerTag = 1;
    static constexpr int kCountTag = 23;
    static constexpr int kMarkerTag = 12;
    // The filter panel's height; it slides in from above the list.
    static constexpr int kPanelHeight = 256;
    static constexpr int kAirlinesTabTag = 13;
    static constexpr int kStatusTabTag = 14;

    explicit QZListFlights(Services& services, QObject* parent = nullptr);
    ~QZListFlights() override;

    void setIsFromTrips(bool on) { isFromTrips_ = on; }
    bool isFromTrips() const { return isFromTrips_; }

    // ---- what the list holds (tests and the map side read these)
    // The shown flights: the whole answer or the filtered part, in answer order.
    const FlightList& flightObjects() const { return flightObjects_; }
    const FlightList& flights() const { return flightObjects_; }
    // The answer as it was when the list loaded.
    const FlightList& answerFlights() const { return answerFlights_; }
    const AirlineList& answerAirlines() const { return answerAirlines_; }
    ui::TableView* myTableView() const { return myTableView_; }
    ui::SegmentedControl* titleSegment() const { return segment_; }
    QWidget* mview() const { return mview_; }
    QWidget* mapView() const { return mapView_; }
    QWidget* filterView() const { return filterView_; }
    ui::PickerView* myPickerView() const { return myPickerView_; }
    ui::Label* flightName() const { return flightName_; }
    QString selectedFilterName() const { return selectedFilterName_; }
    bool isFilterByAirline() const { return isFilterByAirline_; }
    bool isPickerSelected() const { return isPickerSelected_; }
    bool isFilterFinished() const { return isFilterFinished_; }
    const QStringList& statusMessages() const { return statusMessages_; }
    // The words of a status code under the departure and arrival times.
    QString depMessage(const QString& statusCode) const { return DepMessage_.value(statusCode); }
    QString arrMessage(const QString& statusCode) const { return ArrMessage_.value(statusCode); }
    // Whether the overnight mark shows for a flight: its departure and arrival
    // fall on different days.
    static bool isOvernight(FlightObject& flight);

    // ---- life cycle
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    // ---- actions
    void mysegmentAction();
    void updateBar();
    virtual void filterAction();
    void filterByAirline();
    void filterByStatus();
    void updateFilterData();
    // The "Map Style" button of the map side: the map-style picker, or on systems
    // 3.0 and older the chooser panel that rises over the map ("Done" lowers it).
    virtual void mapSelectionAction();
    void doneButAction();
    QWidget* SelectView() const { return SelectView_; }
    ui::TableView* mapTable() const { return mapTable_; }
    // The map-style picker calls this after a pick.
    Q_INVOKABLE virtual void backToRoot();

    // ---- map side (built on the first switch to "Map")
    // The map inside the map container (both 320 x 416), and the airport markers
    // of the current drawing (pins before 4.0, circles from 4.0 on).
    map::MapView* FMap() const { return FMap_; }
    const QList<std::shared_ptr<map::Annotation>>& annotations() const { return annotations_; }
    // Before 4.0: the path records of the current drawing and its route view.
    const QList<std::shared_ptr<FlightPathObject>>& points() const { return _points; }
    RouteView* routeView() const;
    bool isMapSelected() const { return isMapSelected_; }
    // Builds the map of a by-flight, by-route or by-airport list.
    void getMapViewByFlight();
    void getMapViewByRoute();
    void getMapViewByAirpport();
    virtual void showFlightPathByFlight();
    virtual void showFlightPathByRoute();
    virtual void showFlightPathByAirport();
    // A one-finger touch on the by-airport drawing, in the map's points: opens
    // the first aircraft within 20 points.
    void returnToRootView(const QPointF& point);
    void StatusScreen(const std::shared_ptr<FlightAnotation>& annotation);
    // Applies the stored map style (0.75 s after backToRoot).
    void updateMapStyle();
    // The departure day lies before yesterday.
    static bool isOlderFlight(FlightObject& flight);

    // ---- map delegate
    map::AnnotationView* viewForAnnotation(
        map::MapView& map, const std::shared_ptr<map::Annotation>& annotation) override;
    void regionDidChange(map::MapView& map, bool animated) override;
    void didSelectAnnotationView(map::MapView& map, map::AnnotationView* view) override;
    void calloutAccessoryControlTapped(map::MapView& map, map::AnnotationView* view) override;

    // ---- list table
    int numberOfRowsInSection(ui::TableView*, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
    QWidget* viewForHeaderInSection(ui::TableView*, int section) override;
    double heightForHeaderInSection(ui::TableView*, int section) override;
    QWidget* viewForFooterInSection(ui::TableView*, int section) override;
    double heightForFooterInSection(ui::TableView*, int section) override;
    void didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;

    // ---- filter picker
    int numberOfComponentsInPickerView(ui::PickerView*) override { return 1; }
    int numberOfRowsInComponent(ui::PickerView*, int component) override;
    QString titleForRow(ui::PickerView*, int row, int component) override;
    double widthForComponent(ui::PickerView*, int) override { return 300; }
    void didSelectRow(ui::PickerView*, int row, int component) override;

protected:
    Services& services_;
    // Where the list's parts go (x, y, width, height). The phone's list lives in a
    // container that flips with the map side; the tablet's parts lie in the
    // list's own view.
    struct ListGeometry {
        bool container;      // the list container (tag 1) and its "dbg.png"
        QRect table, strip;  // in the container or the list's view
        int footerWidth;     // of the credit line's footer
        QRect titleByFlight, titleByRoute, titleByAirport;
        QRect nameByRoute, nameByAirport;  // the filter-name line
        bool rowDisclosure;                // rows carry the disclosure mark
        int sectionFooterHeight = 0;       // the list's (empty) section footer
        // Row labels by tag (2, 3, 4, 5, 7, 8), the airline line (10) and the
        // overnight mark, for route rows and airport rows.
        struct Row {
            QRect route, status, airline, depWord, depTime, arrWord, arrTime, mark;
        } routeRow, airportRow;
        QRect panel;  // the filter panel as built
        int markerTag, airlinesTabX, statusTabX;
        QRect picker;
    };
    virtual const ListGeometry& geometry() const;
    // The phone's title segment and Filter button in the navigation bar.
    virtual void setUpNavigationBar();

    // Builds the map side when "Map" is first chosen: before 4.0 the map of the
    // query kind drawn by its route view.
    virtual void getMapSide();
    // The filter panel has just closed after a choice on a by-airport list: the
    // map side, once built, draws the shown flights again.
    virtual void redrawAirportMapAfterFilter();
    // The chooser panel of older systems, built on first use.
    void createMapSelectView();
    // The container and its map with the stored style (4 is stored as 1), this
    // screen as the map's delegate. Answers false when the map already exists.
    bool makeMap();
    // Opens a flight of the map on the detail screen.
    void openFlight(const std::shared_ptr<FlightObject>& flight);
    // Fills the flight's missing airport data from the reference table.
    void updateAirportData(FlightObject& flight) { completeAirports(flight); }
    void setRightButtonTitle(const QString& title, void (QZListFlights::*action)()) {
        setRightButton(title, action);
    }
    void showRightSpinner();
    // The map-style picker, presented modally with a partial curl.
    void presentMapStylePicker();

    QPointer<QWidget> mapView_;
    QPointer<map::MapView> FMap_;
    QList<std::shared_ptr<map::Annotation>> annotations_;
    QList<std::shared_ptr<FlightPathObject>> _points;
    std::shared_ptr<FMapRoute> _route;
    std::shared_ptr<ByFlightMapRoute> _routeByFlight;
    std::shared_ptr<FlightMapRoute> _routeByroute;
    bool isMapSelected_ = false;
    // The query kind the map was made for (0 by flight, 1 by route, 2 by airport).
    int mapKind_ = 0;

    void getListView();
    void createFilterView();
    void setTabLook(bool airlines);
    void setRightButton(const QString& title, void (QZListFlights::*action)());
    void setCountLabel();
    ui::TableViewCell* tableviewCellWithReuseIdentifier(const QString& identifier);
    // Completes a flight's airports from the reference table, once per flight.
    void completeAirports(FlightObject& flight);

    FlightList answerFlights_;
    AirlineList answerAirlines_;
    FlightList flightObjects_;
    std::shared_ptr<FlightObject> flightObject_;
    QHash<QString, QString> DepMessage_, ArrMessage_;
    QStringList timeDesc_;
    QStringList statusMessages_;
    QString selectedFilterName_;
    int listViewType_ = 0;
    bool isFromTrips_ = false;
    bool isFilterByAirline_ = true;
    bool isPickerSelected_ = false;
    bool isFilterFinished_ = true;

    QPointer<ui::TableView> myTableView_;
    QPointer<QWidget> mview_;
    QPointer<QWidget> filterView_;
    QPointer<ui::PickerView> myPickerView_;
    QPointer<ui::Label> flightName_;
    QPointer<ui::Label> countLabel_;
    QPointer<ui::SegmentedControl> segment_;
    QPointer<QWidget> SelectView_;
    QPointer<ui::TableView> mapTable_;

    std::unique_ptr<AirportCodes> lookup_;
    QSet<const FlightObject*> completed_;
};

// The 4.0 map draws polyline overlays through the path builders, airport
// circles and pins, and aircraft (flight banners on a by-flight map).
class QZListFlights_4 : public QZListFlights {
    Q_OBJECT
public:
    explicit QZListFlights_4(Services& services, QObject* parent = nullptr);
    ~QZListFlights_4() override;

    void getMapView();
    void showFlightPathByFlight() override;
    void showFlightPathByRoute() override;
    void showFlightPathByAirport() override;
    void mapSelectionAction() override;
    Q_INVOKABLE void backToRoot() override;
    // Zoom-dependent sizes of an airport circle and an aircraft.
    QRectF getCircleAnotationFrame(const QRectF& rect) const;
    QSizeF getFlightAnotationFrame() const;
    // The date-line test of a flight.
    static bool getTimeStamp(const FlightObject& flight);

    ByAirportMapOverlay* overlay_map() const { return overlay_map_.get(); }
    ByRouteMapOverlay* mapoverlay_route() const { return mapoverlay_route_.get(); }
    MapOverlayBuilder* builder() const;

    map::AnnotationView* viewForAnnotation(
        map::MapView& map, const std::shared_ptr<map::Annotation>& annotation) override;
    map::OverlayView* viewForOverlay(map::MapView& map,
                                     const std::shared_ptr<map::Overlay>& overlay) override;
    void regionDidChange(map::MapView& map, bool animated) override;
    void didSelectAnnotationView(map::MapView& map, map::AnnotationView* view) override;
    void didDeselectAnnotationView(map::MapView& map, map::AnnotationView* view) override;

protected:
    void getMapSide() override;
    void redrawAirportMapAfterFilter() override;

private:
    // Empties the map and completes the shown flights; false when none is shown.
    bool startDrawing();
    void endDrawing();
    void stack(map::AnnotationView* view);

    std::unique_ptr<ByAirportMapOverlay> overlay_map_;
    std::unique_ptr<ByRouteMapOverlay> mapoverlay_route_;
};

}  // namespace jl

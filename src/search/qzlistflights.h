#pragma once
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <memory>

#include "core/appstate.h"
#include "platform/ui/pickerview.h"
#include "platform/ui/segmentedcontrol.h"
#include "platform/ui/tableview.h"
#include "platform/ui/viewcontroller.h"

namespace jl {

class AirportCodes;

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
                      public ui::PickerViewDelegate {
    Q_OBJECT
public:
    // Tags of the screen's views.
    static constexpr int kListContainerTag = 1;
    static constexpr int kCountTag = 23;
    static constexpr int kMarkerTag = 12;
    static constexpr int kAirlinesTabTag = 13;
    static constexpr int kStatusTabTag = 14;

    explicit QZListFlights(QObject* parent = nullptr);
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
    // Where the list's parts go (x, y, width, height). The phone's list lives in a
    // container that flips with the map side; the tablet's parts lie in the
    // list's own view.
    struct ListGeometry {
        bool container;                       // the list container (tag 1) and its "dbg.png"
        QRect table, strip;                   // in the container or the list's view
        int footerWidth;                      // of the credit line's footer
        QRect titleByFlight, titleByRoute, titleByAirport;
        QRect nameByRoute, nameByAirport;     // the filter-name line
        bool rowDisclosure;                   // rows carry the disclosure mark
        // Row labels by tag (2, 3, 4, 5, 7, 8), the airline line (10) and the
        // overnight mark, for route rows and airport rows.
        struct Row {
            QRect route, status, airline, depWord, depTime, arrWord, arrTime, mark;
        } routeRow, airportRow;
        QRect panel;                          // the filter panel as built
        int markerTag, airlinesTabX, statusTabX;
        QRect picker;
    };
    virtual const ListGeometry& geometry() const;
    // The phone's title segment and Filter button in the navigation bar.
    virtual void setUpNavigationBar();

    // Builds the map container (mapView_) of the map side when "Map" is first
    // chosen. Until the maps are drawn it holds a panel naming the list and the
    // flights it will show.
    virtual void getMapSide();
    // The filter panel has just closed after a choice on a by-airport list: the
    // map side draws the shown flights again.
    virtual void redrawAirportMapAfterFilter() {}
    // Name of the map builder of this variant and query kind.
    virtual QString mapBuilderName() const;
    // A map container with the placeholder panel.
    QWidget* makeMapPlaceholder();
    // The chooser panel of older systems, built on first use.
    void createMapSelectView();

    QPointer<QWidget> mapView_;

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
    QPointer<QWidget> mapPlaceholderText_;
    QPointer<QWidget> SelectView_;
    QPointer<ui::TableView> mapTable_;

    std::unique_ptr<AirportCodes> lookup_;
    QSet<const FlightObject*> completed_;
};

class QZListFlights_4 : public QZListFlights {
    Q_OBJECT
public:
    explicit QZListFlights_4(QObject* parent = nullptr) : QZListFlights(parent) {}

protected:
    QString mapBuilderName() const override;
};

}  // namespace jl

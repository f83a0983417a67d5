#pragma once
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "platform/ui/segmentedcontrol.h"
#include "platform/ui/tableview.h"
#include "platform/ui/textfield.h"
#include "platform/ui/toolbar.h"
#include "services/trips/tripfiling.h"

namespace jl {

class TripsService;

class FlightObject;

// A trip chooser's table footer: "No Existing Trips" when there are none, else no
// footer.
void setNoTripsFooter(ui::TableView* table, bool noTrips);

// The panel that files a found flight into a trip: a toolbar (Close, the
// Existing/New control, Save), the user's local trips to pick from, and the name
// field of a new trip behind them. Its hosts (the phone detail screen, the
// tablet's popovers and Wi-Fi screens) place it, open and close it, and say what
// follows a save through the callbacks.
class AddTripsPanel : public QObject,
                      public ui::TableViewDataSource,
                      public ui::TableViewDelegate,
                      public ui::TextFieldDelegate {
    Q_OBJECT
public:
    struct Layout {
        QSize size{320, 351};
        int tableHeight = 307;
        QString saveTitleKey = QStringLiteral("Done");
        double captionSize = 15;  // the "TripName" caption, bold
        // Without its own toolbar the host shows Close, the control (segment())
        // and the save button in its navigation bar; the list fills the panel.
        bool toolbar = true;
        // Whether a filed flight's offsets may come from the airports' time
        // zones when the flight lacks them.
        bool airportZones = true;
        // Whether a save starts a trip-sync pass ("isDatabaseQuery" is set either way).
        bool syncs = true;
        // Whether the filed flight carries the date-line flag of its offsets.
        bool datelineFlag = true;
    };

    explicit AddTripsPanel(TripsService& trips, QObject* parent = nullptr)
        : AddTripsPanel(trips, Layout{}, parent) {}
    AddTripsPanel(TripsService& trips, const Layout& layout, QObject* parent = nullptr);
    ~AddTripsPanel() override;

    void setQzObj(std::shared_ptr<FlightObject> f) { qzObj_ = std::move(f); }
    std::shared_ptr<FlightObject> qzObj() const { return qzObj_; }
    // Whether the trip flight carries the answer itself (withAnswer).
    void setKeepsAnswer(bool on) { keepsAnswer_ = on; }

    // Builds the panel into `parent` (first call) or refreshes it: the trip list
    // is read again and the mode follows from it (New when there are no trips).
    QWidget* getTripView(QWidget* parent);
    // Gives the panel another height; the list and the name pane follow.
    void setPanelHeight(int height);
    // Clears the picked trip and the check mark, updates the footer and the list.
    void resetSelection();

    // The Existing/New choice (the control's value-changed action).
    void showRecentNew();
    // The save: files the flight; refusals show their alert.
    trips::FileResult saveToTrip();
    void cancelAddToTrip();
    void updateMyTripsTableFooter();

    // What a host does after a save (with the trip), after a refusal, after Close.
    std::function<void(const trips::TripPtr& trip)> onSaved;
    std::function<void(trips::FileResult)> onRefused;
    std::function<void()> onCancel;
    // The user chose Existing or New on the control (tripType() tells which).
    std::function<void()> onModeChosen;
    // A trip was picked in the list.
    std::function<void(const trips::TripPtr& trip)> onPicked;

    // ---- state and views (hosts and tests read these)
    int tripType() const { return tripType_; }
    const QList<trips::TripPtr>& triplist() const { return triplist_; }
    trips::TripPtr selectedTrip() const { return selectedTrip_; }
    std::optional<int> previouspath() const { return previouspath_; }
    QWidget* tripView() const { return tripView_; }
    ui::TableView* myTripsTableView() const { return table_; }
    ui::SegmentedControl* segment() const { return segment_; }
    ui::TextField* tripName() const { return tripName_; }
    ui::Toolbar* toolbar() const { return toolbar_; }

    // ---- table
    int numberOfRowsInSection(ui::TableView*, int) override { return int(triplist_.size()); }
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
    double heightForHeaderInSection(ui::TableView*, int) override { return 10; }
    QWidget* viewForHeaderInSection(ui::TableView*, int) override;
    void didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;

    bool textFieldShouldReturn(ui::TextField*) override;

private:
    TripsService& trips_;
    void build(QWidget* parent);
    void applyMode();
    trips::TripFlightPtr tripFlight() const;

    Layout layout_;
    std::shared_ptr<FlightObject> qzObj_;
    bool keepsAnswer_ = true;
    QList<trips::TripPtr> triplist_;
    int tripType_ = 0;
    trips::TripPtr selectedTrip_;
    std::optional<int> previouspath_;
    QPointer<QWidget> tripView_;
    QPointer<ui::Toolbar> toolbar_;
    QPointer<ui::SegmentedControl> segment_;
    QPointer<ui::TableView> table_;
    QPointer<QWidget> newPane_;
    QPointer<ui::TextField> tripName_;
};

// Alerts of the trips screens: an empty title, the message and "OK".
void showTripAlert(const QString& messageKey);

}  // namespace jl

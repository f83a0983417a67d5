#pragma once
#include <QPointer>
#include <QStringList>

#include "platform/ui/tableview.h"
#include "platform/ui/viewcontroller.h"

namespace jl {

class TripsService;
namespace calendar {
class FlightCalendar;
}
namespace ui {
class Switch;
}

// The calendar export settings: the switch that exports every flight of the
// user's own trips (or removes their events), and the writable calendars to
// choose from. The export it is handed does the work, over the trips of the
// trips service.
class CalendarSettingView : public ui::ViewController,
                            public ui::TableViewDataSource,
                            public ui::TableViewDelegate {
    Q_OBJECT
public:
    static constexpr int kLabelTag = 1, kSwitchTag = 2;

    explicit CalendarSettingView(TripsService& trips, calendar::FlightCalendar* exporter = nullptr,
                                 QObject* parent = nullptr);
    ~CalendarSettingView() override;

    void viewDidLoad() override;

    // The switch's value-changed action.
    void calendarAction(bool on);

    // ---- state (tests read it)
    ui::TableView* calTable() const { return calTable_; }
    const QStringList& Caltitles() const { return Caltitles_; }
    const QString& defCal() const { return defCal_; }
    bool isCalendar() const { return isCalendar_; }
    bool isCalendarOn() const { return isCalendarOn_; }
    ui::Switch* syncSwitch() const;

    // ---- table
    int numberOfSectionsInTableView(ui::TableView*) override { return isCalendar_ ? 1 : 0; }
    int numberOfRowsInSection(ui::TableView*, int section) override;
    QString titleForHeaderInSection(ui::TableView*, int section) override;
    double heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override { return 44; }
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
    void didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    calendar::FlightCalendar& exporter() const;

    TripsService& trips_;
    calendar::FlightCalendar* exporter_;
    QPointer<ui::TableView> calTable_;
    QStringList Caltitles_;
    QString defCal_;
    bool isCalendar_ = false;
    bool isCalendarOn_ = false;
};

}  // namespace jl

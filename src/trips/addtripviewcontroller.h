#pragma once
#include <QPointer>
#include <functional>
#include <memory>

#include "platform/ui/navigationcontroller.h"
#include "platform/ui/segmentedcontrol.h"
#include "platform/ui/tableview.h"
#include "platform/ui/textfield.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/viewcontroller.h"
#include "screenkit/screenmakers.h"

namespace jl {

class Services;
class TripFlight;
class TripObject;

namespace ui {
class Toolbar;
}

// The trip flight editor: a flight entered by hand (trip, airline, number,
// dates, airports, notes) filed into an existing or a new trip. It starts from
// the current query's airline, number and day; the pickers fill the rest of the
// flight. Save checks the entries in a fixed order (the first missing one is
// named in an alert), refuses a flight the trip already holds, then writes the
// trip and the flight, closes and tells its opener.
//
// AddTripViewController is the phone's (modal in a navigation controller, with a
// Close button); AddTripViewControlleriPad the tablet's (in a popover, its own
// toolbar, the flight number edited in place).
class AddTripViewController : public ui::ViewController,
                              public ui::TableViewDataSource,
                              public ui::TableViewDelegate,
                              public ui::TextFieldDelegate {
    Q_OBJECT
public:
    // Sections of the form.
    enum Section {
        kTripSection,
        kAirlineSection,
        kFlightNoSection,
        kDepartureSection,
        kArrivalSection,
        kDepAirportSection,
        kArrAirportSection,
        kNotesSection,
        kSectionCount
    };

    explicit AddTripViewController(Services& services,
                                   ui::TableView::Style style = ui::TableView::Style::Grouped,
                                   QObject* parent = nullptr)
        : AddTripViewController(services, false, style, parent) {}
    ~AddTripViewController() override;

    // The opener and what to call after a save.
    void setTarget(QObject* target, std::function<void()> action) {
        target_ = target;
        action_ = std::move(action);
    }
    QObject* target() const { return target_; }
    ui::TableView::Style style() const { return style_; }
    // Tells the opener (its action), as after a save.
    void done();

    // ---- state (tests read these)
    std::shared_ptr<TripFlight> tFlight() const { return tFlight_; }
    std::shared_ptr<TripObject> selectedTrip() const { return selectedTrip_; }
    bool isFromExist() const { return isFromExist_; }
    ui::TableView* myTableView() const { return table_; }
    ui::TextField* flightNumber() const { return flightNumber_; }

    // ---- actions
    // Save; answers the refusal's message key, or an empty text after a save.
    QString save();
    void closeAction();
    void DisplaynameInTable(const QString& name, const std::shared_ptr<TripObject>& trip);
    void saveNotesAction(const QString& text);

    // What a row shows (the first line, and the second where there is one).
    QStringList rowTexts(int section, int row = 0) const;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    // ---- table
    int numberOfSectionsInTableView(ui::TableView*) override { return kSectionCount; }
    int numberOfRowsInSection(ui::TableView*, int section) override {
        return section == kNotesSection ? 2 : 1;
    }
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
    double heightForHeaderInSection(ui::TableView*, int section) override;
    QWidget* viewForHeaderInSection(ui::TableView*, int section) override;
    void didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;

    // ---- the tablet's inline flight-number field
    void textFieldDidBeginEditing(ui::TextField*) override;
    void textFieldDidEndEditing(ui::TextField*) override;
    bool textFieldShouldReturn(ui::TextField*) override;

protected:
    AddTripViewController(Services& services, bool tablet, ui::TableView::Style style,
                          QObject* parent);

private:
    void ShowAlert(const QString& messageKey);
    void dismissEditor(bool animated);
    QString dateText(const QDateTime& d) const;
    void push(ui::ViewController* vc);

    Services& services_;
    bool tablet_;
    ui::TableView::Style style_;
    QPointer<QObject> target_;
    std::function<void()> action_;
    std::shared_ptr<TripFlight> tFlight_;
    std::shared_ptr<TripObject> selectedTrip_;
    bool isFromExist_ = false;
    QPointer<ui::TableView> table_;
    QPointer<ui::TextField> flightNumber_;
    QPointer<ui::Toolbar> toolbar_;
    ui::IndexPath lastTapped_ = ui::noIndexPath();
};

class AddTripViewControlleriPad : public AddTripViewController {
    Q_OBJECT
public:
    // Its popover on the search pane.
    static constexpr QSize kPopoverSize = screens::kTabletTripEditorSize;

    explicit AddTripViewControlleriPad(Services& services, QObject* parent = nullptr)
        : AddTripViewController(services, true, ui::TableView::Style::Grouped, parent) {}
};

}  // namespace jl

#pragma once
#include <QPointer>
#include <QStringList>
#include <memory>

#include "platform/ui/navigationcontroller.h"
#include "platform/ui/segmentedcontrol.h"
#include "platform/ui/tableview.h"
#include "platform/ui/viewcontroller.h"
#include "services/status/statusservice.h"

namespace jl {

class Services;
class HistoryObj;

// The phone's search form. The user picks the kind of question (by flight, by
// route, by airport), fills the current query of the application through the
// pickers and presses Status; the form checks the query, sends its text through
// its StatusQueryClient and routes the classified answer: an alert for every
// answer without a usable flight, the detail screen for one flight, the result
// list for several. It reacts to an answer only while it is the screen the user
// sees: leaving it (a picker, the trips, the trip editor over it) ends its wait,
// and its answer, kept by the status service, shows nothing.
class SearchFlightViewController : public ui::ViewController,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate {
    Q_OBJECT
public:
    // Tags of the section title view.
    static constexpr int kSwapButtonTag = 609;

    explicit SearchFlightViewController(Services& services, QObject* parent = nullptr);
    ~SearchFlightViewController() override;

    // ---- life cycle
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidAppear(bool animated) override;

    // ---- actions
    void segmentAction();
    virtual void exchangeButtonAction();
    void getJetlore();
    // The answer of the query this screen sent.
    virtual void jetloreReady(const StatusReply& answer);
    void eariseData();
    virtual void AddTrip();
    virtual void Dismiss();
    void closeButAction();
    void segDepatureTypeAction(ui::SegmentedControl* control);

    // ---- what the screen holds (tests read these)
    ui::TableView* flightTable() const { return flightTable_; }
    ui::SegmentedControl* segmentedControl() const { return segmentedControl_; }
    std::shared_ptr<HistoryObj> history() const { return history_; }
    const QStringList& timeDesc() const { return timeDesc_; }
    bool IsOldVersion() const { return isOldVersion_; }
    StatusQueryClient& statusQuery() { return query_; }
    // The text of the day row and of the window row.
    virtual QString dayText() const;
    QString windowText();

    // ---- table
    int numberOfSectionsInTableView(ui::TableView*) override;
    int numberOfRowsInSection(ui::TableView*, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
    double heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override { return 44; }
    QWidget* viewForHeaderInSection(ui::TableView*, int section) override;
    double heightForHeaderInSection(ui::TableView*, int section) override;
    void didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;

    // The default window: the current hour at the query's departure airport (in
    // the device's zone when the airport or its zone is unknown).
    void setDefaultWindow();

protected:
    // The form's table with its Flight/Route/Airport header (both families).
    void makeFlightTable(QWidget* parent, const QRect& tableFrame, const QRect& headerFrame,
                         int segmentTop);
    enum class Row {
        Airline,
        FlightNo,
        Day,
        DepartureAirport,
        ArrivalAirport,
        Airport,
        Window,
        DepartureType,
        Status,
        AddToTrip,
        None
    };
    Row rowAt(int section) const;
    QString titleKey(int section) const;
    // A section's header: its title and, above the arrival airport of a route
    // search, the button that swaps the two airports.
    QWidget* sectionHeader(int section, const QRect& headerFrame, const QRect& titleFrame,
                           double titleSize, const QPoint& swapOrigin);
    void reload();
    // The picker a row opens (none for rows that open nothing), set up for the
    // row, and how it goes on.
    ui::ViewController* makePicker(Row row);
    virtual void push(ui::ViewController* picker);
    // The answer's flight becomes the delegate's selected one; an answer without
    // flights shows its alert. Whether there are flights to show.
    static bool answerHasFlights(const StatusReply& answer);
    // Whether this is the tablet's form, whose pickers are the tablet's.
    virtual bool isPane() const { return false; }
    // Where a picker goes once set up.
    virtual void placePicker(Row, ui::ViewController*) {}
    // Steps of getJetlore that differ by family: before the form is read, just
    // before the query goes out, and once it went.
    virtual void prepareQuery() {}
    virtual void willSendQuery() {}
    virtual void didSendQuery();
    // The spinner of a running query goes.
    virtual void stopSpinner();
    // The user left the form while its query runs: it no longer waits for the
    // answer, and the form is as it was before Status (spinner off).
    void leaveQuery();
    // The flight-number row.
    virtual ui::TableViewCell* flightNumberCell(ui::TableView* table);
    // The colour of a row's placeholder text.
    virtual QColor placeholderColor() const;
    virtual QString addTripIdentifier() const { return QStringLiteral("identButton2"); }
    ui::TableViewCell* codeCell(ui::TableView*, const QString& code, const QString& name,
                                const QString& placeholderKey);
    ui::TableViewCell* imageAndTextCell(ui::TableView*, const QString& image, const QString& text);
    ui::TableViewCell* buttonCell(ui::TableView*, bool status);
    // A row's code badge: the code's frame and its label (tagged `tag`) over it.
    static ui::Label* addCodeBadge(QWidget* content, int tag, double fontSize);
    // A row's value in bold black, or when there is none the placeholder's text
    // (`placeholderKey`) in the placeholder's colour.
    static void showValueOrPlaceholder(ui::Label* label, const QString& value,
                                       const QString& placeholderKey, const QColor& placeholder);
    void subscribe();
    void unsubscribe();

    Services& services_;
    QPointer<ui::TableView> flightTable_;
    QPointer<ui::SegmentedControl> segmentedControl_;
    std::shared_ptr<HistoryObj> history_;
    QStringList timeDesc_;
    bool isOldVersion_ = false;
    bool subscribed_ = false;
    QPointer<ui::NavigationController> addTripNav_;
    StatusQueryClient query_;
};

}  // namespace jl

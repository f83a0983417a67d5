#pragma once
#include <QPointer>

#include "platform/ui/activityindicator.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/popover.h"
#include "platform/ui/textfield.h"
#include "platform/ui/toolbar.h"
#include "search/searchflightviewcontroller.h"

namespace jl {

// The tablet's search form, the root of the left pane of the two-pane shell. It
// asks what the phone's form asks, with the flight number typed into the form,
// its own toolbar, page curls between the form and what it opens, the trip editor
// in a popover, and a layout for portrait and landscape. Its answers go to the
// left pane (the result list) and to the right pane (the maps and the detail
// screen); it reacts only to the answers of the queries it sent, and only while
// it is the top of the left pane: a picker pushed over it ends its wait.
class LeftViewController : public SearchFlightViewController,
                           public ui::TextFieldDelegate,
                           public ui::NavigationControllerDelegate,
                           public ui::PopoverControllerDelegate {
    Q_OBJECT
public:
    static constexpr int kStripTag = 100;
    static constexpr double kCurlSeconds = 0.75;

    explicit LeftViewController(Services& services, QObject* parent = nullptr);
    ~LeftViewController() override;

    // ---- what the pane holds (tests read these)
    ui::TextField* flightNumber() const { return flightNumber_; }
    ui::Toolbar* toolbar() const { return toolbar_; }
    ui::ActivityIndicator* activityView() const { return activityView_; }
    ui::PopoverController* popCont() const { return popCont_; }
    bool isCheckingStatus() const { return isCheckingStatus_; }
    bool isVertical() const { return isVertical_; }
    bool ignoresNextAnimation() const { return ignoreAnimation_; }
    // The frame of the result list and of the airport and window pickers.
    QRect listFrame() const;
    QSize contentSizeForViewInPopover() const;

    // ---- life cycle
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool) override {}
    void viewDidAppear(bool animated) override;

    // ---- actions
    void exchangeButtonAction() override;
    void jetloreReady(const StatusReply& answer) override;
    void AddTrip() override;
    void Dismiss() override;
    void deselectTableData();
    // A several-flight answer: its list on the left pane, its map on the right.
    void showResults(const StatusReply& answer);
    void setcontentPopoverSize();

    // ---- orientation
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;
    void updateOrientation(ui::InterfaceOrientation o);

    // ---- text field
    void textFieldDidBeginEditing(ui::TextField*) override;
    bool textFieldShouldReturn(ui::TextField*) override;
    void textFieldDidEndEditing(ui::TextField*) override;

    // ---- navigation and popover delegates
    void navigationControllerWillShowViewController(ui::NavigationController*, ui::ViewController*,
                                                    bool animated) override;
    void popoverControllerDidDismissPopover(ui::PopoverController*) override;

    // ---- table
    QWidget* viewForHeaderInSection(ui::TableView*, int section) override;
    double heightForHeaderInSection(ui::TableView*, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;

    QString dayText() const override;

protected:
    bool isPane() const override { return true; }
    void placePicker(Row row, ui::ViewController* picker) override;
    void push(ui::ViewController* picker) override;
    void prepareQuery() override;
    void willSendQuery() override;
    void didSendQuery() override;
    void stopSpinner() override;
    ui::TableViewCell* flightNumberCell(ui::TableView* table) override;
    QColor placeholderColor() const override;
    QString addTripIdentifier() const override { return QStringLiteral("AddToTrip"); }

private:
    void buildToolbar();
    void presentTripEditor(bool animated);

    QPointer<ui::TextField> flightNumber_;
    QPointer<ui::Toolbar> toolbar_;
    QPointer<ui::ActivityIndicator> activityView_;
    QPointer<ui::PopoverController> popCont_;
    QPointer<QWidget> strip_;
    bool isCheckingStatus_ = false;
    bool isVertical_ = false;
    bool ignoreAnimation_ = false;
};

}  // namespace jl

#pragma once
#include <QList>
#include <QPointer>
#include <functional>
#include <memory>

#include "platform/ui/navigationcontroller.h"
#include "platform/ui/segmentedcontrol.h"
#include "platform/ui/tableview.h"
#include "platform/ui/textfield.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/viewcontroller.h"

namespace jl {

class Services;
class TripObject;

namespace ui {
class Label;
class SegmentedControl;
class Toolbar;
}  // namespace ui

// The trip-name chooser of the trip flight editor: one of the user's local trips
// ("Existing") or the name of a new trip ("New"). The answer goes to the opener's
// name action (a picked trip with no name, or a typed name with no trip, which
// may be empty), then the chooser closes. It validates and stores nothing.
//
// TripNameViewController is the phone's (the control in the navigation bar, Done
// as the right bar button in "New" mode); AddTripNameViewController the tablet's
// (its own toolbar with Back, the control and Done).
class TripNameViewController : public ui::ViewController,
                               public ui::TableViewDataSource,
                               public ui::TableViewDelegate,
                               public ui::TextFieldDelegate {
    Q_OBJECT
public:
    using NameAction =
        std::function<void(const QString& name, const std::shared_ptr<TripObject>& trip)>;

    explicit TripNameViewController(Services& services, QObject* parent = nullptr)
        : TripNameViewController(services, false, parent) {}
    ~TripNameViewController() override;

    void setTarget(QObject* target) { target_ = target; }
    QObject* target() const { return target_; }
    void setNameAction(NameAction action) { nameAction_ = std::move(action); }
    void setTripNameSelected(const QString& name) { tripNameSelected_ = name; }
    QString tripNameSelected() const { return tripNameSelected_; }

    // ---- state and views (tests read these)
    const QList<std::shared_ptr<TripObject>>& tripList() const { return tripList_; }
    ui::SegmentedControl* segCont() const { return segCont_; }
    ui::TextField* tField() const { return tField_; }
    ui::Label* tripname() const { return tripname_; }
    ui::TableView* myTableView() const { return table_; }
    bool isNewMode() const;
    bool offersDone() const;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    void doneAction();
    void segmentAction();
    void ShowKeyBoard();
    void updateMyTripsTableFooter();
    // Pops without an answer (the tablet's Back).
    void backAction();

    int numberOfSectionsInTableView(ui::TableView*) override;
    int numberOfRowsInSection(ui::TableView*, int) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
    double heightForHeaderInSection(ui::TableView*, int) override { return 30; }
    QWidget* viewForHeaderInSection(ui::TableView*, int) override { return new QWidget; }
    void didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
    bool textFieldShouldReturn(ui::TextField*) override;

protected:
    TripNameViewController(Services& services, bool tablet, QObject* parent);

private:
    void answer(const QString& name, const std::shared_ptr<TripObject>& trip);
    void setDoneOffered(bool on);

    Services& services_;
    bool tablet_;
    QPointer<QObject> target_;
    NameAction nameAction_;
    QString tripNameSelected_;
    QList<std::shared_ptr<TripObject>> tripList_;
    QPointer<ui::SegmentedControl> segCont_;
    QPointer<ui::TextField> tField_;
    QPointer<ui::Label> tripname_;
    QPointer<ui::TableView> table_;
    QPointer<ui::Toolbar> toolbar_;
    QPointer<ui::BarButtonItem> done_;
    bool answered_ = false;
    bool doneOffered_ = false;
};

class AddTripNameViewController : public TripNameViewController {
    Q_OBJECT
public:
    explicit AddTripNameViewController(Services& services, QObject* parent = nullptr)
        : TripNameViewController(services, true, parent) {}
};

}  // namespace jl

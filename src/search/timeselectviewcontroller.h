#pragma once
#include <QPointer>
#include <QSize>

#include "platform/ui/orientation.h"
#include "platform/ui/tableview.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/viewcontroller.h"

namespace jl {

// The time-window picker: the eight three-hour windows of the query day, the
// query's window checked; a tap stores the window in the current query and closes.
class TimeSelectViewController : public ui::ViewController,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate {
    Q_OBJECT
public:
    explicit TimeSelectViewController(QObject* parent = nullptr)
        : TimeSelectViewController(false, parent) {}
    ~TimeSelectViewController() override;

    ui::TableView* myTableView() const { return myTableView_; }
    bool isTablet() const { return tablet_; }

    void viewDidLoad() override;

    int numberOfRowsInSection(ui::TableView*, int) override { return 8; }
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
    void didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;

    // Tablet.
    ui::Toolbar* toolBar();
    void backAction();
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o);
    void updateOrientation(ui::InterfaceOrientation o);
    bool isVertical() const { return isVertical_; }
    QSize contentSizeForViewInPopover() const { return popoverSize_; }

protected:
    TimeSelectViewController(bool tablet, QObject* parent);

private:
    bool tablet_;
    bool isVertical_ = false;
    QSize popoverSize_;
    QPointer<ui::TableView> myTableView_;
};

class TimeSelectViewControllerIPad : public TimeSelectViewController {
    Q_OBJECT
public:
    explicit TimeSelectViewControllerIPad(QObject* parent = nullptr)
        : TimeSelectViewController(true, parent) {}
};

}  // namespace jl

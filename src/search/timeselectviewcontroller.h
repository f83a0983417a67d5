#pragma once
#include <QPointer>
#include <QSize>

#include "platform/ui/toolbar.h"
#include "platform/ui/viewcontroller.h"
#include "search/listpicker.h"

namespace jl {

// The time-window picker: the eight three-hour windows of the query day, the
// query's window checked; a tap stores the window in the current query and closes.
class TimeSelectViewController : public search::ListPicker {
    Q_OBJECT
public:
    explicit TimeSelectViewController(QObject* parent = nullptr)
        : TimeSelectViewController(false, parent) {}

    void viewDidLoad() override;

    int numberOfRowsInSection(ui::TableView*, int) override { return 8; }
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
    void didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;

    // Tablet.
    ui::Toolbar* toolBar();

protected:
    TimeSelectViewController(bool tablet, QObject* parent);

private:
};

class TimeSelectViewControllerIPad : public TimeSelectViewController {
    Q_OBJECT
public:
    explicit TimeSelectViewControllerIPad(QObject* parent = nullptr)
        : TimeSelectViewController(true, parent) {}
};

}  // namespace jl

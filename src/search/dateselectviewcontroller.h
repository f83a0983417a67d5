#pragma once
#include <QDateTime>
#include <QPointer>
#include <QSize>

#include "platform/ui/datepicker.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/viewcontroller.h"
#include "search/listpicker.h"

namespace jl {

// The query date picker: yesterday, today, tomorrow and the day after as rows
// (the query's day checked), and for a question by flight a date wheel reaching a
// year ahead with a Done button. A pick is written into the current query's
// DepartureDate and the picker closes.
class DateSelectViewController : public search::ListPicker {
    Q_OBJECT
public:
    explicit DateSelectViewController(QObject* parent = nullptr)
        : DateSelectViewController(false, parent) {}

    void setIsShowMoreDates(bool on) { isShowMoreDates_ = on; }
    bool isShowMoreDates() const { return isShowMoreDates_; }
    ui::DatePicker* dtPicker() const { return dtPicker_; }
    bool IsOldVersion() const { return isOldVersion_; }

    // The day a row stands for (local midnight of today plus the row's days).
    static QDateTime dateForRow(int row);

    void viewDidLoad() override;
    void doneAction();

    int numberOfRowsInSection(ui::TableView*, int) override { return 4; }
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
    void didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;

    // Tablet.
    ui::Toolbar* toolBar();

protected:
    DateSelectViewController(bool tablet, QObject* parent);

private:
    bool isShowMoreDates_ = false;
    bool isOldVersion_ = false;
    QPointer<ui::DatePicker> dtPicker_;
};

class DateSelectViewControllerIPad : public DateSelectViewController {
    Q_OBJECT
public:
    explicit DateSelectViewControllerIPad(QObject* parent = nullptr)
        : DateSelectViewController(true, parent) {}
};

}  // namespace jl

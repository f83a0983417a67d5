/*
 * Builds the table of a short list picker, closes the picker by popping it off its navigation
 * controller, and on the tablet fits table, strip and popover size to the orientation. makeTable()
 * has to run before a tablet rotation, because updateOrientation() uses the table without a check.
 */
#include "listpicker.h"

#include "platform/ui/navigationcontroller.h"
#include "search/pickerchrome.h"

namespace jl::search {

ListPicker::ListPicker(bool tablet, QObject* parent)
    : ui::ViewController(parent), tablet_(tablet) {}

ListPicker::~ListPicker() {
    // A table that is still there must not call back into a picker that is going away.
    if (myTableView_) {
        myTableView_->setDataSource(nullptr);
        myTableView_->setDelegate(nullptr);
    }
}

ui::TableView* ListPicker::makeTable() {
    myTableView_ = new ui::TableView(QRect(0, tablet_ ? 44 : 0, 320, 440),
                                     ui::TableView::Style::Grouped, view());
    myTableView_->setDataSource(this);
    myTableView_->setDelegate(this);
    return myTableView_;
}

void ListPicker::close() {
    if (navigationController()) navigationController()->popViewControllerAnimated(!tablet_);
}

void ListPicker::backAction() {
    if (navigationController()) navigationController()->popViewControllerAnimated(false);
}

bool ListPicker::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    if (!tablet_) return o == ui::InterfaceOrientation::Portrait;
    isVertical_ = ui::isPortrait(o);
    updateOrientation(o);
    return true;
}

void ListPicker::updateOrientation(ui::InterfaceOrientation) {
    const int h = isVertical_ ? 589 : 652;
    // On a pane the navigation controller sizes the view; the page strip lies
    // below the table inside it.
    if (!navigationController()) view()->setGeometry(0, 0, 320, h);
    // In portrait 44 + 589 = 633 and in landscape 44 + 652 = 696, so the strip starts where the
    // table ends.
    myTableView_->setGeometry(0, 44, 320, h);
    if (QWidget* strip = ui::viewWithTag(view(), kPageStripTag))
        strip->setGeometry(0, isVertical_ ? 633 : 696, 320, 11);
    popoverSize_ = QSize(320, isVertical_ ? 643 : 696);
}

}  // namespace jl::search

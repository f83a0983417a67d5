#include "timeselectviewcontroller.h"

#include "core/appstate.h"
#include "core/historyobj.h"
#include "platform/foundation/strings.h"
#include "platform/ui/navigationcontroller.h"
#include "search/pickerchrome.h"

namespace jl {

TimeSelectViewController::TimeSelectViewController(bool tablet, QObject* parent)
    : ui::ViewController(parent), tablet_(tablet) {}

TimeSelectViewController::~TimeSelectViewController() {
    if (myTableView_) {
        myTableView_->setDataSource(nullptr);
        myTableView_->setDelegate(nullptr);
    }
}

void TimeSelectViewController::viewDidLoad() {
    myTableView_ = new ui::TableView(QRect(0, tablet_ ? 44 : 0, 320, 440),
                                     ui::TableView::Style::Grouped, view());
    myTableView_->setDataSource(this);
    myTableView_->setDelegate(this);
    setTitle(tr_(QStringLiteral("SelectTime")));
    if (tablet_) {
        search::addPageStrip(view(), view()->height() + 44);
        toolBar();
    }
    myTableView_->reloadData();
}

ui::Toolbar* TimeSelectViewController::toolBar() {
    return search::makePickerToolbar(
        view(), QStringLiteral("SelectTime"), 150, 150, [this] { backAction(); },
        ui::BarButtonItem::fixedSpace(64));
}

ui::TableViewCell* TimeSelectViewController::cellForRowAtIndexPath(ui::TableView* table,
                                                                   const ui::IndexPath& path) {
    const QString ident = QStringLiteral("Dateinput");
    ui::TableViewCell* cell = table->dequeueReusableCellWithIdentifier(ident);
    if (!cell) cell = new ui::TableViewCell(ui::TableViewCell::Style::Default, ident);
    cell->textLabel()->setText(tr_(QStringLiteral("listTime%1").arg(path.row + 1)));
    const auto& h = appDelegate().history;
    const bool checked = h && path.row == h->QueryTimePeriod - 1;
    cell->setAccessoryType(checked ? ui::TableViewCell::AccessoryType::Checkmark
                                   : ui::TableViewCell::AccessoryType::None);
    return cell;
}

void TimeSelectViewController::didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath& path) {
    if (const auto& h = appDelegate().history) h->QueryTimePeriod = path.row + 1;
    if (navigationController()) navigationController()->popViewControllerAnimated(!tablet_);
}

void TimeSelectViewController::backAction() {
    if (navigationController()) navigationController()->popViewControllerAnimated(false);
}

bool TimeSelectViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    if (!tablet_) return o == ui::InterfaceOrientation::Portrait;
    isVertical_ = ui::isPortrait(o);
    updateOrientation(o);
    return true;
}

void TimeSelectViewController::updateOrientation(ui::InterfaceOrientation) {
    const int h = isVertical_ ? 589 : 652;
    view()->setGeometry(0, 0, 320, h);
    myTableView_->setGeometry(0, 44, 320, h);
    if (QWidget* strip = ui::viewWithTag(view(), search::kPageStripTag))
        strip->setGeometry(0, isVertical_ ? 633 : 696, 320, 11);
    popoverSize_ = QSize(320, isVertical_ ? 643 : 696);
}

}  // namespace jl

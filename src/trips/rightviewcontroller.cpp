#include "rightviewcontroller.h"

#include <QVBoxLayout>

#include "core/appstate.h"
#include "core/tripmodel.h"
#include "platform/foundation/strings.h"
#include "platform/ui/navigationcontroller.h"
#include "screenkit/panetoolbar.h"
#include "screenkit/tabletpanes.h"
#include "services/services.h"
#include "services/trips/tripsservice.h"

namespace jl {

RightViewController::RightViewController(Services& services, QObject* parent)
    : ui::ViewController(parent), trips_(services.trips()) {}

RightViewController::~RightViewController() {
    // The popover lends the left pane's view; it goes back to nobody.
    delete leftPopover_.data();
}

void RightViewController::viewDidLoad() {
    QWidget* v = view();
    ui::setBackgroundColor(v, ui::groupTableViewBackgroundColor());
    toolbar_ = new PaneToolbar(this, tr_(QStringLiteral("Trips")), false, v);

    auto* title = new ui::Label(v);
    title->setText(QStringLiteral("RightViewController"));
    title->setTextAlignment(ui::TextAlignment::Center);
    title->setFontSize(22, true);
    title->setTextColor(QColor::fromRgbF(0.192f, 0.173f, 0.173f));
    title->setShadow(Qt::white, QPoint(0, 1));
    text_ = new ui::Label(v);
    text_->setTextAlignment(ui::TextAlignment::Center);
    text_->setNumberOfLines(0);
    text_->setFontSize(15);
    text_->setTextColor(Qt::darkGray);
    auto* layout = new QVBoxLayout(v);
    layout->setContentsMargins(20, 160, 20, 20);
    layout->setSpacing(12);
    layout->addWidget(title);
    layout->addWidget(text_);
    layout->addStretch(1);
    reloadTripsData();
}

ui::Toolbar* RightViewController::toolbar() const { return toolbar_; }
ui::BarButtonItem* RightViewController::leftPaneItem() const {
    return toolbar_ ? toolbar_->searchItem() : nullptr;
}

void RightViewController::reloadTripsData() {
    if (!text_) return;
    QStringList lines;
    for (const auto& trip : trips_.trips())
        if (trip) lines << trip->tripName;
    text_->setText(lines.isEmpty() ? QString() : lines.join(QLatin1Char('\n')));
}

bool RightViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    isVertical_ = ui::isPortrait(o);
    if (!isVertical_) dismissAllPopOvers();
    if (toolbar_) {
        toolbar_->setPortrait(isVertical_);
        toolbar_->setGeometry(0, 0, view()->width(), 44);
    }
    return true;
}

void RightViewController::showLeftPopView(ui::BarButtonItem* from) {
    TabletPanes* shell = TabletPanes::current();
    if (!from) from = leftPaneItem();
    if (!shell || !shell->leftNavbar() || !from) return;
    if (!leftPopover_) {
        leftPopover_ = new ui::PopoverController(shell->leftNavbar(), this);
        leftPopover_->setDelegate(this);
    }
    leftPopover_->setPopoverContentSize(kLeftPopoverSize);
    leftPopover_->presentPopoverFromBarButtonItem(from, ui::PopoverArrowDirectionUp, true);
}

void RightViewController::dismissAllPopOvers() {
    if (leftPopover_) leftPopover_->dismissPopoverAnimated(false);
}

void RightViewController::popoverControllerDidDismissPopover(ui::PopoverController*) {}

}  // namespace jl

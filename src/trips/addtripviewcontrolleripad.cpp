/*
 * Builds the content of the tablet's popover in one pass: a toolbar whose Done button calls
 * done(), and below it a label naming the flight held in the app state's query.
 */
#include "addtripviewcontrolleripad.h"

#include "core/appstate.h"
#include "platform/foundation/strings.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/view.h"

namespace jl {

void AddTripViewControlleriPad::viewDidLoad() {
    QWidget* v = view();
    ui::setBackgroundColor(v, ui::groupTableViewBackgroundColor());
    auto* bar = new ui::Toolbar(QRect(0, 0, 320, 44), v);
    bar->setTintColor(ui::rgb(39, 92, 176));
    auto* title = new ui::Label(QRect(0, 0, 140, 44));
    title->setFontSize(18, true);
    title->setTextColor(Qt::white);
    title->setTextAlignment(ui::TextAlignment::Center);
    title->setText(tr_(QStringLiteral("AddtoTrip")));
    // The 56 wide space on the left offsets the Done button on the right, which keeps the title
    // near the middle.
    bar->setItems({ui::BarButtonItem::fixedSpace(56), ui::BarButtonItem::flexibleSpace(),
                   new ui::BarButtonItem(title), ui::BarButtonItem::flexibleSpace(),
                   new ui::BarButtonItem(tr_(QStringLiteral("Done")), ui::BarButtonItem::Style::Done,
                                         [this] { done(); })});
    const auto& h = appDelegate().history;
    auto* label = new ui::Label(QRect(10, 64, 300, 40), v);
    label->setFontSize(16, true);
    // With no query the label stays empty, but it still exists under tag 1.
    if (h) label->setText(h->AirlineCode + QLatin1Char(' ') + h->FlightNumber);
    ui::setTag(label, 1);
}

}  // namespace jl

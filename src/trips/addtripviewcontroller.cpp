#include "addtripviewcontroller.h"

#include "core/appstate.h"
#include "platform/foundation/strings.h"
#include "platform/ui/view.h"

namespace jl {

AddTripViewController::AddTripViewController(ui::TableView::Style style, QObject* parent)
    : ui::ViewController(parent), style_(style) {}

void AddTripViewController::done() {
    if (action_) action_();
}

void AddTripViewController::viewDidLoad() {
    setTitle(tr_(QStringLiteral("AddtoTrip")));
    ui::setBackgroundColor(view(), ui::groupTableViewBackgroundColor());
    const auto& h = appDelegate().history;
    auto* label = new ui::Label(QRect(10, 20, 300, 40), view());
    label->setFontSize(16, true);
    if (h) label->setText(h->AirlineCode + QLatin1Char(' ') + h->FlightNumber);
    ui::setTag(label, 1);
    navigationItem().rightItem = new ui::BarButtonItem(
        tr_(QStringLiteral("Done")), ui::BarButtonItem::Style::Done, [this] { done(); }, this);
    navigationItemChanged();
}

}  // namespace jl

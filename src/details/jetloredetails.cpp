#include "jetloredetails.h"

#include <QVBoxLayout>

#include "core/appstate.h"
#include "core/flightobject.h"
#include "platform/foundation/strings.h"
#include "platform/ui/view.h"
#include "screenkit/panetoolbar.h"

namespace jl {

QString JetloreDetails::summary() const {
    if (!flight_) return {};
    const FlightObject& f = *flight_;
    QStringList lines;
    lines << f.AirlineName + QLatin1Char(' ') + f.FlightNumber;
    lines << f.AirportCode + QStringLiteral(" \u2192 ") + f.DAirportCode;
    lines << f.Status;
    if (isFromTrips_) lines << tr_(QStringLiteral("Trips"));
    return lines.join(QLatin1Char('\n'));
}

void JetloreDetails::viewDidLoad() {
    flight_ = appDelegate().selectedFlightObject;
    isFromTrips_ = appDelegate().isFromTrips;
    QWidget* v = view();
    ui::setBackgroundColor(v, Qt::white);
    auto* title = new ui::Label(v);
    title->setText(QStringLiteral("JetloreDetails"));
    title->setTextAlignment(ui::TextAlignment::Center);
    title->setFontSize(22, true);
    title->setTextColor(QColor::fromRgbF(0.147f, 0.341f, 0.714f));
    auto* text = new ui::Label(v);
    text->setTextAlignment(ui::TextAlignment::Center);
    text->setNumberOfLines(0);
    text->setFontSize(18, true);
    text->setText(summary());
    ui::setTag(text, 1);
    toolbar_ = new PaneToolbar(
        this, flight_ ? flight_->AirlineCode + QLatin1Char(' ') + flight_->FlightNumber : QString(),
        true, v);
    auto* layout = new QVBoxLayout(v);
    layout->setContentsMargins(20, 160, 20, 20);
    layout->setSpacing(12);
    layout->addWidget(title);
    layout->addWidget(text);
    layout->addStretch(1);
}

}  // namespace jl

namespace jl {

bool JetloreDetails::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) {
    if (toolbar_) toolbar_->setPortrait(ui::isPortrait(o));
    return true;
}

}  // namespace jl

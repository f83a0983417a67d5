#include "qzlistflights.h"

#include "core/flightobject.h"
#include "platform/ui/view.h"

namespace jl {

QZListFlights::QZListFlights(QObject* parent) : ui::ViewController(parent) {
    if (appDelegate().JetloreObjects) flights_ = *appDelegate().JetloreObjects;
}

QStringList QZListFlights::lines() const {
    QStringList out;
    for (const auto& f : flights_) {
        if (!f) continue;
        out << QStringLiteral("%1 %2  %3 - %4  %5")
                   .arg(f->AirlineCode, f->FlightNumber, f->AirportCode, f->DAirportCode,
                        f->Status);
    }
    return out;
}

void QZListFlights::viewDidLoad() {
    setTitle(QString::number(flights_.size()));
    ui::setBackgroundColor(view(), Qt::white);
    auto* label = new ui::Label(QRect(10, 10, 300, 396), view());
    label->setNumberOfLines(0);
    label->setFontSize(13);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setText(lines().join(QLatin1Char('\n')));
    ui::setTag(label, 1);
}

}  // namespace jl

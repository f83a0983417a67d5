#include "qzdetailstatusviewcontroller.h"

#include "core/flightobject.h"
#include "platform/foundation/strings.h"
#include "platform/ui/view.h"

namespace jl {

QZDetailStatusViewController::QZDetailStatusViewController(QObject* parent)
    : ui::ViewController(parent) {}

QString QZDetailStatusViewController::summary() const {
    if (!qzObj_) return {};
    const FlightObject& f = *qzObj_;
    return QStringLiteral("%1 %2  %3 - %4  %5")
        .arg(f.AirlineCode, f.FlightNumber, f.AirportCode, f.DAirportCode, f.Status);
}

void QZDetailStatusViewController::viewDidLoad() {
    setTitle(qzObj_ ? qzObj_->AirlineCode + QLatin1Char(' ') + qzObj_->FlightNumber : QString());
    ui::setBackgroundColor(view(), ui::groupTableViewBackgroundColor());
    auto* label = new ui::Label(QRect(10, 20, 300, 60), view());
    label->setNumberOfLines(0);
    label->setFontSize(16, true);
    label->setText(summary());
    ui::setTag(label, 1);
}

}  // namespace jl

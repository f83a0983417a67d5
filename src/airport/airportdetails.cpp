#include "airport/airportdetails.h"

#include "core/answerrecords.h"
#include "core/flightobject.h"
#include "details/neighbourscreens.h"
#include "platform/ui/view.h"

namespace jl {

void AirportDetails::viewDidLoad() {
    QStringList lines;
    if (recent_)
        lines << recent_->AirportCode + QStringLiteral("  ") + recent_->Name << recent_->City;
    if (qzObject_) lines << qzObject_->AirlineCode + QLatin1Char(' ') + qzObject_->FlightNumber;
    lines << (selectedSegment_ == 2 ? QStringLiteral("arrival") : QStringLiteral("departure"));
    setTitle(recent_ ? recent_->AirportCode : QString());
    details::fillPlaceholder(view(), QStringLiteral("AirportDetails"), lines);
}

}  // namespace jl

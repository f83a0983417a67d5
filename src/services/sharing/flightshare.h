#pragma once
#include <QString>

#include "platform/system/sharekit.h"

namespace jl {
class FlightObject;
}

namespace jl::sharing {

// Deployment settings of sharing ("share/<name>"): the maker's web site, the
// store pages and the short store links of the phone and the tablet, the support
// address, and the related products.
QString setting(const QString& name);

// The share item of a flight: the HTML text, the subject ("subjectformat" with
// the airline and the flight number) and the short text. Every value taken from
// the flight is escaped for HTML; delay colours come from a fixed set.
share::ShareItem flightShareItem(FlightObject& flight, bool tablet);
QString subject(FlightObject& flight);
QString htmlText(FlightObject& flight, bool tablet);

// The short text in one of its three forms (1: estimated times with their AM/PM
// markers, 2: estimated times without markers, 3: scheduled times), or in the
// form the flight's values call for (0).
QString shortText(FlightObject& flight, bool tablet, int form = 0);
int shortTextForm(FlightObject& flight);

QString htmlEscaped(const QString& text);
// A delay colour as the HTML may carry it: one of the fixed colours, else black.
QString htmlColour(const QString& colour);

}  // namespace jl::sharing

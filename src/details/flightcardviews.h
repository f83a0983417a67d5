#pragma once
#include <QString>
#include <QWidget>

#include "core/flightcard.h"
#include "platform/ui/view.h"

namespace jl {
class FlightObject;
}

// The views of the flight card that every detail screen draws (the phone screen,
// the tablet map popover): the strip at the top and the 320 x 145 row of each side.
// The values come from core/flightcard.h; these only make and fill the views.
namespace jl::details {

// A text the record has (an empty one is unknown).
inline bool known(const QString& s) { return !s.isEmpty(); }

// A label of the detail screens' cards: its font, colour, alignment and text.
ui::Label* label(QWidget* parent, const QRect& frame, double size, bool bold, const QColor& colour,
                 const QString& text, ui::TextAlignment align = ui::TextAlignment::Left);

inline constexpr int kCardStripTag = 111;
inline constexpr int kStripRouteTag = 200, kStripFlightTag = 201, kStripDelayWordTag = 202,
                     kStripDelayTimeTag = 203, kStripArrowTag = 204, kStripStatusTextTag = 205;
inline constexpr int kCardStripHeight = 65, kCardStripImageHeight = 55, kCardShadowHeight = 7;
inline constexpr int kCardRowHeight = 145;

// The strip (tag 111, 320 x 65): its images and the labels of tags 200 to 205.
QWidget* makeCardStrip(QWidget* parent);
// Shows the flight in a strip made by makeCardStrip.
void fillCardStrip(QWidget* strip, FlightObject& flight);

// The views of one card row in `row` (made once per row kind).
void makeCardRow(QWidget* row);
// Shows one side in a row made by makeCardRow. `backgroundPrefix` names the
// popover's backgrounds ("pop" + "schcell.png").
void fillCardRow(QWidget* row, const CardSide& side, const QString& backgroundPrefix = QString());

}  // namespace jl::details

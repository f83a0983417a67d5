#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>

#include "core/servicevalues.h"

namespace jl {
class HistoryObj;
class AirportCodes;
class FlightCodes;
}  // namespace jl

namespace jl::ui {
class AlertView;
}

// What the search screens and their pickers share: the day arithmetic of the
// query form, the hour at an airport, the recent lists of the application's
// store, and the alert box of one message.
namespace jl::search {

// ---- days -------------------------------------------------------------------------
// Local midnight (the first moment) of today's calendar day on the device.
QDateTime today();
// Local midnight of the calendar day `days` after (before, when negative) the
// day of `date`. Calendar days, so a day with a clock change still moves by one day.
QDateTime dayOffset(const QDateTime& date, int days);
// The day of a query date on the device's calendar.
QDate dayOf(const QDateTime& date);

// The form's date rules: no date -> today; a day before yesterday -> today; for the
// route and airport kinds (statusQuery 1 and 2) a day after the day after tomorrow
// -> today. Answers whether the date changed.
bool applyDateRules(HistoryObj& query, int statusQuery);

// A day written as "MMM d, yyyy" (Dec 14, 2026).
QString mediumDayText(const QDateTime& date);
// A day in the medium date style with relative wording: the localised "Yesterday",
// "Today" or "Tomorrow" for those days, else as mediumDayText.
QString relativeDayText(const QDateTime& date);
// Whether the platform's date texts use templates and relative wording (systems
// 4.0 and later); older systems write the day row themselves.
bool hasDateTemplates();

// ---- hours and windows -------------------------------------------------------------
// The current hour (0..23) in the named zone; absent when the name is empty or not
// a zone the system knows. The process's own zone is never touched.
std::optional<int> currentHourInZone(const QString& ianaName);
// The current hour in the device's zone.
int currentDeviceHour();
// The three-hour window (1..8) an hour falls in.
inline int windowForHour(int hour) { return hour / 3 + 1; }
// The time-zone name the reference table gives an airport code ("" when unknown).
QString airportTimeZone(const QString& airportCode);

// Cursors over the reference tables of the application's store.
std::unique_ptr<AirportCodes> makeAirportCodes();
std::unique_ptr<FlightCodes> makeFlightCodes();

// ---- numbers -------------------------------------------------------------------------
// The integer value of a text: the one whole-number reading of the application
// (service::intValue, core/servicevalues.h).
using service::intValue;

// ---- alerts -------------------------------------------------------------------------
// An alert box with an empty title, the localised text of `key` and one "OK" button.
ui::AlertView* alertMe(const QString& key);

}  // namespace jl::search

/*
 * Supplies the search screens with day rules, day texts, hours, time zones, code lookups and
 * alerts. A day is handled as the start of that day in the device's zone, which is what lets the
 * date rules compare plain times.
 */
#include "searchsupport.h"

#include <QLocale>
#include <QTimeZone>
#include <memory>

#include "core/appstate.h"
#include "core/codelookups.h"
#include "core/historyobj.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/device.h"
#include "platform/foundation/strings.h"
#include "platform/ui/alertview.h"
#include "platform/ui/window.h"

namespace jl::search {

// ---- days -----------------------------------------------------------------------------

QDate dayOf(const QDateTime& date) { return date.toTimeZone(Clock::deviceZone()).date(); }

QDateTime today() { return Clock::now().date().startOfDay(Clock::deviceZone()); }

// Adds calendar days and not spans of 24 hours, so the result is a start of day even across a
// clock change.
QDateTime dayOffset(const QDateTime& date, int days) {
    return dayOf(date).addDays(days).startOfDay(Clock::deviceZone());
}

// Answers true when it replaced the date. With today the 10th, the 8th becomes the 10th and the
// 9th stays; for kinds 1 and 2 the 12th stays and the 13th becomes the 10th, while for other kinds
// the 13th stays.
bool applyDateRules(HistoryObj& query, int statusQuery) {
    const QDateTime t = today();
    if (!query.DepartureDate.isValid()) {
        query.DepartureDate = t;
        return true;
    }
    // Yesterday, today, tomorrow and the day after stay; earlier days go back to
    // today, and so do later days of a route or airport question.
    if (dayOffset(t, -1) > query.DepartureDate) {
        query.DepartureDate = t;
        return true;
    }
    if ((statusQuery == 1 || statusQuery == 2) && query.DepartureDate > dayOffset(t, 2)) {
        query.DepartureDate = t;
        return true;
    }
    return false;
}

QString mediumDayText(const QDateTime& date) {
    if (!date.isValid()) return {};
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(dayOf(date), QStringLiteral("MMM d, yyyy"));
}

QString relativeDayText(const QDateTime& date) {
    if (!date.isValid()) return {};
    // Counts dates, not hours: from 23:30 to 00:30 the next day is 1.
    const qint64 offset = dayOf(today()).daysTo(dayOf(date));
    if (offset == -1) return tr_(QStringLiteral("Yesterday"));
    if (offset == 0) return tr_(QStringLiteral("Today"));
    if (offset == 1) return tr_(QStringLiteral("Tomorrow"));
    return mediumDayText(date);
}

bool hasDateTemplates() { return DeviceProfile::current().systemVersion >= 4.0; }

// ---- hours ----------------------------------------------------------------------------

std::optional<int> currentHourInZone(const QString& ianaName) {
    if (ianaName.isEmpty()) return std::nullopt;
    const QByteArray id = ianaName.toUtf8();
    // An unknown zone gives no value, which keeps it apart from hour 0.
    if (!QTimeZone::isTimeZoneIdAvailable(id)) return std::nullopt;
    const QTimeZone zone(id);
    if (!zone.isValid()) return std::nullopt;
    return Clock::now().toTimeZone(zone).time().hour();
}

int currentDeviceHour() { return Clock::now().toTimeZone(Clock::deviceZone()).time().hour(); }

QString airportTimeZone(const QString& airportCode) {
    if (airportCode.isEmpty()) return {};
    auto lookup = makeAirportCodes();
    // A failed lookup gives an empty name, which currentHourInZone answers with no value.
    if (!lookup->getAirportDetails(airportCode)) return {};
    return lookup->timeZone();
}

std::unique_ptr<AirportCodes> makeAirportCodes() {
    // Without an open application database the lookup is built by its default constructor.
    sqlite3* db = appDelegate().staticdatabase();
    return db ? std::make_unique<AirportCodes>(db) : std::make_unique<AirportCodes>();
}

std::unique_ptr<FlightCodes> makeFlightCodes() {
    sqlite3* db = appDelegate().staticdatabase();
    return db ? std::make_unique<FlightCodes>(db) : std::make_unique<FlightCodes>();
}

// ---- alerts ---------------------------------------------------------------------------

ui::AlertView* alertMe(const QString& key) {
    auto* a = new ui::AlertView(QString(), tr_(key), tr_(QStringLiteral("OK")));
    a->show();
    return a;
}

}  // namespace jl::search

#include "services/calendar/flightcalendar.h"

#include <QCryptographicHash>

#include "core/appstate.h"
#include "core/codelookups.h"
#include "core/flightobject.h"
#include "core/localstore.h"
#include "core/tripmodel.h"
#include "core/tripstore.h"
#include "platform/foundation/strings.h"
#include "platform/foundation/userdefaults.h"
#include "platform/sqlite/statement.h"
#include "services/trips/tripsservice.h"

namespace jl::calendar {

namespace {
const QString kCalendarSync = QStringLiteral("CalendarSync");
const QString kChooseCalendar = QStringLiteral("ChooseCalendar");

// A wall-clock reading in a zone the reference table does not know: turned into
// UTC with the airport's offset from the answer when there is one.
QDateTime toUtcWith(const QDateTime& wall, const QString& offsetHours) {
    bool ok = false;
    const double hours = offsetHours.toDouble(&ok);
    if (!ok) return wall;
    return wall.addSecs(-qint64(hours * 3600));
}
}  // namespace

FlightCalendar::FlightCalendar(QString root) : root_(std::move(root)) {}

CalendarStore FlightCalendar::store() const {
    CalendarStore s(root_.isEmpty() ? CalendarStore::configuredRoot() : root_);
    s.ensureCalendar();
    return s;
}

bool FlightCalendar::exportIsOn() { return UserDefaults::standard().boolForKey(kCalendarSync); }

std::optional<Calendar> FlightCalendar::chosenCalendar(bool remember) const {
    const CalendarStore s = store();
    auto& defaults = UserDefaults::standard();
    const QString chosen = defaults.stringForKey(kChooseCalendar);
    if (defaults.hasKey(kChooseCalendar) && !chosen.isEmpty()) {
        if (auto c = s.writableCalendarTitled(chosen)) return c;
        return s.defaultCalendar();
    }
    auto def = s.defaultCalendar();
    if (def && remember) defaults.setString(kChooseCalendar, def->title);
    return def;
}

QString FlightCalendar::zoneOf(const QString& airportCode) const {
    if (airportCode.isEmpty()) return {};
    const auto hit = zones_.constFind(airportCode);
    if (hit != zones_.constEnd()) return *hit;
    QString zone;
    if (sqlite3* db = appDelegate().staticdatabase()) {
        AirportCodes codes(db);
        if (codes.getAirportDetails(airportCode)) zone = codes.timeZone();
    }
    zones_.insert(airportCode, zone);
    return zone;
}

Event FlightCalendar::eventFor(const TripFlight& f) const {
    Event e;
    e.uid = uidFor(f);
    e.summary =
        trf(QStringLiteral("claendarFormat"), f.City, f.DCity, f.AirlineName, f.FlightNumber);
    e.notes = tr_(QStringLiteral("Added By Jetlore"));
    e.start = f.DepartureDate;
    e.end = f.ArrivalDate;
    e.startZone = zoneOf(f.AirportCode);
    e.endZone = zoneOf(f.DAirportCode);
    // Without a zone the times are written in UTC.
    if (e.startZone.isEmpty() && f.qzobj)
        e.start = toUtcWith(e.start, f.qzobj->DepartureAirportTimeZoneOffset);
    if (e.endZone.isEmpty() && f.qzobj)
        e.end = toUtcWith(e.end, f.qzobj->ArrivalAirportTimeZoneOffset);
    return e;
}

QString FlightCalendar::uidFor(const TripFlight& f) {
    QString tracking = f.trackingId;
    if (tracking.isEmpty()) {
        TripFlight copy;
        copy.AirlineCode = f.AirlineCode;
        copy.FlightNumber = f.FlightNumber;
        copy.AirportCode = f.AirportCode;
        copy.DAirportCode = f.DAirportCode;
        copy.DepartureDate = f.DepartureDate;
        copy.ArrivalDate = f.ArrivalDate;
        copy.updateTrackingId();
        tracking = copy.trackingId;
    }
    if (!tracking.isEmpty())
        return QStringLiteral("flight-") +
               QString::fromLatin1(
                   QCryptographicHash::hash(tracking.toUtf8(), QCryptographicHash::Sha1).toHex()) +
               QStringLiteral("@jetlore");
    if (CalendarStore::isSafeUid(f.CalenadrIdentifier)) return f.CalenadrIdentifier;
    return CalendarStore::newUid();
}

QString FlightCalendar::addToCalendar(const TripFlight& flight, const Calendar& calendar) {
    CalendarStore s = store();
    return addToCalendar(flight, calendar, s);
}

QString FlightCalendar::addToCalendar(const TripFlight& flight, const Calendar& calendar,
                                      CalendarStore& s) {
    const Event e = eventFor(flight);
    if (!s.save(e, calendar)) return {};
    // An event the flight named before (its times changed since) goes.
    if (!flight.CalenadrIdentifier.isEmpty() && flight.CalenadrIdentifier != e.uid)
        s.remove(flight.CalenadrIdentifier);
    return e.uid;
}

QString FlightCalendar::addToCalendar(const TripFlight& flight) {
    if (!exportIsOn()) return {};
    const auto calendar = chosenCalendar(true);
    if (!calendar) return {};
    return addToCalendar(flight, *calendar);
}

QString FlightCalendar::addToCalendar(const FlightObject& flight) {
    TripFlight f;
    f.City = flight.City;
    f.DCity = flight.DCity;
    f.AirlineName = flight.AirlineName;
    f.FlightNumber = flight.FlightNumber;
    f.AirportCode = flight.AirportCode;
    f.DAirportCode = flight.DAirportCode;
    f.DepartureDate = flight.depDate();
    f.ArrivalDate = flight.arrDate();
    f.qzobj = flight.copy();
    return addToCalendar(f);
}

void FlightCalendar::removeEvent(const QString& identifier) {
    if (identifier.isEmpty()) return;
    store().remove(identifier);
}

void FlightCalendar::removeEventFor(const TripFlight& flight) {
    CalendarStore s = store();
    removeEventFor(flight, s);
}

void FlightCalendar::removeEventFor(const TripFlight& flight, CalendarStore& s) {
    const QString uid = uidFor(flight);
    s.remove(uid);
    if (!flight.CalenadrIdentifier.isEmpty() && flight.CalenadrIdentifier != uid)
        s.remove(flight.CalenadrIdentifier);
}

void FlightCalendar::exportAll(TripsService& tripsService) {
    const auto calendar = chosenCalendar(false);
    if (!calendar) return;
    CalendarStore s = store();
    const auto trips = tripsService.trips();
    TripStore& tripStore = tripsService.store();
    // One transaction for the run: the stores inside it are savepoints.
    sql::Transaction tx(tripStore.userDatabase());
    for (const auto& trip : trips) {
        if (!trip || trip->isTripit) continue;
        for (const auto& flight : trip->tripFlights) {
            if (!flight) continue;
            flight->CalenadrIdentifier = addToCalendar(*flight, *calendar, s);
            tripStore.saveMyFlight(*flight, trip);
        }
        tripStore.SaveTrip(trip);
    }
    tx.commit();
}

void FlightCalendar::removeAll(const TripsService& tripsService) {
    CalendarStore s = store();
    for (const auto& trip : tripsService.trips()) {
        if (!trip || trip->isTripit) continue;
        for (const auto& flight : trip->tripFlights)
            if (flight) removeEventFor(*flight, s);
    }
}

}  // namespace jl::calendar

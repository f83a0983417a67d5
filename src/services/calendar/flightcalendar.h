#pragma once
#include <QHash>
#include <QString>
#include <optional>

#include "services/calendar/calendarstore.h"
#include "services/trips/triphooks.h"

namespace jl {
class AppDelegateState;
class FlightObject;
class TripFlight;
class TripsService;
}  // namespace jl

namespace jl::calendar {

// The calendar export of trip flights: one event per flight in a calendar folder,
// titled by "claendarFormat" (departure city, arrival city, airline, flight
// number), noted "Added By Jetlore", from departure to arrival in the airports'
// zones. The event's uid is what the flight keeps as its CalenadrIdentifier.
class FlightCalendar : public trips::CalendarExport {
public:
    // Without a root the store follows the setting "calendar/root".
    explicit FlightCalendar(QString root = {});

    CalendarStore store() const;

    // The single-event maker: nothing when export is off (CalendarSync) or no
    // writable calendar exists; else the event in the chosen calendar, its uid
    // answered. A flight that already carries an identifier keeps it: the event
    // is written again under it, never a second one. While ChooseCalendar is
    // unset the default calendar's title is stored there.
    QString addToCalendar(const TripFlight& flight) override;
    QString addToCalendar(const FlightObject& flight);
    // Removes one event; an event that is gone is no error.
    void removeEvent(const QString& identifier) override;
    // Removes the flight's event: the one its tracking id keeps, and the one it
    // names.
    void removeEventFor(const TripFlight& flight) override;
    void removeEventFor(const TripFlight& flight, CalendarStore& store);

    // The event's uid for a flight. The trip store keeps no identifier with a
    // flight, so a flight with a tracking id has one uid made from it: every run
    // finds its event again, and never makes a second one. Otherwise the
    // identifier the flight carries, else a new one.
    static QString uidFor(const TripFlight& flight);

    // The event written into a given calendar, whatever CalendarSync says (the
    // settings screen's runs); the uid, or null when nothing was written.
    QString addToCalendar(const TripFlight& flight, const Calendar& calendar);
    QString addToCalendar(const TripFlight& flight, const Calendar& calendar, CalendarStore& store);
    // The calendar by the rule: the writable calendar titled ChooseCalendar, else
    // the default one. `remember` stores the default's title while ChooseCalendar
    // is unset.
    std::optional<Calendar> chosenCalendar(bool remember) const;

    Event eventFor(const TripFlight& flight) const;
    // The airport's zone name from the reference table; empty when unknown.
    QString zoneOf(const QString& airportCode) const;

    // The settings screen's runs over the trip list (trips that did not come from
    // TripIt): every flight gets its event and is stored, then its trip; or
    // every flight's event is removed (identifiers kept).
    void exportAll(TripsService& trips);
    void removeAll(const TripsService& trips);

    static bool exportIsOn();

private:
    QString root_;
    mutable QHash<QString, QString> zones_;
};

}  // namespace jl::calendar

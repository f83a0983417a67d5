#pragma once
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "services/calendar/calendarstore.h"
#include "services/trips/triphooks.h"

class QObject;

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
//
// The settings screen's runs over every flight hand their files to one worker
// thread (shared by every export of the process), which writes them as one
// durable batch while the window goes on drawing; the runs and the single-event
// calls below take their turn after what was handed over before them.
class FlightCalendar : public trips::CalendarExport {
public:
    // Without a root the store follows the setting "calendar/root".
    explicit FlightCalendar(QString root = {});

    CalendarStore store() const;

    // The single-event maker: nothing when export is off (CalendarSync) or no
    // writable calendar exists; else the event in the chosen calendar, its uid
    // answered. A flight has one event whatever it carries: the event is written
    // again under its uid, never a second one, and one an earlier version named
    // otherwise goes. While ChooseCalendar is unset the default calendar's title
    // is stored there.
    QString addToCalendar(const TripFlight& flight) override;
    QString addToCalendar(const FlightObject& flight);
    // Removes one event; an event that is gone is no error.
    void removeEvent(const QString& identifier) override;
    // Removes the flight's event, under whichever of its names it lies.
    void removeEventFor(const TripFlight& flight) override;
    // The events of the flights that left the trips go, and (while the export is
    // on) the flights that came into them get theirs, in one job of the worker.
    void flightsMoved(const QList<std::shared_ptr<TripFlight>>& left,
                      const QList<std::shared_ptr<TripFlight>>& arrived) override;

    // The event's uid for a flight: made from the flight's row in the trip store
    // and its airline and number, none of which a lookup changes (it changes the
    // times and the airports), so every run finds the event again. A flight not
    // stored yet has the name below.
    static QString uidFor(const TripFlight& flight);
    // The names the flight's event may have from before: the one made from the
    // tracking id (which holds the times), and the identifier the flight carries.
    static QStringList formerUidsFor(const TripFlight& flight);

    // The event written into a given calendar, whatever CalendarSync says; the
    // uid, or null when nothing was written.
    QString addToCalendar(const TripFlight& flight, const Calendar& calendar);
    // The calendar by the rule: the writable calendar titled ChooseCalendar, else
    // the default one. `remember` stores the default's title while ChooseCalendar
    // is unset.
    std::optional<Calendar> chosenCalendar(bool remember) const;

    Event eventFor(const TripFlight& flight) const;
    // The airport's zone name from the reference table; empty when unknown.
    QString zoneOf(const QString& airportCode) const;

    // The settings screen's runs over the trip list (trips that did not come from
    // TripIt): every flight gets its event, or every flight's event is removed
    // (identifiers kept). The events are made here; their files are written by
    // the worker after these calls return. The rows are not stored again: they
    // keep nothing of the event (its uid comes from the row).
    //
    // From the moment a run is handed over until the last one handed over has
    // written every file, "CalendarRunPending" is stored: a run that a kill or a
    // failed write cut short is run again at the next start (finishPendingRun).
    // `done` hears on the window's thread, while `context` lives, whether the
    // run wrote (or removed) every file.
    using RunDone = std::function<void(bool whole)>;
    void exportAll(TripsService& trips, QObject* context = nullptr, RunDone done = {});
    void removeAll(const TripsService& trips, QObject* context = nullptr, RunDone done = {});
    // The start's step: the run that did not finish is run again, the one that
    // CalendarSync now asks for (the export, or the removal).
    void finishPendingRun(TripsService& trips);
    static bool isRunPending();

    // Whether the worker still has files to write, and waiting until it has none.
    static bool isWriting();
    static void wait();

    static bool exportIsOn();

private:
    // `full`: the run writes (or removes) every event the export asks for, and the
    // ones of flights that have gone. `write` calls its `markDurable` before it
    // puts a file in place or removes one: it waits until the run's pending mark,
    // stored meanwhile by the window's thread, is on the disk.
    using Write = std::function<bool(CalendarStore&, const std::function<void()>& markDurable)>;
    void post(Write write, QObject* context, RunDone done, bool full = false);
    QString rootPath() const;
    QString root_;
    mutable QHash<QString, QString> zones_;
};

}  // namespace jl::calendar

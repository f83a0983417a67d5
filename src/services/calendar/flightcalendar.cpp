#include "services/calendar/flightcalendar.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QPointer>
#include <QSet>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "core/appstate.h"
#include "core/codelookups.h"
#include "core/flightobject.h"
#include "core/localstore.h"
#include "core/servicevalues.h"
#include "core/tripmodel.h"
#include "core/tripstore.h"
#include "platform/foundation/numbers.h"
#include "platform/foundation/strings.h"
#include "platform/foundation/userdefaults.h"
#include "services/trips/tripsservice.h"

namespace jl::calendar {

namespace {
const QString kCalendarSync = QStringLiteral("CalendarSync");
const QString kChooseCalendar = QStringLiteral("ChooseCalendar");
const QString kRunPending = QStringLiteral("CalendarRunPending");
// The events of flights that left the user's trips, while their removal has not
// been seen to finish: the next whole run removes them too.
const QString kRemovalsPending = QStringLiteral("CalendarRemovalsPending");

// The runs handed to the worker so far, the last one of them that wrote every
// event (or removed every one) the export asks for, and the last one that did not
// finish (window's thread only). Only the end of the last run posted clears the
// pending mark, and only when no run failed since the last whole one was posted.
quint64 g_runsPosted = 0;
quint64 g_lastFullRun = 0;
quint64 g_lastFailedRun = 0;
// A mark left by an earlier process: only a whole run of everything clears it.
bool g_inheritedPending = false;

QStringList pendingRemovals() {
    return UserDefaults::standard().objectForKey(kRemovalsPending).toStringList();
}

// A wall-clock reading in a zone the reference table does not know: turned into
// UTC with the airport's offset from the answer when there is one.
QDateTime toUtcWith(const QDateTime& wall, const QString& offsetHours) {
    bool ok = false;
    const double hours = offsetHours.toDouble(&ok);
    // An offset no whole number of seconds holds is no offset.
    const std::optional<qint64> toUtc = ok ? checkedInteger<qint64>(-hours * 3600) : std::nullopt;
    if (!toUtc) return wall;
    return wall.addSecs(*toUtc);
}

// The calendar's file work, off the window's thread: one job after another, in
// the order they were handed over. Lives as long as the process; at its end the
// jobs still waiting are done before it goes.
class Worker {
public:
    static Worker& shared() {
        static Worker worker;
        return worker;
    }
    ~Worker() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }
    void post(std::function<void()> job) {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(job));
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        wake_.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        idle_.wait(lock, [this] { return jobs_.empty() && !running_; });
    }
    bool busy() {
        std::lock_guard<std::mutex> lock(mutex_);
        return !jobs_.empty() || running_;
    }

private:
    void run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) return;
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            running_ = true;
            lock.unlock();
            job();
            lock.lock();
            running_ = false;
            if (jobs_.empty()) idle_.notify_all();
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<std::function<void()>> jobs_;
    std::thread thread_;
    bool running_ = false, stopping_ = false;
};

// A text for a uid: letters and digits only.
QString plain(const QString& text) {
    QString out;
    for (QChar c : text)
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
            (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
            (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            out += c;
    return out;
}

// The uid earlier versions made from the tracking id (the flight's airline,
// number, airports and times); empty when a part is missing.
QString trackingUid(const TripFlight& f) {
    TripFlight copy;
    copy.AirlineCode = f.AirlineCode;
    copy.FlightNumber = f.FlightNumber;
    copy.AirportCode = f.AirportCode;
    copy.DAirportCode = f.DAirportCode;
    copy.DepartureDate = f.DepartureDate;
    copy.ArrivalDate = f.ArrivalDate;
    copy.updateTrackingId();
    if (copy.trackingId.isEmpty()) return {};
    return QStringLiteral("flight-") +
           QString::fromLatin1(
               QCryptographicHash::hash(copy.trackingId.toUtf8(), QCryptographicHash::Sha1)
                   .toHex()) +
           QStringLiteral("@jetlore");
}

}  // namespace

FlightCalendar::FlightCalendar(QString root) : root_(std::move(root)) {}

QString FlightCalendar::rootPath() const {
    return root_.isEmpty() ? CalendarStore::configuredRoot() : root_;
}

CalendarStore FlightCalendar::store() const {
    CalendarStore s(rootPath());
    s.ensureCalendar();
    return s;
}

bool FlightCalendar::isWriting() { return Worker::shared().busy(); }

void FlightCalendar::wait() { Worker::shared().wait(); }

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
    if (f.rowId > 0)
        return QStringLiteral("trip-flight-%1-%2%3@jetlore")
            .arg(f.rowId)
            .arg(plain(f.AirlineCode))
            .arg(service::intValue(f.FlightNumber));
    const QString tracking = trackingUid(f);
    if (!tracking.isEmpty()) return tracking;
    if (CalendarStore::isSafeUid(f.CalenadrIdentifier)) return f.CalenadrIdentifier;
    return CalendarStore::newUid();
}

QStringList FlightCalendar::formerUidsFor(const TripFlight& f) {
    const QString uid = uidFor(f);
    QStringList out;
    for (const QString& name : {trackingUid(f), f.CalenadrIdentifier})
        if (!name.isEmpty() && name != uid && !out.contains(name) && CalendarStore::isSafeUid(name))
            out << name;
    return out;
}

QString FlightCalendar::addToCalendar(const TripFlight& flight, const Calendar& calendar) {
    const Event e = eventFor(flight);
    wait();
    CalendarStore s = store();
    if (!s.save(e, calendar)) return {};
    s.removeAll(formerUidsFor(flight));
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
    wait();
    store().remove(identifier);
}

void FlightCalendar::removeEventFor(const TripFlight& flight) {
    wait();
    store().removeAll(QStringList{uidFor(flight)} + formerUidsFor(flight));
}

void FlightCalendar::flightsMoved(const QList<std::shared_ptr<TripFlight>>& left,
                                  const QList<std::shared_ptr<TripFlight>>& arrived) {
    QStringList gone;
    for (const auto& flight : left)
        if (flight) gone << uidFor(*flight) << formerUidsFor(*flight);
    std::optional<Calendar> calendar;
    if (!arrived.isEmpty() && exportIsOn()) calendar = chosenCalendar(true);
    QList<Event> events;
    QStringList former;
    if (calendar) {
        for (const auto& flight : arrived) {
            if (!flight) continue;
            former << formerUidsFor(*flight);
            events << eventFor(*flight);
        }
    }
    if (gone.isEmpty() && events.isEmpty()) return;
    if (!gone.isEmpty()) {
        // Kept until a run has removed them: a kill or a failed removal leaves them
        // for the next start's run.
        QStringList pending = pendingRemovals();
        for (const QString& uid : gone)
            if (!pending.contains(uid)) pending << uid;
        UserDefaults::standard().setObject(kRemovalsPending, pending);
    }
    // The events that went first: a flight that left one row for another keeps one.
    post(
        [calendar, events, gone, former](CalendarStore& s,
                                         const std::function<void()>& markDurable) {
            markDurable();
            bool whole = s.removeAll(gone);
            if (!calendar || events.isEmpty()) return whole;
            bool saved = false;
            s.saveAll(events, *calendar, &saved);
            return s.removeAll(former) && saved && whole;
        },
        nullptr, {});
}

void FlightCalendar::exportAll(TripsService& tripsService, QObject* context, RunDone done) {
    const auto calendar = chosenCalendar(false);
    if (!calendar) return;
    QList<Event> events;
    QStringList former;
    // A zone's first event has the zone's definition made meanwhile, while the
    // other events are made and the worker makes their files.
    QSet<QString> zones;
    for (const auto& trip : tripsService.trips()) {
        if (!trip || trip->isTripit) continue;
        for (const auto& flight : trip->tripFlights) {
            if (!flight) continue;
            former << formerUidsFor(*flight);
            events << eventFor(*flight);
            const Event& e = events.last();
            flight->CalenadrIdentifier = e.uid;
            const qsizetype seen = zones.size();
            for (const QString& zone : {e.startZone, e.endZone})
                if (!zone.isEmpty()) zones.insert(zone);
            if (zones.size() > seen) CalendarStore::prepareZones(e);
        }
    }
    // The events of flights that have gone, unless a listed flight has the name now.
    QSet<QString> written;
    for (const Event& e : events) written.insert(e.uid);
    for (const QString& uid : pendingRemovals())
        if (!written.contains(uid)) former << uid;
    // The new files first, then the old names: a kill in between leaves an event
    // too many until the next run, never a flight without one.
    post(
        [calendar = *calendar, events, former](CalendarStore& s,
                                               const std::function<void()>& markDurable) {
            // The texts are made and the temporaries written while the mark is
            // stored; the files are put in place once it is durable.
            bool whole = false;
            s.saveAll(events, calendar, &whole, markDurable);
            markDurable();
            return s.removeAll(former) && whole;
        },
        context, std::move(done), true);
}

void FlightCalendar::removeAll(const TripsService& tripsService, QObject* context, RunDone done) {
    QStringList uids;
    for (const auto& trip : tripsService.trips()) {
        if (!trip || trip->isTripit) continue;
        for (const auto& flight : trip->tripFlights)
            if (flight) uids << uidFor(*flight) << formerUidsFor(*flight);
    }
    uids << pendingRemovals();
    post(
        [uids](CalendarStore& s, const std::function<void()>& markDurable) {
            markDurable();
            return s.removeAll(uids);
        },
        context, std::move(done), true);
}

void FlightCalendar::post(Write write, QObject* context, RunDone done, bool full) {
    // Stored durably before the first file is put in place or removed: a kill from
    // there on finds the mark. The worker starts first and makes what it may
    // meanwhile (the texts, the temporaries, which no reader takes for events).
    auto& defaults = UserDefaults::standard();
    if (g_runsPosted == 0) g_inheritedPending = defaults.boolForKey(kRunPending);
    defaults.setBool(kRunPending, true);
    auto stored = std::make_shared<std::promise<void>>();
    std::shared_future<void> durable = stored->get_future().share();
    const quint64 run = ++g_runsPosted;
    if (full) {
        g_lastFullRun = run;
        g_inheritedPending = false;
    }
    QPointer<QObject> hearer = context;
    const bool heard = bool(done);
    Worker::shared().post([root = rootPath(), write = std::move(write), done = std::move(done),
                           hearer, heard, run, durable] {
        CalendarStore s(root);
        const bool whole = write(s, [&durable] { durable.wait(); });
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return;  // the process ends: the mark stays for the next start
        QMetaObject::invokeMethod(
            app,
            [whole, run, done, hearer, heard] {
                if (!whole) g_lastFailedRun = run;
                if (whole && run == g_runsPosted && !g_inheritedPending &&
                    (g_lastFailedRun == 0 || g_lastFailedRun < g_lastFullRun)) {
                    UserDefaults::standard().removeObject(kRunPending);
                    UserDefaults::standard().removeObject(kRemovalsPending);
                    UserDefaults::standard().synchronize();
                }
                if (heard && hearer) done(whole);
            },
            Qt::QueuedConnection);
    });
    defaults.synchronize();
    stored->set_value();
}

bool FlightCalendar::isRunPending() { return UserDefaults::standard().boolForKey(kRunPending); }

void FlightCalendar::finishPendingRun(TripsService& trips) {
    if (!isRunPending()) return;
    if (exportIsOn())
        exportAll(trips);
    else
        removeAll(trips);
}

}  // namespace jl::calendar

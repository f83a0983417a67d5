#pragma once
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace jl::calendar {

// One calendar: a folder under the calendar root holding a "displayname" file and
// one "<uid>.ics" file per event (the vdir layout that khal and vdirsyncer read,
// so that the folders can be synchronised with a CalDAV server).
struct Calendar {
    QString folder;  // the folder's name under the root
    QString title;   // the displayname, else the folder's name
    QString path;    // the folder itself
    bool writable = false;
};

// One event as the export writes it. Start and end are wall-clock readings (the
// time spec is ignored) in the named zones; an empty zone means UTC. An event
// without an end (a flight filed without its arrival) is written with its start
// only, which calendars show as an event at that moment.
struct Event {
    QString uid;
    QString summary;
    QString notes;
    QDateTime start, end;
    QString startZone, endZone;
};

// The calendar folders. Events are written and read as iCalendar through libical;
// folders are made owner-only, files are written through a temporary file and an
// atomic rename, and nothing is opened through a symbolic link. A store object may
// be used on any one thread at a time.
class CalendarStore {
public:
    explicit CalendarStore(QString root);

    // The user's root: the setting "calendar/root", else "calendars" in the
    // documents folder.
    static QString configuredRoot();
    const QString& root() const { return root_; }

    // A first run: makes the root and one writable calendar when the root holds none.
    bool ensureCalendar();

    // The calendars in folder-name order (the store's order).
    QList<Calendar> calendars() const;
    QList<Calendar> writableCalendars() const;
    // The setting "calendar/default" (a title) when it names a writable calendar,
    // else the first writable one.
    std::optional<Calendar> defaultCalendar() const;
    std::optional<Calendar> writableCalendarTitled(const QString& title) const;

    // Writes the event into the calendar, replacing any event with the same uid in
    // every calendar (one event per uid). Answers false when nothing was written.
    bool save(const Event& event, const Calendar& calendar);
    // The same for many events, made durable together (files::AtomicBatch): the
    // uids written. Temporaries an earlier, killed run left in the calendar go.
    // `whole` tells whether every event that has a file was written (false: a
    // write failed, the disk full, say); an event without a start has none.
    // `beforePlacing`, when given, is called once the temporaries are written and
    // before the first file is put in place (it may wait for something that must
    // be durable first).
    QStringList saveAll(const QList<Event>& events, const Calendar& calendar, bool* whole = nullptr,
                        const std::function<void()>& beforePlacing = {});
    // Removes the event; an event that is not there is no error (true).
    bool remove(const QString& uid);
    bool removeAll(const QStringList& uids);
    // The event with that uid and the calendar holding it.
    std::optional<Event> find(const QString& uid, Calendar* holder = nullptr) const;
    QList<Event> events(const Calendar& calendar) const;

    // Whether a text may serve as a uid and file name: letters, digits, "-", "_",
    // "." and "@", not starting with a dot, at most 200 characters.
    static bool isSafeUid(const QString& uid);
    static QString newUid();

    // The iCalendar text of one event, and its reading (nothing when unreadable).
    static QByteArray toICalendar(const Event& event);
    // Starts making, on a thread of its own, what the event's text will take of its
    // zones' definitions, and returns: the first use of a zone in a process reads
    // and converts the system's file of it (1-4 ms each), which then happens while
    // the caller goes on.
    static void prepareZones(const Event& event);
    static std::optional<Event> fromICalendar(const QByteArray& text);

private:
    QString eventPath(const Calendar& calendar, const QString& uid) const;
    QString root_;
    // The calendars as last listed; a store object lives for one run.
    mutable std::optional<QList<Calendar>> listed_;
};

}  // namespace jl::calendar

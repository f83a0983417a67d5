#include "services/calendar/calendarstore.h"

#include <dirent.h>
#include <libical/ical.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QThreadPool>
#include <QUuid>
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/privatefiles.h"
#include "platform/foundation/userdefaults.h"

namespace jl::calendar {

namespace {

constexpr qint64 kMaxEventBytes = 1 << 20;
const QString kDisplayName = QStringLiteral("displayname");
const QString kIcsSuffix = QStringLiteral(".ics");

constexpr QFileDevice::Permissions kOwnerFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Makes a folder (and its parents) owner-only; a symbolic link in its place fails.
bool makeFolder(const QString& path) {
    const QFileInfo info(path);
    if (info.isSymLink()) return false;
    if (!info.exists() && !QDir().mkpath(path)) return false;
    if (!QFileInfo(path).isDir()) return false;
    return QFile::setPermissions(path, kOwnerFolder) || QFileInfo(path).isDir();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    if (QFileInfo(path).isSymLink()) return false;
    return files::writeAtomically(path, bytes);
}

// Beyond this many names to remove, a calendar's folder is listed once.
constexpr qsizetype kListedAbove = 16;

// Every name in a folder (files, links and all), or nothing when it cannot be read.
std::optional<QSet<QString>> namesIn(const QString& folder) {
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) return {};
    QSet<QString> names;
    while (const dirent* e = ::readdir(dir)) names.insert(QFile::decodeName(e->d_name));
    ::closedir(dir);
    return names;
}

// Whether a name is a batch's temporary: ".<uid>.ics." and six random characters
// (in any case, as a folder's name filter matches).
bool isLeftover(const QString& name) {
    const qsizetype n = name.size();
    return n >= 12 && name.startsWith(QLatin1Char('.')) &&
           QStringView(name).sliced(n - 11, 5).compare(QLatin1String(".ics."),
                                                       Qt::CaseInsensitive) == 0;
}

// Removes what a killed batch left in a calendar: its temporaries, which no reader
// takes for events. The names are matched here rather than by a name filter, whose
// pattern the first export of a process would compile first.
void removeLeftovers(const QString& folder) {
    const QStringList names =
        QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString& name : names)
        if (isLeftover(name)) QFile::remove(QDir(folder).filePath(name));
}

// A regular file, not through a link, up to the cap.
std::optional<QByteArray> readFile(const QString& path) {
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile() || info.size() > kMaxEventBytes) return {};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.read(kMaxEventBytes);
}

// Write permission as the folder's mode gives it, also for a user whom the system
// would let write anyway (root): a calendar the user made read-only stays so.
bool folderWritable(const QFileInfo& info) {
    if (!info.isDir() || info.isSymLink() || !info.isWritable()) return false;
    if (info.ownerId() == uint(::geteuid())) return info.permission(QFileDevice::WriteOwner);
    if (info.groupId() == uint(::getegid())) return info.permission(QFileDevice::WriteGroup);
    return info.permission(QFileDevice::WriteOther);
}

icaltimetype wallTime(const QDateTime& t, bool utc) {
    icaltimetype v = icaltime_null_time();
    const QDate d = t.date();
    const QTime c = t.time();
    v.year = d.year();
    v.month = d.month();
    v.day = d.day();
    v.hour = c.hour();
    v.minute = c.minute();
    v.second = c.second();
    v.is_date = 0;
    if (utc) v.zone = icaltimezone_get_utc_timezone();
    return v;
}

// A zone's definition as kept: the zone, and the first and last years it covers.
struct ZoneSpan {
    QString zone;
    int from = 0, to = 0;
    bool operator==(const ZoneSpan&) const = default;
};
size_t qHash(const ZoneSpan& k, size_t seed = 0) { return qHashMulti(seed, k.zone, k.from, k.to); }

// What every event file shares, serialised by libical once and kept: the
// calendar's opening (its version and product lines) and the zones' definitions.
// libical finds a built-in zone by going through every zone it knows and holds
// its whole history, so each zone is looked up once and its definition trimmed
// and serialised once per span of years; serialising those definitions again for
// every event was most of the work of writing one. An event file is the opening,
// its zones, its own event and the calendar's closing line, as libical writes a
// calendar holding them. Shared by every thread that writes events, and kept to
// the end of the process (the calendar's worker may still write while it ends).
class SharedParts {
public:
    static SharedParts& shared() {
        static SharedParts* parts = new SharedParts;
        return *parts;
    }
    const QByteArray& opening() const { return opening_; }
    static QByteArray closing() { return QByteArrayLiteral("END:VCALENDAR\r\n"); }
    bool isKnown(const QString& zone) {
        if (zone.isEmpty()) return false;
        std::lock_guard<std::mutex> lock(mutex_);
        return builtin(zone) != nullptr;
    }
    // The zone's definition with its name as its TZID, trimmed to the years from
    // the start of `from`'s to the end of the year after `to`'s; empty for an
    // unknown zone.
    QByteArray zoneText(const QString& zone, const icaltimetype& from, const icaltimetype& to) {
        std::lock_guard<std::mutex> lock(mutex_);
        const ZoneSpan key{zone, from.year, to.year};
        auto hit = zones_.constFind(key);
        if (hit != zones_.constEnd()) return *hit;
        icaltimezone* z = builtin(zone);
        icalcomponent* source = z ? icaltimezone_get_component(z) : nullptr;
        if (!source) return {};
        icalcomponent* vtz = icalcomponent_new_clone(source);
        icaltimetype start = from, end = to;
        start.month = end.month = 1, start.day = end.day = 1;
        start.hour = start.minute = start.second = end.hour = end.minute = end.second = 0;
        end.year += 2;
        icaltimezone_truncate_vtimezone(vtz, start, end, 1);
        icalproperty* id = icalcomponent_get_first_property(vtz, ICAL_TZID_PROPERTY);
        if (id) icalproperty_set_tzid(id, zone.toUtf8().constData());
        const QByteArray text = serialised(vtz);
        icalcomponent_free(vtz);
        return *zones_.insert(key, text);
    }
    // A component as libical writes it; the component is left as it is.
    static QByteArray serialised(icalcomponent* c) {
        char* text = icalcomponent_as_ical_string_r(c);
        QByteArray out(text);
        free(text);
        return out;
    }

private:
    SharedParts() {
        icalcomponent* cal = icalcomponent_new_vcalendar();
        icalcomponent_add_property(cal, icalproperty_new_version("2.0"));
        icalcomponent_add_property(cal, icalproperty_new_prodid("-//Jetlore//Flight calendar//EN"));
        opening_ = serialised(cal);
        icalcomponent_free(cal);
        opening_.chop(closing().size());
    }
    icaltimezone* builtin(const QString& zone) {
        auto hit = known_.constFind(zone);
        if (hit == known_.constEnd())
            hit = known_.insert(zone, icaltimezone_get_builtin_timezone(zone.toUtf8().constData()));
        return *hit;
    }
    std::mutex mutex_;
    QByteArray opening_;
    QHash<QString, icaltimezone*> known_;
    QHash<ZoneSpan, QByteArray> zones_;
};

bool knownZone(const QString& zone) { return SharedParts::shared().isKnown(zone); }

icalproperty* timeProperty(bool start, const QDateTime& t, const QString& zone) {
    const bool utc = !knownZone(zone);
    const icaltimetype v = wallTime(t, utc);
    icalproperty* p = start ? icalproperty_new_dtstart(v) : icalproperty_new_dtend(v);
    if (!utc) icalproperty_add_parameter(p, icalparameter_new_tzid(zone.toUtf8().constData()));
    return p;
}

QString textOf(icalcomponent* c, icalproperty_kind kind) {
    icalproperty* p = icalcomponent_get_first_property(c, kind);
    if (!p) return {};
    const char* v = kind == ICAL_SUMMARY_PROPERTY       ? icalproperty_get_summary(p)
                    : kind == ICAL_DESCRIPTION_PROPERTY ? icalproperty_get_description(p)
                                                        : icalproperty_get_uid(p);
    return v ? QString::fromUtf8(v) : QString();
}

void readTime(icalcomponent* c, icalproperty_kind kind, QDateTime* out, QString* zone) {
    icalproperty* p = icalcomponent_get_first_property(c, kind);
    if (!p) return;
    const icaltimetype v =
        kind == ICAL_DTSTART_PROPERTY ? icalproperty_get_dtstart(p) : icalproperty_get_dtend(p);
    if (icaltime_is_null_time(v) || !icaltime_is_valid_time(v)) return;
    *out = QDateTime(QDate(v.year, v.month, v.day), QTime(v.hour, v.minute, v.second), Qt::UTC);
    icalparameter* tz = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER);
    *zone = tz ? QString::fromUtf8(icalparameter_get_tzid(tz)) : QString();
}

// The texts of a batch's events, made in order by a thread of its own while the
// caller writes the files of those made before. A text the thread has not begun
// when the caller asks for it is made by the caller itself, and the thread goes on
// after it: the caller never waits for the thread to start, and the two share the
// making when the files are written faster than the texts are made (waiting for
// each text instead, the first export of a process spent 2-3 ms asleep between
// its files, docs/performance.md).
class TextMaker {
public:
    explicit TextMaker(const QList<Event>& events)
        : events_(events), texts_(size_t(events.size())) {
        if (events_.size() > 1) thread_ = std::thread([this] { run(); });
    }
    ~TextMaker() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        if (thread_.joinable()) thread_.join();
    }
    TextMaker(const TextMaker&) = delete;
    TextMaker& operator=(const TextMaker&) = delete;

    // The text of event i (empty when it cannot be written). Asked in rising order.
    QByteArray take(qsizetype i) {
        if (!thread_.joinable()) return CalendarStore::toICalendar(events_[i]);
        std::unique_lock<std::mutex> lock(mutex_);
        if (begun_ <= i) {
            begun_ = i + 1;
            lock.unlock();
            return CalendarStore::toICalendar(events_[i]);
        }
        made_.wait(lock, [&] { return madeUpTo_ > i; });
        return std::move(texts_[size_t(i)]);
    }

private:
    void run() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stopping_ && begun_ < events_.size()) {
            const qsizetype i = begun_++;
            lock.unlock();
            QByteArray text = CalendarStore::toICalendar(events_[i]);
            lock.lock();
            texts_[size_t(i)] = std::move(text);
            madeUpTo_ = i + 1;
            made_.notify_one();
        }
    }
    const QList<Event>& events_;
    std::vector<QByteArray> texts_;
    std::mutex mutex_;
    std::condition_variable made_;
    // The events below begun_ are being made or made; those the thread made below
    // madeUpTo_ are ready (the thread makes its texts in order, and the caller
    // only waits for a text the thread began).
    qsizetype begun_ = 0, madeUpTo_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace

CalendarStore::CalendarStore(QString root) : root_(std::move(root)) {}

QString CalendarStore::configuredRoot() {
    const QString set = UserDefaults::standard().stringForKey(QStringLiteral("calendar/root"));
    return set.isEmpty() ? Paths::inDocuments(QStringLiteral("calendars")) : set;
}

bool CalendarStore::ensureCalendar() {
    if (!makeFolder(root_)) return false;
    listed_.reset();
    if (!calendars().isEmpty()) return true;
    listed_.reset();
    const QString folder = QDir(root_).filePath(QStringLiteral("jetlore"));
    return makeFolder(folder) &&
           writeFile(QDir(folder).filePath(kDisplayName), QByteArrayLiteral("Jetlore\n"));
}

QList<Calendar> CalendarStore::calendars() const {
    if (listed_) return *listed_;
    QList<Calendar> out;
    const QFileInfo rootInfo(root_);
    if (rootInfo.isSymLink() || !rootInfo.isDir()) return out;
    QDir dir(root_);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& e : entries) {
        if (e.fileName().startsWith(QLatin1Char('.'))) continue;
        Calendar c;
        c.folder = e.fileName();
        c.path = e.absoluteFilePath();
        c.writable = folderWritable(e);
        if (const auto name = readFile(QDir(c.path).filePath(kDisplayName)))
            c.title = QString::fromUtf8(*name).trimmed();
        if (c.title.isEmpty()) c.title = c.folder;
        out << c;
    }
    listed_ = out;
    return out;
}

QList<Calendar> CalendarStore::writableCalendars() const {
    QList<Calendar> out;
    for (const Calendar& c : calendars())
        if (c.writable) out << c;
    return out;
}

std::optional<Calendar> CalendarStore::writableCalendarTitled(const QString& title) const {
    for (const Calendar& c : calendars())
        if (c.writable && c.title == title) return c;
    return {};
}

std::optional<Calendar> CalendarStore::defaultCalendar() const {
    const QString wanted =
        UserDefaults::standard().stringForKey(QStringLiteral("calendar/default"));
    const QList<Calendar> all = writableCalendars();
    for (const Calendar& c : all)
        if (!wanted.isEmpty() && c.title == wanted) return c;
    if (all.isEmpty()) return {};
    return all.first();
}

bool CalendarStore::isSafeUid(const QString& uid) {
    if (uid.isEmpty() || uid.size() > 200 || uid.startsWith(QLatin1Char('.'))) return false;
    return std::all_of(uid.begin(), uid.end(), [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
               (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
               (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') ||
               c == QLatin1Char('_') || c == QLatin1Char('.') || c == QLatin1Char('@');
    });
}

QString CalendarStore::newUid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral("@jetlore");
}

QString CalendarStore::eventPath(const Calendar& calendar, const QString& uid) const {
    return QDir(calendar.path).filePath(uid + kIcsSuffix);
}

bool CalendarStore::save(const Event& event, const Calendar& calendar) {
    return saveAll({event}, calendar).size() == 1;
}

QStringList CalendarStore::saveAll(const QList<Event>& events, const Calendar& calendar,
                                   bool* whole, const std::function<void()>& beforePlacing) {
    if (whole) *whole = calendar.writable || events.isEmpty();
    if (!calendar.writable || events.isEmpty()) return {};
    // The texts are begun first, and the files of the first events are made while
    // they are: the first texts of a process wait for libical's zones.
    TextMaker texts(events);
    removeLeftovers(calendar.path);
    files::AtomicBatch batch;
    QHash<QString, QString> uidOfPath;
    // One file per uid, never where a link lies; an event without a start has none.
    auto targetOf = [&](const Event& event) -> QString {
        if (!isSafeUid(event.uid) || !event.start.isValid()) return {};
        const QString target = eventPath(calendar, event.uid);
        if (QFileInfo(target).isSymLink() || uidOfPath.contains(target)) return {};
        return target;
    };
    struct Ahead {
        qsizetype event;
        int file;
        QString target;
    };
    std::vector<Ahead> ahead;
    qsizetype next = 0;
    for (; next < events.size() && ahead.size() < files::AtomicBatch::kKeptOpen; ++next) {
        const QString target = targetOf(events[next]);
        if (target.isEmpty()) continue;
        const int file = batch.open(target);
        if (file < 0) {
            if (whole) *whole = false;
            continue;
        }
        uidOfPath.insert(target, events[next].uid);
        ahead.push_back({next, file, target});
    }
    for (const Ahead& a : ahead) {
        const QByteArray text = texts.take(a.event);
        if (!text.isEmpty() && batch.write(a.file, text)) continue;
        if (whole && !text.isEmpty()) *whole = false;
        uidOfPath.remove(a.target);
    }
    for (; next < events.size(); ++next) {
        const QString target = targetOf(events[next]);
        if (target.isEmpty()) continue;
        const QByteArray text = texts.take(next);
        if (text.isEmpty()) continue;
        if (!batch.add(target, text)) {
            if (whole) *whole = false;
            continue;
        }
        uidOfPath.insert(target, events[next].uid);
    }
    QStringList written;
    const qsizetype added = batch.size();
    if (beforePlacing) beforePlacing();
    const QStringList committed = batch.commit();
    if (whole && committed.size() < added) *whole = false;
    for (const QString& path : committed) written << uidOfPath.value(path);
    // One event per uid: a copy in another calendar goes.
    QStringList others;
    for (const Calendar& c : calendars())
        if (c.path != calendar.path) others << c.path;
    for (const QString& folder : others) {
        bool removed = false;
        for (const QString& uid : written) {
            const QString other = QDir(folder).filePath(uid + kIcsSuffix);
            if (files::exists(other)) removed = QFile::remove(other) || removed;
        }
        if (removed) files::syncFolder(folder);
    }
    return written;
}

bool CalendarStore::remove(const QString& uid) { return removeAll({uid}); }

bool CalendarStore::removeAll(const QStringList& uids) {
    bool ok = true;
    for (const Calendar& c : calendars()) {
        // Many names are looked for in one listing of the folder, not one by one
        // (200 looked for one by one took 2 ms of an export; docs/performance.md).
        const std::optional<QSet<QString>> present =
            uids.size() > kListedAbove ? namesIn(c.path) : std::nullopt;
        bool removed = false;
        for (const QString& uid : uids) {
            if (!isSafeUid(uid) || (present && !present->contains(uid + kIcsSuffix))) continue;
            const QString path = eventPath(c, uid);
            if (!present && !files::exists(path)) continue;
            const bool gone = QFile::remove(path);
            ok = gone && ok;
            removed = gone || removed;
        }
        if (removed) files::syncFolder(c.path);
    }
    return ok;
}

std::optional<Event> CalendarStore::find(const QString& uid, Calendar* holder) const {
    if (!isSafeUid(uid)) return {};
    for (const Calendar& c : calendars()) {
        const auto bytes = readFile(eventPath(c, uid));
        if (!bytes) continue;
        auto e = fromICalendar(*bytes);
        if (!e) continue;
        if (holder) *holder = c;
        return e;
    }
    return {};
}

QList<Event> CalendarStore::events(const Calendar& calendar) const {
    QList<Event> out;
    QDir dir(calendar.path);
    const QFileInfoList files =
        dir.entryInfoList({QStringLiteral("*.ics")}, QDir::Files | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& f : files)
        if (const auto bytes = readFile(f.absoluteFilePath()))
            if (auto e = fromICalendar(*bytes)) out << *e;
    return out;
}

namespace {
// The zones an event's text holds (those libical knows), and the span of its times.
QStringList zonesOf(const Event& event, icaltimetype* from, icaltimetype* to) {
    const bool ends = event.end.isValid();
    *from = wallTime(event.start, false);
    *to = wallTime(ends ? event.end : event.start, false);
    QStringList zones;
    for (const QString& z : {event.startZone, ends ? event.endZone : QString()})
        if (knownZone(z) && !zones.contains(z)) zones << z;
    return zones;
}
}  // namespace

void CalendarStore::prepareZones(const Event& event) {
    if (!event.start.isValid()) return;
    // One thread, so that the zones are made one after the other (libical loads
    // one zone at a time) in the order they were first seen.
    // A process that ends meanwhile waits for the zone being made.
    struct OneThread : QThreadPool {
        OneThread() { setMaxThreadCount(1); }
    };
    static OneThread pool;
    pool.start([event] {
        icaltimetype from, to;
        for (const QString& z : zonesOf(event, &from, &to))
            SharedParts::shared().zoneText(z, from, to);
    });
}

QByteArray CalendarStore::toICalendar(const Event& event) {
    if (!event.start.isValid()) return {};
    const bool ends = event.end.isValid();
    SharedParts& parts = SharedParts::shared();
    icaltimetype from, to;
    const QStringList zones = zonesOf(event, &from, &to);
    QByteArray out = parts.opening();
    // In the order libical writes a calendar's components: the last added first.
    for (auto z = zones.crbegin(); z != zones.crend(); ++z) out += parts.zoneText(*z, from, to);

    icalcomponent* ev = icalcomponent_new_vevent();
    icalcomponent_add_property(ev, icalproperty_new_uid(event.uid.toUtf8().constData()));
    const QDateTime now = Clock::nowUtc();
    icalcomponent_add_property(ev, icalproperty_new_dtstamp(wallTime(now, true)));
    icalcomponent_add_property(ev, timeProperty(true, event.start, event.startZone));
    // Without an end the event has no DTEND (nor DURATION): it ends where it starts.
    if (ends) icalcomponent_add_property(ev, timeProperty(false, event.end, event.endZone));
    icalcomponent_add_property(ev, icalproperty_new_summary(event.summary.toUtf8().constData()));
    if (!event.notes.isEmpty())
        icalcomponent_add_property(ev,
                                   icalproperty_new_description(event.notes.toUtf8().constData()));
    out += SharedParts::serialised(ev);
    icalcomponent_free(ev);
    out += SharedParts::closing();
    return out;
}

std::optional<Event> CalendarStore::fromICalendar(const QByteArray& text) {
    if (text.isEmpty() || text.size() > kMaxEventBytes) return {};
    icalcomponent* root = icalparser_parse_string(text.constData());
    if (!root) return {};
    icalcomponent* ev = icalcomponent_isa(root) == ICAL_VEVENT_COMPONENT
                            ? root
                            : icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT);
    std::optional<Event> out;
    if (ev) {
        Event e;
        e.uid = textOf(ev, ICAL_UID_PROPERTY);
        e.summary = textOf(ev, ICAL_SUMMARY_PROPERTY);
        e.notes = textOf(ev, ICAL_DESCRIPTION_PROPERTY);
        readTime(ev, ICAL_DTSTART_PROPERTY, &e.start, &e.startZone);
        readTime(ev, ICAL_DTEND_PROPERTY, &e.end, &e.endZone);
        if (!e.uid.isEmpty() && e.start.isValid()) out = e;
    }
    icalcomponent_free(root);
    return out;
}

}  // namespace jl::calendar

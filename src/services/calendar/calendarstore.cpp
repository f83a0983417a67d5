#include "services/calendar/calendarstore.h"

#include <libical/ical.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>
#include <algorithm>

#include "platform/foundation/clock.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/userdefaults.h"

namespace jl::calendar {

namespace {

constexpr qint64 kMaxEventBytes = 1 << 20;
const QString kDisplayName = QStringLiteral("displayname");
const QString kIcsSuffix = QStringLiteral(".ics");

constexpr QFileDevice::Permissions kOwnerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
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
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    if (!f.setPermissions(kOwnerFile)) {
        f.cancelWriting();
        return false;
    }
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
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

// The zone's definition with the given name as its TZID, trimmed to the years the
// event needs; nothing for an unknown zone.
icalcomponent* zoneComponent(const QString& zone, const icaltimetype& from,
                             const icaltimetype& to) {
    icaltimezone* z = icaltimezone_get_builtin_timezone(zone.toUtf8().constData());
    if (!z) return nullptr;
    icalcomponent* source = icaltimezone_get_component(z);
    if (!source) return nullptr;
    icalcomponent* vtz = icalcomponent_new_clone(source);
    icaltimetype start = from, end = to;
    start.month = 1, start.day = 1, start.hour = start.minute = start.second = 0;
    end.year += 1;
    icaltimezone_truncate_vtimezone(vtz, start, end, 1);
    icalproperty* id = icalcomponent_get_first_property(vtz, ICAL_TZID_PROPERTY);
    if (id) icalproperty_set_tzid(id, zone.toUtf8().constData());
    return vtz;
}

bool knownZone(const QString& zone) {
    return !zone.isEmpty() && icaltimezone_get_builtin_timezone(zone.toUtf8().constData());
}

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
    if (!isSafeUid(event.uid) || !calendar.writable) return false;
    const QByteArray text = toICalendar(event);
    if (text.isEmpty()) return false;
    const QString target = eventPath(calendar, event.uid);
    if (!writeFile(target, text)) return false;
    // One event per uid: a copy in another calendar goes.
    for (const Calendar& c : calendars()) {
        if (c.path == calendar.path) continue;
        const QString other = eventPath(c, event.uid);
        if (QFileInfo::exists(other)) QFile::remove(other);
    }
    return true;
}

bool CalendarStore::remove(const QString& uid) {
    if (!isSafeUid(uid)) return true;
    bool ok = true;
    for (const Calendar& c : calendars()) {
        const QString path = eventPath(c, uid);
        const QFileInfo info(path);
        if (info.exists() || info.isSymLink()) ok = QFile::remove(path) && ok;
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

QByteArray CalendarStore::toICalendar(const Event& event) {
    if (!event.start.isValid() || !event.end.isValid()) return {};
    icalcomponent* cal = icalcomponent_new_vcalendar();
    icalcomponent_add_property(cal, icalproperty_new_version("2.0"));
    icalcomponent_add_property(cal, icalproperty_new_prodid("-//Jetlore//Flight calendar//EN"));
    const icaltimetype from = wallTime(event.start, false);
    const icaltimetype to = wallTime(event.end, false);
    QStringList zones;
    for (const QString& z : {event.startZone, event.endZone})
        if (knownZone(z) && !zones.contains(z)) zones << z;
    for (const QString& z : zones)
        if (icalcomponent* vtz = zoneComponent(z, from, to)) icalcomponent_add_component(cal, vtz);

    icalcomponent* ev = icalcomponent_new_vevent();
    icalcomponent_add_property(ev, icalproperty_new_uid(event.uid.toUtf8().constData()));
    const QDateTime now = Clock::now().toUTC();
    icalcomponent_add_property(ev, icalproperty_new_dtstamp(wallTime(now, true)));
    icalcomponent_add_property(ev, timeProperty(true, event.start, event.startZone));
    icalcomponent_add_property(ev, timeProperty(false, event.end, event.endZone));
    icalcomponent_add_property(ev, icalproperty_new_summary(event.summary.toUtf8().constData()));
    if (!event.notes.isEmpty())
        icalcomponent_add_property(ev,
                                   icalproperty_new_description(event.notes.toUtf8().constData()));
    icalcomponent_add_component(cal, ev);
    char* text = icalcomponent_as_ical_string_r(cal);
    QByteArray out(text);
    free(text);
    icalcomponent_free(cal);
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

// jetlore-inspect share ANSWER.xml [--flight I] --form html|subject|text1|text2|text3
// jetlore-inspect calendar-event ANSWER.xml [--flight I]
//
// What the share item holds for one flight of an answer (the HTML text, the
// subject or one of the three short texts), and the iCalendar text the calendar
// export writes for it. Strings in keys mode; the airports are completed from the
// bundle's reference table as the detail screen does. Output is the text itself.
#include <QFile>
#include <QFileInfo>
#include <cstdio>

#include "commands.h"
#include "core/appstate.h"
#include "core/flightcard.h"
#include "core/tripmodel.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/device.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/strings.h"
#include "platform/sqlite/statement.h"
#include "services/calendar/flightcalendar.h"
#include "services/sharing/flightshare.h"
#include "services/status/statusservice.h"

namespace inspect {
namespace {

using namespace jl;

struct Loaded {
    AppDelegateState state;
    sql::Connection reference;
    std::shared_ptr<FlightObject> flight;
};

// Reads the answer and picks the flight; prints the reason and answers false.
bool load(const QString& file, int index, Loaded& out) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "jetlore-inspect: cannot read the answer file\n");
        return false;
    }
    const QByteArray bytes = f.read(64 * 1024 * 1024);
    StringTable::shared().setKeysMode(true);
    const QString path = Paths::inBundle(QStringLiteral("staticdb.sql"));
    if (QFileInfo::exists(path)) out.reference = sql::Connection::openReadOnly(path);
    out.state.staticdatabaseOverride = out.reference.handle();
    AppDelegateState::setShared(&out.state);
    StatusService status{out.state};
    // The flights in the order the answer lists them.
    const FlightList documentOrder = status.runOnAnswer(bytes);
    if (index < 0 || index >= documentOrder.size()) {
        std::fprintf(stderr, "jetlore-inspect: the answer has %d flights\n",
                     int(documentOrder.size()));
        return false;
    }
    out.flight = documentOrder.at(index);
    details::updateAirportData(*out.flight, out.reference.handle());
    return true;
}

// Parses "ANSWER.xml [--flight I]" plus the options `extra` names.
bool parse(const QStringList& args, QString* file, int* index, QString* form) {
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("--flight") && i + 1 < args.size()) {
            bool ok = false;
            *index = args.at(++i).toInt(&ok);
            if (!ok) return false;
        } else if (form && a == QLatin1String("--form") && i + 1 < args.size()) {
            *form = args.at(++i);
        } else if (a == QLatin1String("--tablet")) {
            DeviceProfile::current().family = DeviceFamily::Tablet;
        } else if (a == QLatin1String("--now") && i + 1 < args.size()) {
            const QDateTime t =
                QDateTime::fromString(args.at(++i), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            if (!t.isValid()) return false;
            Clock::setNow(t);
        } else if (a.startsWith(QLatin1String("--")) || !file->isEmpty()) {
            return false;
        } else {
            *file = a;
        }
    }
    return !file->isEmpty();
}

void print(const QString& text) {
    const QByteArray out = text.toUtf8() + (text.endsWith(QLatin1Char('\n')) ? "" : "\n");
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
}

}  // namespace

int cmdShare(const QStringList& args) {
    QString file, form;
    int index = 0;
    static const QStringList forms{"html", "subject", "text1", "text2", "text3"};
    if (!parse(args, &file, &index, &form) || !forms.contains(form)) {
        std::fprintf(stderr,
                     "jetlore-inspect: usage: share ANSWER.xml [--flight I] [--tablet] --form "
                     "html|subject|text1|text2|text3\n");
        return 1;
    }
    Loaded l;
    if (!load(file, index, l)) return 1;
    const bool tablet = DeviceProfile::current().isTablet();
    FlightObject& f = *l.flight;
    if (form == QLatin1String("html"))
        print(sharing::htmlText(f, tablet));
    else if (form == QLatin1String("subject"))
        print(sharing::subject(f));
    else
        print(sharing::shortText(f, tablet, form.right(1).toInt()));
    AppDelegateState::setShared(nullptr);
    return 0;
}

int cmdCalendarEvent(const QStringList& args) {
    QString file;
    int index = 0;
    if (!parse(args, &file, &index, nullptr)) {
        std::fprintf(stderr, "jetlore-inspect: usage: calendar-event ANSWER.xml [--flight I]\n");
        return 1;
    }
    Loaded l;
    if (!load(file, index, l)) return 1;
    FlightObject& f = *l.flight;
    TripFlight t;
    t.City = f.City;
    t.DCity = f.DCity;
    t.AirlineName = f.AirlineName;
    t.AirlineCode = f.AirlineCode;
    t.FlightNumber = f.FlightNumber;
    t.AirportCode = f.AirportCode;
    t.DAirportCode = f.DAirportCode;
    t.DepartureDate = f.depDate();
    t.ArrivalDate = f.arrDate();
    t.qzobj = l.flight;
    t.updateTrackingId();
    calendar::FlightCalendar exporter;
    print(QString::fromUtf8(calendar::CalendarStore::toICalendar(exporter.eventFor(t))));
    AppDelegateState::setShared(nullptr);
    return 0;
}

}  // namespace inspect

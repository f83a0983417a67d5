// jetlore-inspect answer FILE [--verify] [--now T] [--query-kind K] [--departure-type D]
// jetlore-inspect url --kind K [--airline AC] [--number N] [--from CODE] [--to CODE]
//                     [--date yyyy-MM-dd] [--window P] [--arrivals] [--now T]
// jetlore-inspect archive-flight ANSWER.xml OUT
//
// The status query road seen from outside: what the answer parsers and the answer
// assembly make of an answer file (string table in keys mode), the query text a
// search screen sends with its history-cache key, and a flight's keyed archive.
// The query texts carry the built-in stand-in logins only: this tool never reads a
// deployment file.
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

#include "commands.h"
#include "core/appstate.h"
#include "core/historyobj.h"
#include "core/queryformat.h"
#include "core/recordjson.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/strings.h"
#include "platform/sqlite/statement.h"
#include "services/status/statusservice.h"

namespace inspect {
namespace {

using namespace jl;

// Returns the exit status 1 itself, so a command can report a problem and leave in one statement.
// The message goes to stderr, which keeps stdout for results.
int fail(const QString& message) {
    std::fprintf(stderr, "jetlore-inspect: %s\n", qPrintable(message));
    return 1;
}

void printJson(const QJsonObject& o) {
    const QByteArray bytes = QJsonDocument(o).toJson(QJsonDocument::Indented);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

// "--name value" options and flags.
struct Options {
    // Arguments that do not start with "--", in the order given; each command checks how many it
    // got.
    QStringList positional;
    QHash<QString, QString> values;
    QSet<QString> flags;
    // Cleared by an unknown option and by a value option with nothing after it. Parsing carries on
    // regardless, so callers test this before they use the rest.
    bool ok = true;
};

// Sorts the arguments in one pass. With "now" in withValue and "verify" in flags, FILE --now T
// --verify gives positional {FILE}, values {now: T} and flags {verify}. An option given twice
// keeps its last value.
Options parseOptions(const QStringList& args, const QStringList& withValue,
                     const QStringList& flags) {
    Options o;
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args.at(i);
        if (a.startsWith(QLatin1String("--"))) {
            const QString name = a.mid(2);
            // The next argument is taken as the value whatever it looks like, and ++i keeps it
            // from being read again as an argument of its own. A value option in last place fails
            // the bounds test, is not found among the flags and so clears ok.
            if (withValue.contains(name) && i + 1 < args.size()) {
                o.values.insert(name, args.at(++i));
            } else if (flags.contains(name)) {
                o.flags.insert(name);
            } else {
                o.ok = false;
            }
        } else {
            o.positional << a;
        }
    }
    return o;
}

// True when --now is absent (the clock is left alone) or was applied; false only for a time that
// does not parse. The clock it sets is shared, so this has to run before anything asks for the
// current time.
bool pinNow(const Options& o) {
    if (!o.values.contains(QStringLiteral("now"))) return true;
    const QDateTime t = QDateTime::fromString(o.values.value(QStringLiteral("now")),
                                              QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!t.isValid()) return false;
    Clock::setNow(t);
    return true;
}

// Leaves *out untouched when the file cannot be opened. At most 64 MiB (67,108,864 bytes) are
// taken.
bool readFile(const QString& path, QByteArray* out) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    *out = f.read(64 * 1024 * 1024);
    return true;
}

}  // namespace

int cmdAnswer(const QStringList& args) {
    const Options o = parseOptions(args, {"now", "query-kind", "departure-type"}, {"verify"});
    // The tests run left to right, so the clock is changed only once the options and the file
    // count are right.
    if (!o.ok || o.positional.size() != 1 || !pinNow(o))
        return fail(
            QStringLiteral("usage: answer FILE [--verify] [--now \"yyyy-MM-dd HH:mm:ss\"] "
                           "[--query-kind 0|1|2] [--departure-type 0|1]"));
    QByteArray bytes;
    if (!readFile(o.positional.first(), &bytes))
        return fail(QStringLiteral("cannot read the answer file %1").arg(o.positional.first()));
    // Set before the answer is parsed, since the mode belongs to the shared table and not to one
    // request.
    StringTable::shared().setKeysMode(true);
    AppDelegateState state;
    StatusRequest request;
    // One flag does two things: it is passed on in the request, and below it decides whether the
    // reference database is opened.
    request.aboveThreeDays = o.flags.contains(QStringLiteral("verify"));
    request.kind = o.values.value(QStringLiteral("query-kind"), QStringLiteral("0")).toInt();
    // Has to exist before DepartureType is written through the pointer on the next line.
    request.history = std::make_shared<HistoryObj>();
    request.history->DepartureType =
        o.values.value(QStringLiteral("departure-type"), QStringLiteral("0")).toInt();
    // Declared outside the block because state receives only the handle: the connection must stay
    // open while runOnAnswer works.
    sql::Connection reference;
    if (request.aboveThreeDays) {
        const QString path = Paths::inBundle(QStringLiteral("staticdb.sql"));
        // Without the bundled file the connection stays as default-built, and its handle is passed
        // on all the same.
        if (QFileInfo::exists(path)) reference = sql::Connection::openReadOnly(path);
        state.staticdatabaseOverride = reference.handle();
    }
    StatusService status{state};
    status.runOnAnswer(bytes, request);
    const StatusReply& a = status.answer();
    // An answer that yields nothing is still a result: the outcome goes into the JSON as a
    // boolean, and the exit status stays 0.
    printJson(recordjson::answer(a.outcome != QueryOutcome::NoAnswer, *a.JetloreObjects,
                                 *a.AggregatedAirportObjects, *a.AirlineDetailObjects));
    return 0;
}

int cmdUrl(const QStringList& args) {
    const Options o = parseOptions(
        args, {"kind", "airline", "number", "from", "to", "date", "window", "now"}, {"arrivals"});
    // Only --kind is required, and a stray positional argument is refused. pinNow comes last, so a
    // malformed command line does not move the clock.
    if (!o.ok || !o.positional.isEmpty() || !o.values.contains(QStringLiteral("kind")) ||
        !pinNow(o))
        return fail(
            QStringLiteral("usage: url --kind 0|1|2 [--airline AC] [--number N] [--from CODE] "
                           "[--to CODE] [--date yyyy-MM-dd] [--window 1..8] [--arrivals] "
                           "[--now \"yyyy-MM-dd HH:mm:ss\"]"));
    // Read after pinNow, so --now decides it. It serves twice: as the travel day when --date is
    // absent, and as the reference day given to urlForQuery.
    const QDate today = Clock::now().date();
    HistoryObj h;
    h.AirlineCode = o.values.value(QStringLiteral("airline"));
    h.FlightNumber = o.values.value(QStringLiteral("number"));
    h.DepartureCode = o.values.value(QStringLiteral("from"));
    h.ArrivalCode = o.values.value(QStringLiteral("to"));
    QDate day = today;
    if (o.values.contains(QStringLiteral("date"))) {
        day =
            QDate::fromString(o.values.value(QStringLiteral("date")), QStringLiteral("yyyy-MM-dd"));
        if (!day.isValid()) return fail(QStringLiteral("--date wants yyyy-MM-dd"));
    }
    // The day is stored as a date with time, set to midnight.
    h.DepartureDate = QDateTime(day, QTime(0, 0));
    h.QueryTimePeriod = o.values.value(QStringLiteral("window"), QStringLiteral("1")).toInt();
    h.DepartureType = o.flags.contains(QStringLiteral("arrivals")) ? 1 : 0;
    const int kind = o.values.value(QStringLiteral("kind")).toInt();
    if (kind < 0 || kind > 2) return fail(QStringLiteral("--kind is 0, 1 or 2"));
    // The key is computed from the very text printed as the request, so the two output lines
    // belong together.
    const QString url = query::urlForQuery(h, kind, today);
    std::printf("request:   %s\ncache key: %s\n", qPrintable(url),
                qPrintable(query::cacheKey(url)));
    return 0;
}

// Takes exactly two plain arguments and knows no options. Only the first flight of the answer is
// archived; the closing message says how many there were.
int cmdArchiveFlight(const QStringList& args) {
    if (args.size() != 2) return fail(QStringLiteral("usage: archive-flight ANSWER.xml OUT"));
    QByteArray bytes;
    if (!readFile(args.at(0), &bytes))
        return fail(QStringLiteral("cannot read the answer file %1").arg(args.at(0)));
    AppDelegateState state;
    StatusService status{state};
    const FlightList documentOrder = status.runOnAnswer(bytes);
    // Checked before the output is opened: Truncate would otherwise empty an existing file
    // although there is nothing to write.
    if (documentOrder.isEmpty()) return fail(QStringLiteral("the answer holds no flight"));
    QFile out(args.at(1));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(QStringLiteral("cannot write %1: %2").arg(args.at(1), out.errorString()));
    // A reference into the list's first record, so documentOrder must outlive its use here and in
    // the message below.
    const FlightObject& flight = *documentOrder.first();
    const QByteArray archive = KeyedArchiver::archivedData(flight);
    // write returns the number of bytes accepted, or -1 on error, so one comparison catches both a
    // short and a failed write.
    if (out.write(archive) != archive.size())
        return fail(QStringLiteral("cannot write the archive"));
    // The sizes are cast because the width of Qt's size type depends on the platform, while %lld
    // needs a long long.
    std::printf(
        "wrote the keyed archive of flight %s %s (%lld bytes, the first of %lld flights) to %s\n",
        qPrintable(flight.AirlineCode), qPrintable(flight.FlightNumber),
        static_cast<long long>(archive.size()), static_cast<long long>(documentOrder.size()),
        qPrintable(args.at(1)));
    return 0;
}

}  // namespace inspect

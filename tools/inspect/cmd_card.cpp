// jetlore-inspect card ANSWER.xml [--now "yyyy-MM-dd HH:mm:ss"]
//
// What the flight card of the detail screen shows for every flight of an answer,
// in the order of the answer: the strip, the departure and arrival rows, the
// map-source flag and the older-flight test. Strings in keys mode; the airports
// are completed from the bundle's reference table as the screen does.
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

#include "commands.h"
#include "core/appstate.h"
#include "core/flightcard.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/strings.h"
#include "platform/sqlite/statement.h"
#include "services/status/statusservice.h"

namespace inspect {
namespace {

using namespace jl;

// Returns 1 like the unreadable-file case, so the exit code does not tell the two apart.
int usageError() {
    std::fprintf(stderr,
                 "jetlore-inspect: usage: card ANSWER.xml [--now \"yyyy-MM-dd HH:mm:ss\"]\n");
    return 1;
}

// Keeps a null string apart from an empty one: null prints as null, while a string that is set but
// empty prints as "".
QJsonValue text(const QString& s) {
    return s.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(s);
}

// An invalid colour gives a null string, which text() then prints as null. A valid one drops its
// alpha and reads like "#FF0000".
QString hex(const QColor& c) { return c.isValid() ? c.name(QColor::HexRgb).toUpper() : QString(); }

// One side of the card as JSON. A missing stamp and a strip that is neither green nor red both
// print as null, so these keys are present on both sides.
QJsonObject sideJson(const details::CardSide& c) {
    QJsonObject o{
        {"statusWord", text(c.statusWord)},
        {"estimated", text(c.estimated)},
        {"scheduled", text(c.scheduled)},
        {"terminal", text(c.terminal)},
        {"gate", text(c.gate)},
        {"stamp", c.stamp ? QJsonValue(QJsonArray{c.stamp->x(), c.stamp->y()}) : QJsonValue()},
        {"strip", c.strip == details::CardSide::Strip::Green ? QJsonValue("green")
                  : c.strip == details::CardSide::Strip::Red ? QJsonValue("red")
                                                             : QJsonValue()},
        {"stripText", text(c.stripText)},
        {"delayLine", text(c.delayLine())}};
    // Claim and overnight are written for the arrival side only; on a departure the keys are
    // absent, not null.
    if (!c.departure) {
        o.insert("claim", text(c.claim));
        o.insert("overnight", c.overnight);
    }
    return o;
}

}  // namespace

// Takes the file and --now in either order and does all argument checks before the file is opened.
int cmdCard(const QStringList& args) {
    QString file;
    for (int i = 0; i < args.size(); ++i) {
        // A --now without a value fails this test and falls to the next branch, where its leading
        // "--" makes it a usage error. So does a second file name.
        if (args.at(i) == QLatin1String("--now") && i + 1 < args.size()) {
            const QDateTime t =
                QDateTime::fromString(args.at(++i), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            if (!t.isValid()) return usageError();
            // Replaces the time that Clock::now() gives, which the older-flight test below
            // compares against; without --now that test depends on when the command runs.
            Clock::setNow(t);
        } else if (args.at(i).startsWith(QLatin1String("--")) || !file.isEmpty()) {
            return usageError();
        } else {
            file = args.at(i);
        }
    }
    if (file.isEmpty()) return usageError();
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "jetlore-inspect: cannot read the answer file\n");
        return 1;
    }
    // Reads at most 64 MiB; bytes past that do not reach the parser.
    const QByteArray bytes = f.read(64 * 1024 * 1024);
    // The string table is shared, so the mode is set before any card text is built.
    StringTable::shared().setKeysMode(true);

    AppDelegateState state;
    sql::Connection reference;
    const QString path = Paths::inBundle(QStringLiteral("staticdb.sql"));
    // Without the bundle's table the connection stays as default-constructed, and the command
    // still runs with whatever handle that gives.
    if (QFileInfo::exists(path)) reference = sql::Connection::openReadOnly(path);
    state.staticdatabaseOverride = reference.handle();
    StatusService status{state};
    // The flights in the order the answer lists them.
    const FlightList documentOrder = status.runOnAnswer(bytes);

    QJsonArray flights;
    for (const auto& flight : documentOrder) {
        FlightObject& fl = *flight;
        // Takes the flight by mutable reference and runs before the strip and both sides are
        // computed, so that they see the completed airports.
        details::updateAirportData(fl, reference.handle());
        const details::CardStrip s = details::cardStrip(fl);
        const auto showSource = details::showSourceFor(fl);
        flights.append(QJsonObject{
            {"airlineCode", text(fl.AirlineCode)},
            {"flightNumber", text(fl.FlightNumber)},
            {"routeLine", text(s.routeLine)},
            {"flightLine", text(s.flightLine)},
            {"delayWord", text(s.delayWord)},
            {"delayTime", text(s.delayTime)},
            {"delayColour", text(hex(s.delayColour))},
            {"arrow", s.redArrow ? "red" : "blue"},
            {"statusText", text(s.statusText)},
            {"showSource", showSource ? QJsonValue(*showSource) : QJsonValue()},
            {"older", details::isOlderFlight(fl, Clock::now())},
            {"departure", sideJson(details::cardSide(fl, true))},
            {"arrival", sideJson(details::cardSide(fl, false))},
        });
    }
    const QByteArray out =
        QJsonDocument(QJsonObject{{"flights", flights}}).toJson(QJsonDocument::Indented);
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    return 0;
}

}  // namespace inspect

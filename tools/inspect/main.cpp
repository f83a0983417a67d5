// jetlore-inspect: reads the application's answers, archives and databases and
// prints what the application would make of them, as JSON.
#include <QCoreApplication>
#include <cstdio>
#include <cstring>

#include "commands.h"

namespace {

// One table ties each subcommand name to its usage text and to the function that runs it, and both
// the dispatch in main and the help text walk it. main takes the first argument off the list as
// the name, hands the rest to the matching function and returns that function's answer as the exit
// code. A new command therefore needs only a new row here. Names must differ, because the first
// row that matches wins.
const inspect::Command kCommands[] = {
    {"airport", "airport CODE [--db STATICDB]", inspect::cmdAirport},
    {"airports", "airports TEXT [--db STATICDB]", inspect::cmdAirports},
    {"airline", "airline CODE [--db STATICDB]", inspect::cmdAirline},
    {"airlines", "airlines TEXT [--db STATICDB]", inspect::cmdAirlines},
    {"answer",
     "answer FILE [--verify] [--now \"yyyy-MM-dd HH:mm:ss\"] [--query-kind 0|1|2] "
     "[--departure-type 0|1]",
     inspect::cmdAnswer},
    {"url",
     "url --kind 0|1|2 [--airline AC] [--number N] [--from CODE] [--to CODE] "
     "[--date yyyy-MM-dd] [--window 1..8] [--arrivals] [--now \"yyyy-MM-dd HH:mm:ss\"]",
     inspect::cmdUrl},
    {"archive-flight", "archive-flight ANSWER.xml OUT", inspect::cmdArchiveFlight},
    {"archive", "archive FILE", inspect::cmdArchive},
    {"card", "card ANSWER.xml [--now \"yyyy-MM-dd HH:mm:ss\"]", inspect::cmdCard},
    {"share", "share ANSWER.xml [--flight I] [--tablet] --form html|subject|text1|text2|text3",
     inspect::cmdShare},
    {"calendar-event", "calendar-event ANSWER.xml [--flight I]", inspect::cmdCalendarEvent},
    {"trips", "trips DATA_DIR [--raw]", inspect::cmdTrips},
    {"tripit", "tripit ANSWER.xml", inspect::cmdTripit},
    {"tripit-import", "tripit-import DATA_DIR ANSWER.xml [PAST.xml]", inspect::cmdTripitImport},
    {"route",
     "route --variant V --curve path|shadow --p0 X,Y --p2 X,Y --km D --position P "
     "[--half first|second --world WIDTH [--west X]]",
     inspect::cmdRoute},
    {"dateline", "dateline DEP ARR", inspect::cmdDateline},
    {"region", "region LAT,LON LAT,LON ...", inspect::cmdRegion},
    {"zoom", "zoom LATDELTA LONDELTA", inspect::cmdZoom},
    {"atom", "atom FEED.xml [--append EARLIER.xml]", inspect::cmdAtom},
    {"places-url", "places-url --lat LAT --lon LON --query Q", inspect::cmdPlacesUrl},
    {"places", "places ANSWER.json [--into EARLIER.json]", inspect::cmdPlaces},
    {"category-bar", "category-bar --country C --dcountry D --segment S [--family phone|tablet]",
     inspect::cmdCategoryBar},
    {"weather", "weather FEED.xml", inspect::cmdWeather},
    {"geocode", "geocode ANSWER.json", inspect::cmdGeocode},
    {"wifi-receive", "wifi-receive --port N [--count K]", inspect::cmdWifiReceive},
    {"wifi-send", "wifi-send --host H --port N ANSWER.xml [--flight I] [--sender NAME]",
     inspect::cmdWifiSend},
};

// The caller picks the stream: standard output when help was asked for, standard error after an
// unknown command, so that a script reading JSON from standard output never gets this text mixed
// in.
void usage(FILE* to) {
    std::fprintf(to,
                 "jetlore-inspect: reads the application's answers, archives and databases and\n"
                 "prints what the application makes of them, as JSON.\n"
                 "usage:\n");
    // Each usage text already starts with its command name, so only the program name is put before
    // it: "zoom LATDELTA LONDELTA" prints as "jetlore-inspect zoom LATDELTA LONDELTA".
    for (const auto& c : kCommands) std::fprintf(to, "  jetlore-inspect %s\n", c.usage);
    std::fprintf(to,
                 "Codes are read in any case. Lookups read the bundle's staticdb.sql unless --db\n"
                 "names another; \"answer\" shows texts as their string-table keys.\n");
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // The empty test has to stay first, since first() must not be called on an empty list.
    if (args.isEmpty() || args.first() == QLatin1String("--help") ||
        args.first() == QLatin1String("-h") || args.first() == QLatin1String("help")) {
        usage(stdout);
        return 0;
    }
    // Taking the name out leaves the command its own arguments only: "airport LHR --db X" passes
    // on LHR, --db and X.
    const QString name = args.takeFirst();
    // The comparison is exact and heeds case, so "Airport" is an unknown command and ends with
    // exit code 2.
    for (const auto& c : kCommands)
        if (name == QLatin1String(c.name)) return c.run(args);
    std::fprintf(stderr, "jetlore-inspect: unknown command \"%s\"\n", qPrintable(name));
    usage(stderr);
    return 2;
}

#pragma once
#include <QStringList>

// Subcommands of jetlore-inspect. Each takes the arguments after its name,
// prints JSON on standard output and answers the exit code.
namespace inspect {

struct Command {
    const char* name;
    const char* usage;
    int (*run)(const QStringList& args);
};

// Reference code lookups (cmd_lookups.cpp).
int cmdAirport(const QStringList& args);
int cmdAirports(const QStringList& args);
int cmdAirline(const QStringList& args);
int cmdAirlines(const QStringList& args);

// The status query road (cmd_query.cpp).
int cmdAnswer(const QStringList& args);
int cmdUrl(const QStringList& args);
int cmdArchiveFlight(const QStringList& args);

// The flight card of the detail screen (cmd_card.cpp).
int cmdCard(const QStringList& args);

// The share item and the calendar event of a flight (cmd_share.cpp).
int cmdShare(const QStringList& args);
int cmdCalendarEvent(const QStringList& args);

// Keyed archives of records (cmd_archive.cpp).
int cmdArchive(const QStringList& args);

// The trip list of a data folder (cmd_trips.cpp).
int cmdTrips(const QStringList& args);
// TripIt list answers as read, and one import into a data folder (cmd_tripit.cpp).
int cmdTripit(const QStringList& args);
int cmdTripitImport(const QStringList& args);
// The flight maps' geometry (cmd_maps.cpp).
int cmdRoute(const QStringList& args);
int cmdDateline(const QStringList& args);
int cmdRegion(const QStringList& args);
int cmdZoom(const QStringList& args);
// The nearby-places search and the category bar (cmd_places.cpp).
int cmdPlacesUrl(const QStringList& args);
int cmdPlaces(const QStringList& args);
int cmdCategoryBar(const QStringList& args);

// The microblog feed reader (cmd_microblog.cpp).
int cmdAtom(const QStringList& args);
// The weather feed's reader (cmd_weather.cpp).
int cmdWeather(const QStringList& args);
int cmdGeocode(const QStringList& args);
// The Wi-Fi exchange's receiver and sender on loopback (cmd_wifi.cpp).
int cmdWifiReceive(const QStringList& args);
int cmdWifiSend(const QStringList& args);

}  // namespace inspect

/*
 * Turns mode values from the command line into calls on the services that can fail. Names are
 * looked up in one map and routes in one table, whose function pointers hide how the services
 * differ. The values are first parsed into a list and then applied, so a bad value at the end
 * leaves the services as they were.
 */
#include "failuremodes.h"

#include <map>
#include <optional>

#include "flightdata.h"
#include "geocodeservice.h"
#include "mapimageservice.h"
#include "microblog.h"
#include "placesservice.h"
#include "weatherfeed.h"

namespace jl::standin {

namespace {
using Mode = FlightDataService::Mode;

// A sorted map, so the names come out in alphabetical order in messages. Mode::Fixture has no name
// here, because it needs a body that a command line value does not carry.
const std::map<QString, Mode>& modesByName() {
    static const std::map<QString, Mode> m = {{QStringLiteral("live"), Mode::Live},
                                              {QStringLiteral("slow"), Mode::Slow},
                                              {QStringLiteral("truncated"), Mode::Truncated},
                                              {QStringLiteral("wrong-root"), Mode::WrongRoot},
                                              {QStringLiteral("http-500"), Mode::Http500}};
    return m;
}

// The routes with failure modes, and how each sets its mode.
struct Route {
    QString path;
    void (*apply)(Server&, Mode, int after);
};
const Route kRoutes[] = {
    {QStringLiteral("/development/xml"),
     [](Server& s, Mode m, int after) {
         FlightDataService& svc = FlightDataService::on(s);
         svc.setMode(m);
         svc.setFailAfter(after);
     }},
    {QStringLiteral("/search.atom"),
     [](Server& s, Mode m, int after) { MicroblogService::on(s).setFeedMode(m, after); }},
    {QStringLiteral("/pics"),
     [](Server& s, Mode m, int after) { MicroblogService::on(s).setPictureMode(m, after); }},
    {QStringLiteral("/uds/GlocalSearch"),
     [](Server& s, Mode m, int after) {
         PlacesService& svc = PlacesService::on(s);
         svc.setMode(m);
         svc.setFailAfter(after);
     }},
    {QStringLiteral("/QuilloryMaps/RouteMapImage.exe"),
     [](Server& s, Mode m, int after) {
         MapImageService& svc = MapImageService::on(s);
         svc.setMode(m);
         svc.setFailAfter(after);
     }},
    {QStringLiteral("/showdata.php"),
     [](Server& s, Mode m, int after) {
         WeatherFeedService& svc = WeatherFeedService::on(s);
         svc.setMode(m);
         svc.setFailAfter(after);
     }},
    {QStringLiteral("/reverse"),
     [](Server& s, Mode m, int after) {
         GeocodeService& svc = GeocodeService::on(s);
         svc.setMode(m);
         svc.setFailAfter(after);
     }},
};
}  // namespace

// Leaves out "live", which applyFailureModes() accepts all the same as the way to switch a failure
// off.
QStringList failureModeNames() {
    QStringList names;
    for (const auto& [name, mode] : modesByName())
        if (mode != Mode::Live) names << name;
    return names;
}

// Values take effect in the order given, so a later one overrides an earlier one: "slow" followed
// by "/pics=live" slows the other routes and leaves the pictures alone.
bool applyFailureModes(Server& server, const QStringList& values, int after, QString* error) {
    struct Setting {
        const Route* route;  // none: every route
        Mode mode;
    };
    std::vector<Setting> settings;
    for (const QString& v : values) {
        // Splits at the first equals sign. "/pics=HTTP-500" gives the path "/pics" and the name
        // "http-500"; "slow" has no sign and is a name as a whole. Names ignore case, paths do
        // not.
        const qsizetype eq = v.indexOf(QLatin1Char('='));
        const QString name = (eq < 0 ? v : v.mid(eq + 1)).trimmed().toLower();
        const auto mode = modesByName().find(name);
        if (mode == modesByName().end()) {
            if (error)
                *error = QStringLiteral("unknown mode \"%1\" (one of: %2)")
                             .arg(name, failureModeNames().join(QStringLiteral(", ")));
            return false;
        }
        // Stays null for a value without a route, which the second loop reads as every route in
        // the table. A value with an unknown path fails instead.
        const Route* route = nullptr;
        if (eq >= 0) {
            const QString path = v.left(eq).trimmed();
            for (const Route& r : kRoutes)
                if (r.path == path) route = &r;
            if (!route) {
                if (error) *error = QStringLiteral("no route %1 has failure modes").arg(path);
                return false;
            }
        }
        settings.push_back({route, mode->second});
    }
    // Reached once the whole list has parsed, so no failure return lies beyond this point.
    for (const Setting& s : settings) {
        if (s.route) {
            s.route->apply(server, s.mode, after);
        } else {
            for (const Route& r : kRoutes) r.apply(server, s.mode, after);
        }
    }
    return true;
}

}  // namespace jl::standin

// jetlore-inspect places-url | places | category-bar
//
// The nearby-places search as the airport map runs it:
//   places-url --lat LAT --lon LON --query Q
//     the exact request the map sends, the search key shown as KEY
//   places ANSWER.json [--into EARLIER.json]
//     the place list the map holds once ANSWER arrived, EARLIER's places being
//     already listed: {"places": [{"title", "subtitle", "lat", "lng"}], "added": N};
//     an answer the map takes for a failure prints {"error": TEXT} and exits 1
//   category-bar --country C --dcountry D --segment S [--family phone|tablet]
//     the bar's buttons in order, as the map shows them on that segment
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

#include "commands.h"
#include "core/jsonparser.h"
#include "services/places/placecategories.h"
#include "services/places/placessearch.h"

namespace inspect {
namespace {

using namespace jl::places;

void print(const QJsonObject& o) {
    const QByteArray bytes = QJsonDocument(o).toJson(QJsonDocument::Indented);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

int fail(const QString& message) {
    std::fprintf(stderr, "jetlore-inspect: %s\n", qPrintable(message));
    return 2;
}

// The value after `name`, or none.
std::optional<QString> option(const QStringList& args, const char* name) {
    const qsizetype at = args.indexOf(QLatin1String(name));
    if (at < 0 || at + 1 >= args.size()) return std::nullopt;
    return args.at(at + 1);
}

struct Reader : jl::JSONparserDelegate {
    bool failed = false, delivered = false;
    QList<QVariantMap> places;
    void showError(const std::optional<QString>&) override { failed = true; }
    void displayData(const QList<QVariantMap>& p) override {
        delivered = true;
        places = p;
    }
};

std::optional<Reader> readAnswer(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    Reader r;
    jl::JSONparser parser;
    parser.setJsondelegate(&r);
    parser.parseJSONbody(f.readAll());
    return r;
}

}  // namespace

int cmdPlacesUrl(const QStringList& args) {
    const auto lat = option(args, "--lat"), lon = option(args, "--lon"),
               query = option(args, "--query");
    if (!lat || !lon || !query)
        return fail(QStringLiteral("places-url needs --lat, --lon and --query"));
    bool ok1 = false, ok2 = false;
    const double la = lat->toDouble(&ok1), lo = lon->toDouble(&ok2);
    if (!ok1 || !ok2) return fail(QStringLiteral("--lat and --lon take numbers"));
    const QByteArray line = searchURLForDisplay(la, lo, *query).toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    return 0;
}

int cmdPlaces(const QStringList& args) {
    if (args.isEmpty() || args.first().startsWith(QLatin1String("--")))
        return fail(QStringLiteral("places needs an answer file"));
    QList<QVariantMap> list;
    if (const auto earlier = option(args, "--into")) {
        const auto r = readAnswer(*earlier);
        if (!r) return fail(QStringLiteral("cannot read ") + *earlier);
        if (r->delivered) mergeAnswer(list, r->places);
    }
    const auto r = readAnswer(args.first());
    if (!r) return fail(QStringLiteral("cannot read ") + args.first());
    if (r->failed) {
        // The map shows its one failure alert with this text.
        print({{"error", QStringLiteral("Network Unavailable")}});
        return 1;
    }
    const QList<QVariantMap> added = mergeAnswer(list, r->places);
    QJsonArray places;
    for (const QVariantMap& p : list)
        places.append(QJsonObject{{"title", placeTitle(p)},
                                  {"subtitle", placeSubtitle(p)},
                                  {"lat", placeLatitude(p)},
                                  {"lng", placeLongitude(p)}});
    print({{"places", places}, {"added", int(added.size())}});
    return 0;
}

int cmdCategoryBar(const QStringList& args) {
    const auto c = option(args, "--country"), d = option(args, "--dcountry"),
               s = option(args, "--segment");
    if (!c || !d || !s)
        return fail(QStringLiteral("category-bar needs --country, --dcountry and --segment"));
    bool ok = false;
    const int segment = s->toInt(&ok);
    if (!ok || segment < 0 || segment > 2) return fail(QStringLiteral("--segment takes 0, 1 or 2"));
    const QString family = option(args, "--family").value_or(QStringLiteral("phone"));
    if (family != QLatin1String("phone") && family != QLatin1String("tablet"))
        return fail(QStringLiteral("--family takes phone or tablet"));
    const BarFamily f = family == QLatin1String("tablet") ? BarFamily::Tablet : BarFamily::Phone;

    // The row as made, then as an airport segment refills it.
    const QList<PlaceCategory>* table = tableWhenMade(*c, *d, segment);
    bool firstBuild = true;
    if (segment != 1 && refillsForAirport(*c, *d)) {
        table = &tableForSegment(*c, *d, segment);
        firstBuild = false;
    }
    QJsonArray buttons;
    const int n = table ? int(table->size()) : 0;
    for (int i = 0; i < n; ++i) {
        const PlaceCategory& cat = table->at(i);
        const QRect r = buttonFrame(i, f);
        buttons.append(QJsonObject{{"query", cat.query},
                                   {"title", cat.category},
                                   {"label", cat.categoryName},
                                   {"icon", cat.imgName},
                                   {"frame", QJsonArray{r.x(), r.y(), r.width(), r.height()}}});
    }
    print({{"buttons", buttons}, {"contentWidth", n ? contentWidth(n, f, firstBuild) : 0}});
    return 0;
}

}  // namespace inspect

// jetlore-inspect route | dateline | region | zoom
//
// The flight maps' geometry as JSON, from screen points and numbers alone, so
// that a drawing can be checked from outside:
//   route --variant V --curve path|shadow --p0 X,Y --p2 X,Y --km D --position P
//         [--half first|second --world WIDTH [--west X]]
//     the bend, control point, 101 samples ("t" text, x, y), heading and the
//     aircraft point of one curve; for the overlay builders also the sample
//     indexes of the flown and remaining lists and the aircraft's sample. For a
//     date-line half those need --west, the x of longitude -180, to tell which
//     samples lie inside the world.
//   dateline DEP ARR       whether offsets DEP and ARR (hours) cross the date line
//   region LAT,LON ...     the region fitted over the coordinates
//   zoom LATDELTA LONDELTA the sizes the zoom bands give
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "commands.h"
#include "core/routegeometry.h"

namespace inspect {
namespace {

using namespace jl::routes;

void print(const QJsonValue& v) {
    QByteArray bytes;
    if (v.isObject())
        bytes = QJsonDocument(v.toObject()).toJson(QJsonDocument::Indented);
    else
        bytes = (v.toBool() ? "true\n" : "false\n");
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

int fail(const char* message) {
    std::fprintf(stderr, "jetlore-inspect: %s\n", message);
    return 2;
}

// A float as the shortest decimal that reads back as the same float.
QJsonValue num(float f) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, f);
    // Read back the same way (std::strtod would follow the locale's decimal point).
    double d = 0;
    std::from_chars(buf, r.ptr, d);
    return d;
}

QJsonArray point(const ScreenPoint& p) { return {num(p.x), num(p.y)}; }

bool parsePair(const QString& text, double* a, double* b) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 2) return false;
    bool ok1 = false, ok2 = false;
    *a = parts[0].trimmed().toDouble(&ok1);
    *b = parts[1].trimmed().toDouble(&ok2);
    return ok1 && ok2;
}

QJsonArray indexes(const std::vector<int>& list) {
    QJsonArray a;
    for (int i : list) a.append(i);
    return a;
}

}  // namespace

int cmdRoute(const QStringList& args) {
    QString variantText, curveText = QStringLiteral("path"), halfText;
    double x0 = 0, y0 = 0, x2 = 0, y2 = 0, km = -1, position = 0, world = 0, west = 0;
    bool haveP0 = false, haveP2 = false, havePosition = false, haveWorld = false, haveWest = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (i + 1 >= args.size()) return fail("an option lacks its value");
        const QString v = args[++i];
        bool ok = true;
        if (a == QLatin1String("--variant"))
            variantText = v;
        else if (a == QLatin1String("--curve"))
            curveText = v;
        else if (a == QLatin1String("--half"))
            halfText = v;
        else if (a == QLatin1String("--p0"))
            ok = haveP0 = parsePair(v, &x0, &y0);
        else if (a == QLatin1String("--p2"))
            ok = haveP2 = parsePair(v, &x2, &y2);
        else if (a == QLatin1String("--km"))
            km = v.toDouble(&ok);
        else if (a == QLatin1String("--position"))
            position = v.toDouble(&ok), havePosition = ok;
        else if (a == QLatin1String("--world"))
            world = v.toDouble(&ok), haveWorld = ok;
        else if (a == QLatin1String("--west"))
            west = v.toDouble(&ok), haveWest = ok;
        else
            return fail("unknown option");
        if (!ok) return fail("a value is not a number or point");
    }
    const auto variant = variantNamed(variantText);
    if (!variant) return fail("unknown --variant");
    if (!haveP0 || !haveP2 || km < 0 || !havePosition)
        return fail("--p0, --p2, --km and --position are needed");
    CurveKind kind;
    if (curveText == QLatin1String("path"))
        kind = CurveKind::Path;
    else if (curveText == QLatin1String("shadow") && hasShadow(*variant))
        kind = CurveKind::Shadow;
    else
        return fail("--curve is path, or shadow for a variant that draws one");
    Half half = Half::None;
    if (halfText == QLatin1String("first"))
        half = Half::First;
    else if (halfText == QLatin1String("second"))
        half = Half::Second;
    else if (!halfText.isEmpty())
        return fail("--half is first or second");
    if (half != Half::None && !haveWorld) return fail("a date-line half needs --world");

    const float p = float(position);
    const Curve c = makeCurve(*variant, kind, {float(x0), float(y0)}, {float(x2), float(y2)}, km,
                              half, float(world));
    QJsonObject out;
    out.insert(QStringLiteral("variant"), variantName(*variant));
    out.insert(QStringLiteral("bend"), num(c.bend));
    out.insert(QStringLiteral("control"), point(c.control));
    QJsonArray samples;
    for (int i = 0; i < kSampleCount; ++i)
        samples.append(QJsonArray{QString::fromLatin1(sampleTexts()[i]), num(c.samples[i].x),
                                  num(c.samples[i].y)});
    out.insert(QStringLiteral("samples"), samples);
    out.insert(QStringLiteral("heading"), num(headingDegrees(c.p0, c.p2)));

    QJsonValue aircraft = QJsonValue::Null;
    const bool path = kind == CurveKind::Path;
    if (familyOf(*variant) == Family::RouteView) {
        if (path && !c.degenerate) {
            const double t = *variant == Variant::ByFlightMapRoute ? 0.5 : double(p);
            aircraft = point(curvePoint(c.p0, c.control, c.p2, t));
        }
    } else if (half == Half::None || haveWest) {
        const float east = float(west + world);
        auto stored = [&](int i) {
            if (half == Half::None) return true;
            return c.samples[i].x > float(west) && c.samples[i].x < east;
        };
        const OverlaySplit s = splitForOverlay(p, stored);
        out.insert(QStringLiteral("flown"), indexes(s.flown));
        out.insert(QStringLiteral("remaining"), indexes(s.remaining));
        const bool placed = path && s.aircraft >= 0 && !c.degenerate;
        out.insert(QStringLiteral("aircraftIndex"),
                   placed ? QJsonValue(s.aircraft) : QJsonValue(QJsonValue::Null));
        if (placed) aircraft = point(c.samples[s.aircraft]);
    }
    out.insert(QStringLiteral("aircraft"), aircraft);
    print(out);
    return 0;
}

int cmdDateline(const QStringList& args) {
    bool ok1 = false, ok2 = false;
    if (args.size() != 2) return fail("usage: dateline DEP ARR");
    const int dep = args[0].toInt(&ok1), arr = args[1].toInt(&ok2);
    if (!ok1 || !ok2) return fail("offsets are whole hours");
    print(QJsonValue(crossesDateLine(dep, arr)));
    return 0;
}

int cmdRegion(const QStringList& args) {
    if (args.isEmpty()) return fail("usage: region LAT,LON ...");
    QList<jl::map::Coordinate> coords;
    for (const auto& a : args) {
        double lat = 0, lon = 0;
        if (!parsePair(a, &lat, &lon)) return fail("a coordinate is LAT,LON");
        coords.append({lat, lon});
    }
    const jl::map::CoordinateRegion r = fitRegion(coords);
    print(QJsonObject{{"center", QJsonArray{r.center.latitude, r.center.longitude}},
                      {"span", QJsonArray{r.span.latitudeDelta, r.span.longitudeDelta}}});
    return 0;
}

int cmdZoom(const QStringList& args) {
    bool ok1 = false, ok2 = false;
    if (args.size() != 2) return fail("usage: zoom LATDELTA LONDELTA");
    const float lat = float(args[0].toDouble(&ok1)), lon = float(args[1].toDouble(&ok2));
    if (!ok1 || !ok2) return fail("spans are numbers");
    const LineSizes s = lineSizes(lat, lon);
    const auto dots = dotSizes(lat, lon);
    const auto circle = circleSize(lat, lon);
    print(QJsonObject{
        {"lineWidth", num(s.lineWidth)},
        {"byFlightLineWidth", num(s.byFlightLineWidth)},
        {"aircraft", num(s.aircraft)},
        {"dot", dots ? QJsonValue(QJsonArray{num(dots->large), num(dots->small)})
                     : QJsonValue(QJsonValue::Null)},
        {"circle", circle ? num(*circle) : QJsonValue(QJsonValue::Null)},
    });
    return 0;
}

}  // namespace inspect

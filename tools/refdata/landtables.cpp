// Writes the map's land and country outlines (resources/maps/land-*.json) as C++
// tables of unit-world points, compiled into the application: the map then reads
// its outlines in place, with nothing to parse, decompress or project at run time.
//   jetlore-landtables COARSE.json FINE.json OUTPUT.cpp
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <cstdio>
#include <string>

#include "platform/geo/geo.h"

namespace {

struct Shapes {
    std::string points;  // "{x, y}," items
    std::string shapes;  // "{first, count, left, top, right, bottom}," items
    qsizetype pointCount = 0, shapeCount = 0;
};

std::string number(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%a", v);  // exact in hexadecimal
    return buf;
}

// Appends the texts one after the other (one string grows; no temporaries).
template <class... T>
void put(std::string& out, const T&... parts) {
    (out.append(parts), ...);
}

// Each ring or line is a flat list lon, lat, lon, lat, ...; fewer than two points
// make no shape.
void addShapes(const QJsonArray& list, Shapes& out) {
    for (const auto& v : list) {
        const QJsonArray flat = v.toArray();
        const qsizetype first = out.pointCount;
        double left = 0, top = 0, right = 0, bottom = 0;
        std::string pts;
        qsizetype n = 0;
        for (qsizetype i = 0; i + 1 < flat.size(); i += 2) {
            const QPointF p =
                jl::map::unitPoint(jl::map::Coordinate{flat[i + 1].toDouble(), flat[i].toDouble()});
            put(pts, "{", number(p.x()), ",", number(p.y()), "},\n");
            if (n == 0 || p.x() < left) left = p.x();
            if (n == 0 || p.x() > right) right = p.x();
            if (n == 0 || p.y() < top) top = p.y();
            if (n == 0 || p.y() > bottom) bottom = p.y();
            ++n;
        }
        if (n < 2) continue;
        out.points += pts;
        out.pointCount += n;
        put(out.shapes, "{", std::to_string(first), ",", std::to_string(n), ",", number(left), ",",
            number(top), ",", number(right), ",", number(bottom), "},\n");
        ++out.shapeCount;
    }
}

bool level(const char* file, const char* name, std::string& code) {
    QFile f(QString::fromLocal8Bit(file));
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "jetlore-landtables: cannot read %s\n", file);
        return false;
    }
    QJsonParseError error;
    const QJsonObject root = QJsonDocument::fromJson(f.readAll(), &error).object();
    if (error.error != QJsonParseError::NoError) {
        std::fprintf(stderr, "jetlore-landtables: %s: %s\n", file, qPrintable(error.errorString()));
        return false;
    }
    Shapes land, borders;
    addShapes(root.value(QStringLiteral("land")).toArray(), land);
    // The borders' points follow the land's in the one table of points.
    borders.pointCount = land.pointCount;
    addShapes(root.value(QStringLiteral("borders")).toArray(), borders);
    const std::string n = name;
    const char* none = "{0, 0, 0, 0, 0, 0},\n";
    put(code, "constexpr QPointF k", n, "Points[] = {\n", land.points, borders.points, "};\n");
    put(code, "constexpr LandTableShape k", n, "Land[] = {\n", land.shapeCount ? land.shapes : none,
        "};\n");
    put(code, "constexpr LandTableShape k", n, "Borders[] = {\n",
        borders.shapeCount ? borders.shapes : none, "};\n");
    put(code, "}  // namespace\n\nconst LandTable kLand", n, "{k", n, "Points, k", n, "Land, ",
        std::to_string(land.shapeCount), ", k", n, "Borders, ", std::to_string(borders.shapeCount),
        "};\n\nnamespace {\n");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: jetlore-landtables COARSE.json FINE.json OUTPUT.cpp\n");
        return 2;
    }
    std::string code =
        "// Made by jetlore-landtables from resources/maps at build time.\n"
        "#include \"platform/mapview/landtables.h\"\n\nnamespace jl::map {\nnamespace {\n";
    if (!level(argv[1], "Coarse", code) || !level(argv[2], "Fine", code)) return 1;
    code += "}  // namespace\n}  // namespace jl::map\n";
    QSaveFile out(QString::fromLocal8Bit(argv[3]));
    if (!out.open(QIODevice::WriteOnly) || out.write(code.data(), qint64(code.size())) < 0 ||
        !out.commit()) {
        std::fprintf(stderr, "jetlore-landtables: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}

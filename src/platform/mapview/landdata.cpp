#include "landdata.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/geo/geo.h"

namespace jl::map {

namespace {

std::vector<LandData::Shape> readShapes(const QJsonArray& list) {
    std::vector<LandData::Shape> shapes;
    shapes.reserve(list.size());
    for (const auto& v : list) {
        const QJsonArray flat = v.toArray();
        LandData::Shape s;
        s.points.reserve(flat.size() / 2);
        for (qsizetype i = 0; i + 1 < flat.size(); i += 2)
            s.points.append(unitPoint(Coordinate{flat[i + 1].toDouble(), flat[i].toDouble()}));
        if (s.points.size() < 2) continue;
        s.bounds = s.points.boundingRect();
        shapes.push_back(std::move(s));
    }
    return shapes;
}

}  // namespace

LandData::Level LandData::load(const QString& resource) {
    Level level;
    QFile f(resource);
    if (!f.open(QIODevice::ReadOnly)) return level;
    const QJsonObject root = QJsonDocument::fromJson(f.readAll()).object();
    level.land = readShapes(root.value(QStringLiteral("land")).toArray());
    level.borders = readShapes(root.value(QStringLiteral("borders")).toArray());
    return level;
}

LandData::LandData() {
    coarse_ = load(QStringLiteral(":/maps/land-110m.json"));
    fine_ = load(QStringLiteral(":/maps/land-50m.json"));
    if (fine_.land.empty()) fine_ = coarse_;
}

const LandData& LandData::shared() {
    static const LandData data;
    return data;
}

const LandData::Level& LandData::levelFor(double worldWidth) const {
    return worldWidth < 6000 ? coarse_ : fine_;
}

}  // namespace jl::map

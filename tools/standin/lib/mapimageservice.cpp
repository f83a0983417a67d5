/*
 * Draws a route map for a query and sends it as a GIF held in memory. The handler settles the mode
 * under the mutex, then passes the query to draw() and the picture to encodeGif(), both static and
 * free of shared state. draw() finds the two end points, fits a view around them and paints from
 * back to front: grid, route, airports, aircraft, progress bar. A null image from draw() means
 * there is no route and becomes a 400 answer.
 */
#include "mapimageservice.h"

#include <gif_lib.h>
#include <httplib.h>
#include <sqlite3.h>

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "platform/foundation/paths.h"

namespace jl::standin {

namespace {

PerServer<MapImageService> g_mapImages;

// A missing parameter reads as an empty string, which the callers treat like a value they cannot
// parse.
std::string param(const std::multimap<std::string, std::string>& params, const char* key) {
    auto it = params.find(key);
    return it == params.end() ? std::string() : it->second;
}

std::optional<QPointF> parseLoc(const std::string& text) {
    const QStringList parts = QString::fromStdString(text).split(QLatin1Char(','));
    if (parts.size() != 2) return std::nullopt;
    bool a = false, b = false;
    const double lat = parts[0].toDouble(&a), lon = parts[1].toDouble(&b);
    if (!a || !b || std::abs(lat) > 90 || std::abs(lon) > 180) return std::nullopt;
    // The text has latitude first, but points here hold longitude as x and latitude as y, as at()
    // in draw() expects.
    return QPointF(lon, lat);
}

std::optional<QPointF> airportPlace(const std::string& code) {
    // Codes that are empty or longer than four characters give no place without opening the
    // database.
    if (code.empty() || code.size() > 4) return std::nullopt;
    sqlite3* db = nullptr;
    std::optional<QPointF> out;
    const QByteArray path = Paths::inBundle(QStringLiteral("staticdb.sql")).toUtf8();
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db,
                               "select latitude, longitude from allairportsdata where "
                               "airportcode = ?1 collate nocase",
                               -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, code.c_str(), int(code.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(st) == SQLITE_ROW)
                out = QPointF(sqlite3_column_double(st, 1), sqlite3_column_double(st, 0));
        }
        sqlite3_finalize(st);
    }
    // Runs after a failed open too, since SQLite may hand back a handle that still has to be
    // released.
    sqlite3_close(db);
    return out;
}

// Output callback for giflib: UserData is the array given to EGifOpen, and returning the full
// length tells the library that the write succeeded.
int writeToArray(GifFileType* gif, const GifByteType* data, int length) {
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
    return length;
}

}  // namespace

MapImageService& MapImageService::installOn(Server& server) {
    MapImageService& service = g_mapImages.fresh(server);
    service.install(server);
    return service;
}

MapImageService& MapImageService::on(Server& server) { return g_mapImages.get(server); }

void MapImageService::setMode(Mode mode) {
    std::lock_guard<std::mutex> lock(mutex_);
    mode_ = mode;
    served_ = 0;
}

void MapImageService::setFailAfter(int requests) {
    std::lock_guard<std::mutex> lock(mutex_);
    failAfter_ = std::max(0, requests);
    served_ = 0;
}

QImage MapImageService::draw(const std::multimap<std::string, std::string>& params) {
    std::optional<QPointF> dep = parseLoc(param(params, "DEPAPLOC"));
    std::optional<QPointF> arr = parseLoc(param(params, "ARRAPLOC"));
    double progress = 0.5;
    // Coordinates count only as a pair. If either is missing or unreadable, both ends are looked
    // up by code and progress stays at one half, whatever PCTCOMPLETE says.
    if (dep && arr) {
        progress = std::clamp(QString::fromStdString(param(params, "PCTCOMPLETE")).toDouble(), 0.0,
                              100.0) /
                   100.0;
    } else {
        dep = airportPlace(param(params, "depap"));
        arr = airportPlace(param(params, "arrap"));
    }
    if (!dep || !arr) return {};
    auto size = [&](const char* key, int fallback) {
        bool ok = false;
        const int v = QString::fromStdString(param(params, key)).toInt(&ok);
        // A size out of range falls back to the default and is not clamped: a width of 2000 gives
        // 320, not 1024.
        return ok && v > 0 && v <= 1024 ? v : fallback;
    };
    const int w = size("imgwidth", 320), h = size("imgheight", 416);

    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(70, 120, 170));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Fit both airports with a margin, in an equirectangular view.
    const double minLon = std::min(dep->x(), arr->x()), maxLon = std::max(dep->x(), arr->x());
    const double minLat = std::min(dep->y(), arr->y()), maxLat = std::max(dep->y(), arr->y());
    // The latitude difference is converted to the width it needs at this image shape. At 320 x
    // 416, airports 10 degrees apart in longitude and 13 in latitude need max(10, 13 * 320 / 416 =
    // 10) * 1.4 = 14 degrees, or about 23 pixels a degree. The floor of 2 keeps the scale finite
    // when both airports are the same point.
    const double span = std::max({maxLon - minLon, (maxLat - minLat) * w / h, 2.0}) * 1.4;
    const double cx = (minLon + maxLon) / 2, cy = (minLat + maxLat) / 2;
    const double scale = w / span;
    auto at = [&](const QPointF& ll) {
        // Latitude is subtracted because y grows downwards in the image while north is up.
        return QPointF(w / 2.0 + (ll.x() - cx) * scale, h / 2.0 - (ll.y() - cy) * scale);
    };
    // A grid of meridians and parallels every five degrees.
    p.setPen(QPen(QColor(100, 150, 195), 1));
    // Starting at the multiple of five at or below the edge puts lines on round degrees: an edge
    // at -83 starts at -85.
    for (double lon = std::floor((cx - span) / 5) * 5; lon < cx + span; lon += 5)
        p.drawLine(at({lon, cy - span}), at({lon, cy + span}));
    for (double lat = std::floor((cy - span) / 5) * 5; lat < cy + span; lat += 5)
        p.drawLine(at({cx - span, lat}), at({cx + span, lat}));

    const QPointF a = at(*dep), b = at(*arr);
    const QPointF mid = (a + b) / 2;
    const QPointF normal(-(b - a).y() * 0.2, (b - a).x() * 0.2);
    // The control point lies a fifth of the route's length to the side, flipped so that the route
    // bows towards the top in either direction. From (100, 200) to (200, 200) it is (150, 180),
    // and the curve peaks at (150, 190).
    const QPointF ctrl = mid + (normal.y() > 0 ? -normal : normal);
    auto curve = [&](double t) {
        return (1 - t) * (1 - t) * a + 2 * (1 - t) * t * ctrl + t * t * b;
    };
    // Both parts are sampled from one curve and meet at the aircraft, so the solid and dashed
    // lines join without a gap.
    QPainterPath flown(a), rest(curve(progress));
    for (int i = 1; i <= 64; ++i) {
        const double t = progress * i / 64;
        flown.lineTo(curve(t));
        rest.lineTo(curve(progress + (1 - progress) * i / 64));
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 170, 30), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(flown);
    p.setPen(QPen(QColor(255, 170, 30), 3, Qt::DashLine, Qt::RoundCap));
    p.drawPath(rest);
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(QColor(40, 160, 60));
    p.drawEllipse(a, 6, 6);
    p.setBrush(QColor(200, 40, 40));
    p.drawEllipse(b, 6, 6);
    // The aircraft: a white arrow head along the path.
    const QPointF pos = curve(progress), ahead = curve(std::min(1.0, progress + 0.01));
    // Taken from image points, not from degrees, so the arrow follows the line as drawn.
    const double angle = std::atan2(ahead.y() - pos.y(), ahead.x() - pos.x());
    QPolygonF plane;
    // Corners as distance and turn from the heading: the nose 12 pixels ahead, two wing tips 9
    // pixels out at 2.5 radians (about 143 degrees) to each side, and a notch 4 pixels behind.
    for (auto [r, da] : {std::pair{12.0, 0.0}, {9.0, 2.5}, {4.0, M_PI}, {9.0, -2.5}})
        plane << pos + QPointF(r * std::cos(angle + da), r * std::sin(angle + da));
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawPolygon(plane);
    // The progress bar along the bottom.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 90));
    p.drawRect(QRectF(10, h - 18, w - 20, 8));
    p.setBrush(QColor(255, 170, 30));
    // The filled part grows with progress: at a width of 320 the full bar is 300 pixels and half
    // way is 150.
    p.drawRect(QRectF(10, h - 18, (w - 20) * progress, 8));
    p.end();
    return img;
}

QByteArray MapImageService::encodeGif(const QImage& image) {
    // One byte per pixel, an index into the colour table, is the form EGifPutLine takes, so rows
    // can be passed on unchanged.
    const QImage indexed =
        image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AutoColor);
    QByteArray out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, writeToArray, &error);
    if (!gif) return {};
    // The map has 256 entries because giflib wants a power of two; places beyond the image's own
    // table stay black.
    std::vector<GifColorType> colours(256);
    const QList<QRgb> table = indexed.colorTable();
    for (int i = 0; i < 256 && i < table.size(); ++i)
        colours[size_t(i)] = {GifByteType(qRed(table[i])), GifByteType(qGreen(table[i])),
                              GifByteType(qBlue(table[i]))};
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    bool ok =
        map && EGifPutScreenDesc(gif, indexed.width(), indexed.height(), 8, 0, map) == GIF_OK &&
        EGifPutImageDesc(gif, 0, 0, indexed.width(), indexed.height(), false, nullptr) == GIF_OK;
    // Rows are written one at a time because QImage may pad each one; only the width is passed on,
    // without the padding.
    for (int y = 0; ok && y < indexed.height(); ++y)
        ok = EGifPutLine(gif, const_cast<GifByteType*>(indexed.constScanLine(y)),
                         indexed.width()) == GIF_OK;
    // The screen description keeps its own copy of the map, so this one is freed here, and a null
    // map is accepted.
    GifFreeMapObject(map);
    // Closing writes the end of the file and releases the encoder, so it runs after a failed step
    // too and has to come before out is used.
    if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
    return ok ? out : QByteArray();
}

void MapImageService::install(Server& server) {
    server.get("/QuilloryMaps/RouteMapImage.exe",
               [this](const httplib::Request& req, httplib::Response& res) {
                   Mode mode;
                   {
                       std::lock_guard<std::mutex> lock(mutex_);
                       // With failAfter_ at 1, the first request is drawn normally and the second
                       // gets mode_. Fixture has no branch below, so it draws the picture like
                       // Live.
                       mode = served_++ < failAfter_ ? Mode::Live : mode_;
                   }
                   if (mode == Mode::Http500) {
                       res.status = 500;
                       res.set_content("internal server error\n", "text/plain");
                       return;
                   }
                   if (mode == Mode::WrongRoot) {
                       res.set_content("<html>no image</html>", "text/html");
                       return;
                   }
                   // The wait is a fixed two seconds and happens outside the lock.
                   if (mode == Mode::Slow) std::this_thread::sleep_for(std::chrono::seconds(2));
                   const QImage img = draw(req.params);
                   if (img.isNull()) {
                       res.status = 400;
                       res.set_content("no route in the query\n", "text/plain");
                       return;
                   }
                   QByteArray gif = encodeGif(img);
                   if (mode == Mode::Truncated) gif.truncate(gif.size() / 2);
                   res.set_content(gif.constData(), size_t(gif.size()), "image/gif");
               });
}

}  // namespace jl::standin

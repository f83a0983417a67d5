#include "weatherfeed.h"

#include <httplib.h>

#include <QtGlobal>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <thread>

#include "platform/foundation/clock.h"

namespace jl::standin {

namespace {

std::mutex g_mutex;
std::map<Server*, std::unique_ptr<WeatherFeedService>> g_weatherFeeds;

// answer() picks an entry by a remainder of 6, so those divisors must follow the number of
// entries.
const char* const kSymbols[] = {"d000", "d100", "d200", "d300", "d310", "d430"};

// A small deterministic generator: one point on one day, one answer.
quint32 mix(quint32 x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

QByteArray num(double v) { return QByteArray::number(v, 'f', 0); }

// Gives a value only for a number within plus or minus limit, the limit itself included. The
// isfinite test catches NaN, which compares false with any limit and would otherwise pass.
std::optional<double> param(const httplib::Request& req, const char* name, double limit) {
    if (!req.has_param(name)) return std::nullopt;
    bool ok = false;
    const double v = QByteArray::fromStdString(req.get_param_value(name)).toDouble(&ok);
    if (!ok || !std::isfinite(v) || std::fabs(v) > limit) return std::nullopt;
    return v;
}

}  // namespace

WeatherFeedService& WeatherFeedService::on(Server& server) {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto& p = g_weatherFeeds[&server];
    if (!p) {
        p = std::make_unique<WeatherFeedService>();
        p->install(server);
    }
    return *p;
}

QByteArray WeatherFeedService::answer(double lon, double lat, const QDate& today) {
    // Rounding to thousandths gives 8.5621 and 8.5624 the same seed (both become 8562), though the
    // lon and lat attributes still show them apart. Only the latitude is mixed before the two are
    // joined, so that swapping them does not cancel out.
    const quint32 seed =
        mix(quint32(qint32(std::lround(lon * 1000))) ^
            mix(quint32(qint32(std::lround(lat * 1000)))) ^ mix(quint32(today.toJulianDay())));
    // Warm near the equator, cold near the poles.
    const double base = 30.0 - std::fabs(lat) * 0.45;
    QByteArray x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<weather>\n";
    x += "<loc id=\"" + QByteArray::number(seed % 100000) + "\" lon=\"" +
         QByteArray::number(lon, 'g', 10) + "\" lat=\"" + QByteArray::number(lat, 'g', 10) +
         "\">\n";
    const double now = base + double(mix(seed) % 7) - 3.0;
    x += "<obs station=\"Airport\" dt=\"" + today.toString(Qt::ISODate).toLatin1() +
         " 12:00\" dist=\"" + QByteArray::number(mix(seed + 1) % 20) + "\" t=\"" + num(now) +
         "\" v=\"" + QByteArray::number(5000 + mix(seed + 2) % 5000) + "\" p=\"" +
         QByteArray::number(1000 + mix(seed + 3) % 30) + "\" wn=\"" +
         QByteArray("NESW").mid(int(mix(seed + 4) % 4), 1) + "\" ws=\"" +
         QByteArray::number(mix(seed + 5) % 12) + "\" s=\"" + kSymbols[mix(seed + 6) % 6] +
         "\"/>\n";
    for (int d = 0; d < 10; ++d) {
        // Each day gets its own draw. At latitude 60 the base is 3, so highs run from 1 to 9, and
        // a low lies 6 to 10 below its high.
        const quint32 s = mix(seed + 100 + quint32(d));
        const double high = base + double(s % 9) - 2.0;
        const double low = high - 6.0 - double((s >> 8) % 5);
        x += "<fc dt=\"" + today.addDays(d).toString(Qt::ISODate).toLatin1() + "\" s=\"" +
             kSymbols[(s >> 12) % 6] + "\" tx=\"" + num(high) + "\" tn=\"" + num(low) + "\"/>\n";
    }
    x += "</loc>\n</weather>\n";
    return x;
}

void WeatherFeedService::setMode(Mode mode) {
    std::lock_guard<std::mutex> lock(mutex_);
    mode_ = mode;
    served_ = 0;
}

void WeatherFeedService::setFailAfter(int requests) {
    std::lock_guard<std::mutex> lock(mutex_);
    failAfter_ = std::max(0, requests);
    served_ = 0;
}

void WeatherFeedService::setFixture(const QByteArray& body) {
    std::lock_guard<std::mutex> lock(mutex_);
    fixture_ = body;
    mode_ = Mode::Fixture;
}

void WeatherFeedService::setDelaySeconds(double seconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    delay_ = seconds;
}

void WeatherFeedService::install(Server& server) {
    server.get("/showdata.php", [this](const httplib::Request& req, httplib::Response& res) {
        Mode mode;
        QByteArray fixture;
        double delay;
        {
            // The settings are copied so that the lock is free before a Slow answer sleeps;
            // otherwise the setters and other requests would wait for it.
            std::lock_guard<std::mutex> lock(mutex_);
            // With failAfter_ at 2, the first two requests are answered Live and the third gets
            // mode_. The count goes up in Fixture mode too, but a fixture is sent from the first
            // request on.
            mode = served_++ < failAfter_ && mode_ != Mode::Fixture ? Mode::Live : mode_;
            fixture = fixture_;
            delay = delay_;
        }
        const char* type = "text/xml; charset=utf-8";
        switch (mode) {
            case Mode::Http500:
                res.status = 500;
                res.set_content("internal server error\n", "text/plain");
                return;
            case Mode::WrongRoot:
                res.set_content("<?xml version=\"1.0\"?>\n<error>unknown customer</error>\n", type);
                return;
            case Mode::Fixture:
                res.set_content(fixture.constData(), size_t(fixture.size()), type);
                return;
            case Mode::Slow:
                std::this_thread::sleep_for(std::chrono::milliseconds(qint64(delay * 1000)));
                break;
            default:
                break;
        }
        const auto lon = param(req, "lon", 180);
        const auto lat = param(req, "lat", 90);
        // This asks whether both values are present, not whether they are nonzero, so the point 0,
        // 0 gets a forecast.
        QByteArray body = lon && lat ? answer(*lon, *lat, Clock::now().date())
                                     : QByteArray("<?xml version=\"1.0\"?>\n<weather/>\n");
        if (mode == Mode::Truncated) body.truncate(body.size() / 2);
        res.set_content(body.constData(), size_t(body.size()), type);
    });
    server.get("/weather/m", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(
            "<!DOCTYPE html><html><head><meta name=\"viewport\" content=\"width=320\">"
            "<title>Weather</title></head><body style=\"font-family:sans-serif\">"
            "<h2>Weather</h2><p>Forecasts for 10 days, worldwide.</p></body></html>",
            "text/html; charset=utf-8");
    });
}

}  // namespace jl::standin

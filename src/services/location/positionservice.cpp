/*
 * Starts position lookups and keeps the count of location refusals. startLookup() wraps the
 * caller's handlers in a PositionLookup and gives the source a relay that consults the lookup's
 * running flag before passing anything on. A failure clears that flag before the handler hears of
 * it, so a lookup reports at most one failure and no fix after it.
 */
#include "positionservice.h"

#include <QTimer>

#include "platform/foundation/deployment.h"
#include "platform/foundation/logging.h"
#include "platform/foundation/userdefaults.h"

namespace jl {

namespace {

void registerPositionDefaults() {
    // The static initialiser registers on the first call only; nmeaFile() calls this before it
    // reads the setting.
    static const bool once = [] {
        // Empty: the desktop's own source.
        Deployment::registerDefaults({{QStringLiteral("position/nmea"), QString()}});
        return true;
    }();
    (void)once;
}

std::unique_ptr<PositionSource> moduleSource(PositionSource::Handlers handlers, QString* error) {
    PositionModule* module = positionModule(error);
    if (!module) return nullptr;
    return module->makeSource(PositionService::nmeaFile(), std::move(handlers), error);
}

}  // namespace

// ---- PositionLookup

PositionLookup::PositionLookup(std::unique_ptr<PositionSource> source,
                               PositionSource::Handlers handlers)
    : source_(std::move(source)), handlers_(std::move(handlers)) {}

PositionLookup::~PositionLookup() { stop(); }

// The flag falls before the source is told to stop, so whatever the source reports meanwhile is
// dropped. A second call, such as the destructor's after an explicit stop, does nothing.
void PositionLookup::stop() {
    if (!running_) return;
    running_ = false;
    if (source_) source_->stop();
}

void PositionLookup::failLater(PositionSource::Error error) {
    // The zero timer lets startLookup() return the lookup before the handler runs. With the lookup
    // as context, destroying it first cancels the call; the flag covers a stop in between.
    QTimer::singleShot(0, this, [this, error] {
        if (!running_) return;
        running_ = false;
        if (handlers_.failed) handlers_.failed(error);
    });
}

// ---- PositionService

PositionService::PositionService() : geocoder_(std::make_unique<geocode::ReverseGeocoder>()) {}

PositionService::~PositionService() = default;

void PositionService::setGeocoder(std::unique_ptr<geocode::ReverseGeocoder> geocoder) {
    // geocoder_ must not become null, since geocoder() dereferences it unchecked.
    geocoder_ = geocoder ? std::move(geocoder) : std::make_unique<geocode::ReverseGeocoder>();
}

QString PositionService::nmeaFile() {
    registerPositionDefaults();
    return Deployment::shared().value(QStringLiteral("position/nmea"));
}

std::unique_ptr<PositionLookup> PositionService::startLookup(PositionSource::Handlers handlers) {
    ++lookupsStarted_;
    auto lookup = std::make_unique<PositionLookup>(nullptr, std::move(handlers));
    // The relay needs the lookup's address before a source exists, hence the null source above.
    // The object is on the heap, so the pointer holds when ownership passes to the caller.
    PositionLookup* l = lookup.get();
    // The source reports through the lookup, which drops what comes after a stop.
    PositionSource::Handlers relay{[l](const PositionFix& f) {
                                       if (l->running_ && l->handlers_.fix) l->handlers_.fix(f);
                                   },
                                   [l](PositionSource::Error e) {
                                       if (!l->running_) return;
                                       l->running_ = false;
                                       if (l->handlers_.failed) l->handlers_.failed(e);
                                   }};
    QString error;
    std::unique_ptr<PositionSource> source =
        factory_ ? factory_(std::move(relay), &error) : moduleSource(std::move(relay), &error);
    if (!source) {
        qCInfo(lcNet) << "no position source:" << error;
        l->failLater(PositionSource::Error::Denied);
        return lookup;
    }
    l->source_ = std::move(source);
    l->source_->start();
    return lookup;
}

QString PositionService::deniedStatusKey() { return QStringLiteral("coreLoctionDeniedStatus"); }

int PositionService::deniedStatus() {
    const UserDefaults& d = UserDefaults::standard();
    if (!d.hasKey(deniedStatusKey())) return 0;
    return d.stringForKey(deniedStatusKey()).trimmed().toInt();
}

void PositionService::recordDenial() {
    UserDefaults& d = UserDefaults::standard();
    // The first refusal stores "0", the second "1"; the fifth stores "4", the first value above
    // the limit of 3 in lookupsRefused().
    const QString value =
        d.hasKey(deniedStatusKey()) ? QString::number(deniedStatus() + 1) : QStringLiteral("0");
    d.setString(deniedStatusKey(), value);
    d.synchronize();
}

}  // namespace jl

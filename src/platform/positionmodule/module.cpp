// The position module's entry: Qt Positioning behind the PositionModule
// interface. Built as jetlore-position.so and loaded on the first lookup.
#include <QFile>
#include <QGeoPositionInfoSource>
#include <QNmeaPositionInfoSource>
#include <QPointer>

#include "platform/system/positionmodule.h"

namespace jl::position {

namespace {

// Passes fixes and failures of one Qt source to the handlers, but only between start() and stop()
// or the first error. It owns the Qt source, which is created without a parent.
class Source : public PositionSource {
public:
    Source(QGeoPositionInfoSource* source, Handlers h) : source_(source), handlers_(std::move(h)) {
        // The Qt source is also the context object of both connections, so deleting it in the
        // destructor ends them before the captured this goes away.
        QObject::connect(source_, &QGeoPositionInfoSource::positionUpdated, source_,
                         [this](const QGeoPositionInfo& info) {
                             if (!running_ || !info.isValid()) return;
                             PositionFix f;
                             f.latitude = info.coordinate().latitude();
                             f.longitude = info.coordinate().longitude();
                             f.timestamp = info.timestamp();
                             if (handlers_.fix) handlers_.fix(f);
                         });
        // A refusal, and a desktop without a position service (GeoClue2 not
        // running), are denials; a timeout or a closed source is not.
        QObject::connect(
            source_, &QGeoPositionInfoSource::errorOccurred, source_,
            [this](QGeoPositionInfoSource::Error e) {
                if (!running_ || e == QGeoPositionInfoSource::NoError) return;
                // Cleared before stopUpdates, so a further error is dropped and one start()
                // reports at most one failure; another start() is needed to get fixes again.
                running_ = false;
                source_->stopUpdates();
                if (handlers_.failed)
                    handlers_.failed(e == QGeoPositionInfoSource::AccessError ||
                                             e == QGeoPositionInfoSource::UnknownSourceError
                                         ? Error::Denied
                                         : Error::Other);
            });
    }
    ~Source() override {
        running_ = false;
        delete source_.data();
    }
    void start() override {
        // Set before startUpdates, because an error raised from inside that call would otherwise
        // be dropped by the running_ test.
        running_ = true;
        source_->startUpdates();
    }
    void stop() override {
        running_ = false;
        // The QPointer turns null if the Qt source was deleted elsewhere, and stopping is then
        // just the flag.
        if (source_) source_->stopUpdates();
    }

private:
    QPointer<QGeoPositionInfoSource> source_;
    Handlers handlers_;
    bool running_ = false;
};

class Module : public PositionModule {
public:
    // An empty nmeaFile picks GeoClue2; otherwise the named log is replayed in place of live
    // positions. On failure the answer is null and error, when given, holds the reason.
    std::unique_ptr<PositionSource> makeSource(const QString& nmeaFile,
                                               PositionSource::Handlers handlers,
                                               QString* error) override {
        QGeoPositionInfoSource* source = nullptr;
        if (nmeaFile.isEmpty()) {
            source = QGeoPositionInfoSource::createSource(QStringLiteral("geoclue2"), nullptr);
            if (!source) {
                if (error) *error = QStringLiteral("no GeoClue2 position source");
                return nullptr;
            }
        } else {
            auto file = std::make_unique<QFile>(nmeaFile);
            if (!file->open(QIODevice::ReadOnly)) {
                if (error) *error = QStringLiteral("cannot read the NMEA log ") + nmeaFile;
                return nullptr;
            }
            auto* nmea = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::SimulationMode);
            // The file passes from the unique_ptr to the NMEA source as its QObject child, so it
            // stays open as long as the source reads it and is deleted with it.
            file->setParent(nmea);
            nmea->setDevice(file.release());
            source = nmea;
        }
        source->setPreferredPositioningMethods(QGeoPositionInfoSource::AllPositioningMethods);
        return std::make_unique<Source>(source, std::move(handlers));
    }
};

}  // namespace

}  // namespace jl::position

// Answers the same static instance on each call, so the caller must not delete it.
extern "C" __attribute__((visibility("default"))) void* jetlore_position_module() {
    static jl::position::Module module;
    return &module;
}

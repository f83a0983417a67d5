#pragma once
// The device's position, behind a small interface: a source that, once started,
// tells of position fixes or of why it has none. It lives in the module
// jetlore-position.so (Qt Positioning), loaded on the first lookup, so that
// start-up loads nothing of it.
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

namespace jl {

struct PositionFix {
    double latitude = 0;
    double longitude = 0;
    QDateTime timestamp;  // when the fix was taken (invalid when the source gave none)
};

class PositionSource {
public:
    enum class Error {
        Denied,  // the user or the system refused access, or there is no source at all
        Other,   // the source failed for another reason (no fix in time, closed)
    };
    struct Handlers {
        std::function<void(const PositionFix&)> fix;
        std::function<void(Error)> failed;
    };
    virtual ~PositionSource() = default;
    // Starts updates; fixes and failures arrive on the main thread's loop.
    virtual void start() = 0;
    // Stops updates; no handler runs after it.
    virtual void stop() = 0;
};

class PositionModule {
public:
    virtual ~PositionModule() = default;
    // The desktop's own source (GeoClue2) when `nmeaFile` is empty, else a
    // simulation that plays the NMEA log at its recorded pace. None, with
    // `error` set, when neither can be made (no plugin, an unreadable log).
    virtual std::unique_ptr<PositionSource> makeSource(const QString& nmeaFile,
                                                       PositionSource::Handlers handlers,
                                                       QString* error) = 0;
};

// The module, loaded on the first call; null (with the reason) when it cannot be.
PositionModule* positionModule(QString* error = nullptr);
bool positionModuleLoaded();

inline constexpr const char* kPositionModuleFile = "jetlore-position.so";
inline constexpr const char* kPositionModuleEntry = "jetlore_position_module";

}  // namespace jl

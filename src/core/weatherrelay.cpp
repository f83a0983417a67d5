#include "weatherrelay.h"

#include "platform/foundation/runloop.h"

namespace jl {

void WeatherRelay::setIndicator(bool on) {
    callOnMainAndWait([this, on] {
        if (indicator_) indicator_(on);
    });
}

void WeatherRelay::pareseTempXml(const QUrl& url, const DidEndParseTemp& callBack) {
    // Calls from other threads take turns. On the main thread the lock is not
    // taken: a running call on another thread may be waiting for the main thread.
    std::unique_lock<std::mutex> turn(callMutex_, std::defer_lock);
    if (!isMainThread()) turn.lock();

    setIndicator(true);
    callOnMainAndWait([this] {
        std::lock_guard<std::mutex> lock(listMutex_);
        tempObjects_.clear();
    });
    if (parserFactory_) {
        std::unique_ptr<TempFeedParser> parser = parserFactory_(*this);
        if (parser) parser->parseXMLFileAtURL(url);
    }
    if (callBack) {
        bool any = false;
        {
            std::lock_guard<std::mutex> lock(listMutex_);
            any = !tempObjects_.isEmpty();
        }
        setIndicator(false);
        callBack(any);
    }
}

void WeatherRelay::updateTemp(WeatherRecordPtr record) {
    if (!record) return;
    callOnMainAndWait([this, record = std::move(record)] {
        std::lock_guard<std::mutex> lock(listMutex_);
        tempObjects_.append(record);
    });
}

void WeatherRelay::endupdateTemp() { setIndicator(false); }

void WeatherRelay::clearTempObjects() {
    std::lock_guard<std::mutex> lock(listMutex_);
    tempObjects_.clear();
}

QList<WeatherRecordPtr> WeatherRelay::tempObjects() const {
    std::lock_guard<std::mutex> lock(listMutex_);
    return tempObjects_;
}

}  // namespace jl

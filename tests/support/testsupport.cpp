#include "testsupport.h"

#include <QFile>
#include <ctime>

#include "platform/foundation/clock.h"
#include "platform/foundation/strings.h"

namespace jltest {

QString dataPath(const QString& name) {
    return QStringLiteral(JETLORE_TEST_DATA) + QLatin1Char('/') + name;
}

QByteArray readData(const QString& name) {
    QFile f(dataPath(name));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

ScopedTimeZone::ScopedTimeZone(const char* tz) {
    hadPrevious_ = qEnvironmentVariableIsSet("TZ");
    previous_ = qgetenv("TZ");
    qputenv("TZ", tz);
    tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
    if (hadPrevious_)
        qputenv("TZ", previous_);
    else
        qunsetenv("TZ");
    tzset();
}

ScopedNow::ScopedNow(const QDateTime& t) { jl::Clock::setNow(t); }
ScopedNow::~ScopedNow() { jl::Clock::reset(); }

ScopedKeysMode::ScopedKeysMode() : previous_(jl::StringTable::shared().keysMode()) {
    jl::StringTable::shared().setKeysMode(true);
}
ScopedKeysMode::~ScopedKeysMode() { jl::StringTable::shared().setKeysMode(previous_); }

}  // namespace jltest

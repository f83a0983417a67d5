/*
 * Holds the one device profile of the process and hands out its installation identifier, which is
 * made on the first request and read back from the user defaults afterwards.
 */
#include "device.h"

#include <QUuid>

#include "userdefaults.h"

namespace jl {

DeviceProfile& DeviceProfile::current() {
    static DeviceProfile profile;
    return profile;
}

QString DeviceProfile::deviceId() const {
    static const QString key = QStringLiteral("JetloreDeviceIdentifier");
    UserDefaults& d = UserDefaults::standard();
    QString id = d.stringForKey(key);
    if (id.isEmpty()) {
        id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        d.setString(key, id);
        d.synchronize();
    }
    return id;
}

}  // namespace jl

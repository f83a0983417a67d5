#pragma once
#include <QString>

namespace jl {

enum class DeviceFamily { Phone, Tablet };

// What the application knows of the device it runs on. Command-line options and
// settings set it before the first screen is made.
class DeviceProfile {
public:
    static DeviceProfile& current();

    DeviceFamily family = DeviceFamily::Phone;
    // The system version read as a number (4.2 by default); screens compare it
    // with 4.0 to choose their variants.
    double systemVersion = 4.2;
    QString deviceName = QStringLiteral("Jetlore Desktop");
    QString bundleVersion = QStringLiteral(JETLORE_VERSION);

    bool isTablet() const { return family == DeviceFamily::Tablet; }
    bool isPhone() const { return family == DeviceFamily::Phone; }

    // A random identifier made once per installation and kept in the user defaults.
    QString deviceId() const;

private:
    DeviceProfile() = default;
};

}  // namespace jl

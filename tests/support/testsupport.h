#pragma once
#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace jltest {

// Full path of a fixture file under tests/data.
QString dataPath(const QString& name);
QByteArray readData(const QString& name);

// Sets TZ for the process (and Qt's idea of the system zone) for the scope.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz);
    ~ScopedTimeZone();

private:
    QByteArray previous_;
    bool hadPrevious_;
};

// Pins the application clock for the scope.
class ScopedNow {
public:
    explicit ScopedNow(const QDateTime& t);
    ~ScopedNow();
};

// Switches the string table to keys mode for the scope.
class ScopedKeysMode {
public:
    ScopedKeysMode();
    ~ScopedKeysMode();

private:
    bool previous_;
};

}  // namespace jltest

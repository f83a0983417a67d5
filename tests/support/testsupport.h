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

// A GIF that declares a picture of width x height pixels but carries about
// `dataBytes` of image data (a run of the first colour): what a service can
// send to make a reader allocate the whole declared size.
QByteArray declaredSizeGif(int width, int height, int dataBytes = 22 * 1024);

// The memory the process has held at its peak since the last reset (Linux: the
// resident set's high-water mark, in bytes; -1 where it cannot be read).
qint64 peakResidentBytes();
// Starts the peak over at what the process holds now; false where it cannot.
bool resetPeakResident();

// How many of the process's open files are the file at `path` (Linux: the links
// of /proc/self/fd; -1 where they cannot be read).
int openFileCount(const QString& path);

}  // namespace jltest

/*
 * Gives tests a controlled environment and ways to measure the process. The scoped types change
 * state that the whole process shares (the TZ variable, the application clock, the string table's
 * mode) when built and undo it when destroyed, so nested ones have to end in reverse order. The
 * other functions find and read fixture files, build a GIF byte by byte and ask Linux's /proc
 * about memory and open files.
 */
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    // The C library keeps its own copy of the zone, which tzset reads again from TZ; without it
    // localtime_r could go on using the old one.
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

QByteArray declaredSizeGif(int width, int height, int dataBytes) {
    auto le16 = [](QByteArray& out, int v) {
        out += char(v & 0xff);
        out += char((v >> 8) & 0xff);
    };
    QByteArray gif("GIF89a");
    le16(gif, width);
    le16(gif, height);
    gif += char(0x80);  // a global colour table of two colours
    gif += char(0);
    gif += char(0);
    gif += QByteArray("\x00\x00\x00\xff\xff\xff", 6);
    gif += char(0x2c);  // the image, as large as the screen
    le16(gif, 0);
    le16(gif, 0);
    le16(gif, width);
    le16(gif, height);
    gif += char(0);
    gif += char(2);  // LZW codes start at three bits: 4 clears, 5 ends
    // "clear, 0, 0" again and again: the table never grows past three bits.
    QByteArray codes;
    quint32 bits = 0;
    int count = 0;
    auto put = [&](int code) {
        // Codes are packed lowest bit first. With dataBytes = 1, the codes 4, 0, 0 make nine bits:
        // byte 0x04 goes out and one zero bit stays. The end code 5 then lands above that bit and
        // is flushed as 0x0a.
        bits |= quint32(code) << count;
        count += 3;
        while (count >= 8) {
            codes += char(bits & 0xff);
            bits >>= 8;
            count -= 8;
        }
    };
    while (codes.size() < dataBytes) {
        put(4);
        put(0);
        put(0);
    }
    put(5);
    if (count) codes += char(bits & 0xff);
    // A block starts with its length in one byte, hence at most 255 bytes at a time; the zero
    // length after the loop ends them.
    for (qsizetype at = 0; at < codes.size(); at += 255) {
        const QByteArray block = codes.mid(at, 255);
        gif += char(block.size());
        gif += block;
    }
    gif += char(0);
    gif += char(0x3b);
    return gif;
}

namespace {
qint64 statusField(const char* field) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    qint64 kb = -1;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0) kb = std::atoll(line + n);
    std::fclose(f);
    return kb < 0 ? -1 : kb * 1024;
}
}  // namespace

qint64 peakResidentBytes() { return statusField("VmHWM:"); }

bool resetPeakResident() {
    FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f) return false;
    const bool ok = std::fputs("5", f) >= 0;
    // The write is buffered, so a refusal by the kernel may first show in fclose. It comes first
    // in the condition so that the file is closed either way.
    return std::fclose(f) == 0 && ok;
}

int openFileCount(const QString& path) {
    const QDir fds(QStringLiteral("/proc/self/fd"));
    if (!fds.exists()) return -1;
    // Empty when the file does not exist; the count is then 0.
    const QString target = QFileInfo(path).canonicalFilePath();
    int n = 0;
    for (const QFileInfo& fd :
         fds.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        if (!target.isEmpty() && fd.symLinkTarget() == target) ++n;
    return n;
}

}  // namespace jltest

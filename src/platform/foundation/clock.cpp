/*
 * Answers the current time either from the system clock or from one pinned instant, held as
 * milliseconds since the epoch. One mutex guards the flag and the instant together, so a reader on
 * another thread sees a matching pair.
 */
#include "clock.h"

#include <atomic>
#include <mutex>

namespace jl {
namespace {
std::mutex g_mutex;
bool g_pinned = false;
qint64 g_pinnedMs = 0;
}  // namespace

QDateTime Clock::now() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_pinned) return QDateTime::fromMSecsSinceEpoch(g_pinnedMs).toLocalTime();
    return QDateTime::currentDateTime();
}

QDateTime Clock::nowUtc() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_pinned) return QDateTime::fromMSecsSinceEpoch(g_pinnedMs, Qt::UTC);
    return QDateTime::currentDateTimeUtc();
}

qint64 Clock::nowSecs() { return now().toSecsSinceEpoch(); }

void Clock::setNow(const QDateTime& t) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_pinned = true;
    g_pinnedMs = t.toMSecsSinceEpoch();
}

void Clock::advance(qint64 seconds) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Without a pin this does nothing. Pinned at 5000 ms, advance(2) moves to 7000 ms.
    if (g_pinned) g_pinnedMs += seconds * 1000;
}

void Clock::reset() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_pinned = false;
}

bool Clock::isPinned() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_pinned;
}

QTimeZone Clock::deviceZone() { return QTimeZone::systemTimeZone(); }

}  // namespace jl

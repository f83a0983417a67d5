/*
 * Queues closures on one shared four-thread pool, created on first use, which the wait then
 * drains.
 */
#include "background.h"

#include <QRunnable>
#include <QThreadPool>

namespace jl {

namespace {
QThreadPool& pool() {
    static QThreadPool* p = [] {
        auto* pool = new QThreadPool;  // lives as long as the process
        pool->setMaxThreadCount(4);
        pool->setExpiryTimeout(30000);
        return pool;
    }();
    return *p;
}
}  // namespace

void performInBackground(std::function<void()> work) {
    pool().start(QRunnable::create(std::move(work)));
}

bool waitForBackgroundWork(double timeoutSeconds) {
    // Fractions of a millisecond are cut: 0.0005 s becomes 0, a check without waiting.
    return pool().waitForDone(int(timeoutSeconds * 1000));
}

}  // namespace jl

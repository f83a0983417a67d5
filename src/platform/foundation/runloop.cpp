/*
 * Puts work on the main thread's Qt event loop from whichever thread asks. A delayed call is a
 * single-shot timer filed under its target; a next-turn call waits in one queue that a single
 * timer empties, a call at a time. Functions that create, stop or read timers hop to the main
 * thread first, through callOnMain when they need no answer and callOnMainAndWait when they do.
 * The timer map and the queue have no lock and rely on that hop, while the strict flag is atomic
 * and the record of lock holders has a mutex, as workers reach both directly.
 */
#include "runloop.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace jl {

// Answers false while there is no application object, whichever thread asks.
bool isMainThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

namespace {

// Pending delayed calls, by target. Only touched on the main thread.
std::multimap<const void*, QTimer*>& pending() {
    static std::multimap<const void*, QTimer*> map;
    return map;
}

void scheduleOnMain(const void* target, double seconds, std::function<void()> fn) {
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    auto it = pending().emplace(target, timer);
    (void)it;
    // The timer is also the connection's context, so deleting it drops fn. Its entry leaves the
    // map before fn runs, so fn may schedule or cancel calls for the same target without meeting
    // its own timer. The search compares timers because one target can have several.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, target, fn = std::move(fn)]() {
        auto range = pending().equal_range(target);
        for (auto i = range.first; i != range.second; ++i) {
            if (i->second == timer) {
                pending().erase(i);
                break;
            }
        }
        timer->deleteLater();
        fn();
    });
    // Rounds to the nearest millisecond: 0.0006 s gives 0.6 + 0.5 = 1.1, so 1 ms. A negative delay
    // becomes 0, due as soon as the loop turns.
    timer->start(std::max(0, int(seconds * 1000.0 + 0.5)));
}

// The calls of callNextTurn, in their order, and the timer that runs the next
// (the main thread's alone).
struct NextTurns {
    std::deque<std::pair<QPointer<QObject>, std::function<void()>>> calls;
    QPointer<QTimer> timer;
    bool running = false;  // a call runs; the timer starts again after it
};
NextTurns& nextTurns() {
    static NextTurns turns;
    return turns;
}

// Runs the first call whose context is still there, then starts the timer again
// when more wait: a timer the call started (a frame it asked for) is due first.
void runNextTurn() {
    NextTurns& turns = nextTurns();
    while (!turns.calls.empty()) {
        auto [context, fn] = std::move(turns.calls.front());
        turns.calls.pop_front();
        // A call whose context is gone costs no turn: the loop goes straight on to the next one.
        if (!context) continue;
        // While this is set, callNextTurn only adds to the queue. Even if fn turns a nested loop,
        // no second call starts inside it; the timer starts again below, once fn has returned.
        turns.running = true;
        fn();
        turns.running = false;
        break;
    }
    if (!turns.calls.empty() && turns.timer) turns.timer->start(0);
}

}  // namespace

void callNextTurn(QObject* context, std::function<void()> fn) {
    if (!isMainThread()) {
        callOnMain([context = QPointer<QObject>(context), fn = std::move(fn)]() mutable {
            // The context may be destroyed before the main loop gets here; the pointer is then
            // null and the call is dropped.
            if (context) callNextTurn(context, std::move(fn));
        });
        return;
    }
    NextTurns& turns = nextTurns();
    // The timer is a child of the application object and goes with it. The pointer then reads
    // null, and the next call makes a new timer.
    if (!turns.timer) {
        // Due at once, it runs with the other due timers, in their order, after
        // what was posted; one call a turn, however many parts of different work
        // wait, so that a frame due meanwhile waits for one part only.
        turns.timer = new QTimer(QCoreApplication::instance());
        turns.timer->setSingleShot(true);
        QObject::connect(turns.timer, &QTimer::timeout, turns.timer, &runNextTurn);
    }
    turns.calls.emplace_back(context, std::move(fn));
    if (!turns.running && !turns.timer->isActive()) turns.timer->start(0);
}

void performAfterDelay(const void* target, double seconds, std::function<void()> fn) {
    if (isMainThread()) {
        scheduleOnMain(target, seconds, std::move(fn));
    } else {
        // From a worker the delay counts from when the main loop takes up this call, not from when
        // it was asked for.
        callOnMain([target, seconds, fn = std::move(fn)]() mutable {
            scheduleOnMain(target, seconds, std::move(fn));
        });
    }
}

void cancelPerforms(const void* target) {
    // Waiting here goes through the same posted queue as performAfterDelay, so calls this thread
    // scheduled earlier are already in the map when the cancel runs.
    if (!isMainThread()) {
        callOnMainAndWait([target] { cancelPerforms(target); });
        return;
    }
    auto range = pending().equal_range(target);
    for (auto i = range.first; i != range.second; ++i) {
        // The deletion waits for the event loop, so the stop is what keeps the timer from firing
        // until then. It also tells firePerforms, which may be holding this timer in its list, to
        // pass over it.
        i->second->stop();
        i->second->deleteLater();
    }
    pending().erase(range.first, range.second);
}

int pendingPerforms(const void* target) { return int(pending().count(target)); }

int firePerforms(const void* target) {
    // Works from a copy, since each call erases its own map entry and may add or cancel others.
    // Timers added meanwhile are not in the copy and so wait for their time. Equal remaining times
    // keep the order in which the calls were scheduled.
    std::vector<QPointer<QTimer>> due;
    auto range = pending().equal_range(target);
    for (auto i = range.first; i != range.second; ++i) due.emplace_back(i->second);
    std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) {
        return a->remainingTime() < b->remainingTime();
    });
    int ran = 0;
    for (const QPointer<QTimer>& timer : due) {
        // A call may have cancelled the ones after it.
        if (!timer || !timer->isActive()) continue;
        timer->stop();
        // Emits the signal by hand, so the handler from scheduleOnMain does its usual work: it
        // removes the entry, releases the timer and runs fn.
        QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
        ++ran;
    }
    return ran;
}

void callOnMain(std::function<void()> fn) {
    // Queued even when asked from the main thread, so fn does not run inside the caller.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

namespace {
#ifdef NDEBUG
std::atomic<bool> g_strict{false};
#else
std::atomic<bool> g_strict{true};
#endif
std::mutex g_holdersMutex;
// A multiset, because one thread may hold several noted locks at once; it counts as a holder until
// each has been released.
std::multiset<std::thread::id> g_holders;

bool holdsMainBlockingLock(std::thread::id t) {
    std::lock_guard lock(g_holdersMutex);
    return g_holders.count(t) > 0;
}
}  // namespace

void setStrictThreadChecks(bool on) { g_strict = on; }
bool strictThreadChecks() { return g_strict; }

void noteMainBlockingLock(std::thread::id holder, bool held) {
    std::lock_guard lock(g_holdersMutex);
    if (held) {
        g_holders.insert(holder);
    } else {
        auto it = g_holders.find(holder);
        // Erases by iterator to remove a single note; erasing by value would forget the thread's
        // other locks too. A release that was never noted changes nothing.
        if (it != g_holders.end()) g_holders.erase(it);
    }
}

void callOnMainAndWait(const std::function<void()>& fn) {
    if (g_strict && !isMainThread() && holdsMainBlockingLock(std::this_thread::get_id()))
        qFatal(
            "callOnMainAndWait: a worker thread that holds the database busy flag waits on "
            "the main thread, which may be waiting for that flag: clear the flag first");
    // A blocking queued call to the caller's own thread would wait for itself forever, hence the
    // direct call.
    if (isMainThread()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&fn] { fn(); }, Qt::BlockingQueuedConnection);
}

struct RepeatingTimer::Impl {
    QPointer<QTimer> timer;
};

RepeatingTimer::RepeatingTimer(double intervalSeconds, std::function<void()> fn)
    : impl_(std::make_unique<Impl>()), interval_(intervalSeconds) {
    QTimer* timer = nullptr;
    // Runs on the main thread, because a QTimer must be started in the thread it lives in and its
    // parent must live there too. The locals can be captured by reference since the constructor
    // waits for it.
    auto make = [&] {
        timer = new QTimer(QCoreApplication::instance());
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, timer, fn);
        // At least 1 ms: an interval of 0 would fire on every turn of the loop.
        timer->start(std::max(1, int(intervalSeconds * 1000.0 + 0.5)));
    };
    callOnMainAndWait(make);
    impl_->timer = timer;
}

RepeatingTimer::~RepeatingTimer() { invalidate(); }

void RepeatingTimer::restart() {
    QPointer<QTimer> t = impl_->timer;
    callOnMainAndWait([t] {
        if (t) t->start();
    });
}

int RepeatingTimer::remainingMs() const {
    QPointer<QTimer> t = impl_->timer;
    int ms = -1;
    callOnMainAndWait([t, &ms] {
        if (t) ms = t->remainingTime();
    });
    return ms;
}

void RepeatingTimer::invalidate() {
    if (!impl_->timer) return;
    QPointer<QTimer> t = impl_->timer;
    // Cleared before the wait, so isValid() is false at once and a second invalidate() returns
    // early. The timer is deleted later rather than here because fn itself may be the caller,
    // running inside the timer's signal.
    impl_->timer = nullptr;
    callOnMainAndWait([t] {
        if (t) {
            t->stop();
            t->deleteLater();
        }
    });
}

bool RepeatingTimer::isValid() const { return impl_->timer != nullptr; }

void runMainLoopFor(double seconds) {
    QDeadlineTimer deadline(qint64(seconds * 1000));
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // processEvents leaves deferred deletions alone, so objects given to deleteLater are
        // destroyed here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
}

bool runMainLoopUntil(const std::function<bool()>& pred, double timeoutSeconds) {
    QDeadlineTimer deadline(qint64(timeoutSeconds * 1000));
    while (!pred()) {
        // Asks pred a last time, as it may have come true since the check above. With a timeout of
        // 0, pred is asked without the loop turning at all.
        if (deadline.hasExpired()) return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

}  // namespace jl

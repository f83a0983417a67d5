#pragma once
#include <functional>
#include <memory>
#include <thread>

class QObject;

namespace jl {

// The main thread runs the user interface, the status queries, the trip syncs and
// the alert calls. These helpers schedule work on its loop.

bool isMainThread();

// Runs fn on the main loop after `seconds`. Calls for one target can be cancelled
// together; calls are made in due order.
void performAfterDelay(const void* target, double seconds, std::function<void()> fn);
// Cancels every pending call made for target. Safe to call from inside a call.
void cancelPerforms(const void* target);
// Pending calls for target (tests).
int pendingPerforms(const void* target);
// Runs target's pending calls at once, soonest first, as if their time had come
// (tests: what a delay would run later); calls they schedule wait as usual.
// Answers how many ran.
int firePerforms(const void* target);

// Thread checks that stop the process with a clear message instead of letting it
// hang: on in debug builds, off in release builds; tests switch them on.
void setStrictThreadChecks(bool on);
bool strictThreadChecks();
// A lock the main thread may wait for notes here which thread holds it: a worker
// thread that holds one must not wait on the main thread (callOnMainAndWait stops
// the process then, under strict checks).
void noteMainBlockingLock(std::thread::id holder, bool held);

// Hands fn to the main loop; returns at once.
void callOnMain(std::function<void()> fn);
// Runs fn on the main thread and waits for it. A direct call on the main thread,
// so it can never deadlock there.
void callOnMainAndWait(const std::function<void()>& fn);
// Runs fn on the main loop in a later turn: one such call a turn, in the order
// asked, each after the calls posted before it and with the timers that are due, a
// window's update and an animation's frame among them. A posted call
// (QTimer::singleShot(0, ...)) goes ahead of those timers turn after turn, and
// two pieces of work made in parts, each posting its next, run a part of each in
// one turn: either keeps the window from painting for several parts in a row.
// For the parts of long work on the main thread. Dropped when context goes first.
void callNextTurn(QObject* context, std::function<void()> fn);

// A repeating timer on the main loop. Invalidated timers never fire again; the
// destructor invalidates.
class RepeatingTimer {
public:
    RepeatingTimer(double intervalSeconds, std::function<void()> fn);
    ~RepeatingTimer();
    RepeatingTimer(const RepeatingTimer&) = delete;
    RepeatingTimer& operator=(const RepeatingTimer&) = delete;

    void invalidate();
    bool isValid() const;
    // Moves the next firing to one interval from now.
    void restart();
    // Milliseconds until the next firing; -1 when invalidated.
    int remainingMs() const;
    double interval() const { return interval_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    double interval_;
};

// Runs the main loop for a while, or until pred holds (tests and the blocking
// helpers that must let the loop turn). Returns whether pred held.
void runMainLoopFor(double seconds);
bool runMainLoopUntil(const std::function<bool()>& pred, double timeoutSeconds);

}  // namespace jl

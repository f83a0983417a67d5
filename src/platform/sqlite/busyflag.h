#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace jl::sql {

// The busy flag of a database that several operations share: an operation waits
// while another one holds it, then takes it, runs its statements and clears it.
//
// Testing and taking the flag is one indivisible step, so two operations can never
// both find it clear. A waiting thread blocks: it does not turn the run loop, so no
// timer, delayed call or second operation can start on the main thread while it
// waits. It tests again every half second and, in between, as soon as the holder
// clears the flag. The wait has no limit.
//
// An operation must not take the flag again while it holds it (that would wait
// forever): it takes the flag once and calls only flag-free helpers inside. A
// worker thread that holds the flag must not wait on the main thread (the main
// thread may be waiting for the flag). Under strict thread checks (debug builds,
// tests: see runloop.h) both stop the process with a message saying so instead
// of hanging.
class BusyFlag {
public:
    static constexpr std::chrono::milliseconds kPollInterval{500};

    BusyFlag() = default;
    BusyFlag(const BusyFlag&) = delete;
    BusyFlag& operator=(const BusyFlag&) = delete;

    // The plain flag, for callers that read or write it by hand. Clearing it wakes
    // the waiters.
    bool isSet() const;
    void set(bool busy);

    // Waits while the flag is set, then sets it.
    void acquire();
    // Sets the flag when it is clear; answers whether it did.
    bool tryAcquire();
    void release() { set(false); }

    // Threads waiting in acquire() right now (tests and diagnostics).
    int waiting() const;
    // Number of half-second rounds that waiters have slept through so far.
    long long waitRounds() const;

private:
    void noteTaken();  // under mutex_

    mutable std::mutex mutex_;
    std::condition_variable cleared_;
    bool busy_ = false;
    std::thread::id holder_;  // the thread that took it through acquire/tryAcquire
    int waiting_ = 0;
    long long rounds_ = 0;
};

// Holds the flag for a scope: waits and takes it at construction, clears it on
// every way out.
class BusyGuard {
public:
    explicit BusyGuard(BusyFlag& flag) : flag_(&flag) { flag_->acquire(); }
    ~BusyGuard() { release(); }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

    // Clears the flag before the end of the scope (for a call that takes it itself).
    void release() {
        if (flag_) {
            flag_->release();
            flag_ = nullptr;
        }
    }

private:
    BusyFlag* flag_;
};

}  // namespace jl::sql

/*
 * Lets threads take turns through one mutex-guarded flag. acquire and tryAcquire both end in
 * noteTaken, which records the holding thread; release goes through set, which forgets the holder
 * and wakes the waiters. Taking and clearing are also reported with the holder's id through
 * noteMainBlockingLock, so the two reports must stay paired.
 */
#include "platform/sqlite/busyflag.h"

#include <QtGlobal>

#include "platform/foundation/runloop.h"

namespace jl::sql {

bool BusyFlag::isSet() const {
    std::lock_guard lock(mutex_);
    return busy_;
}

void BusyFlag::set(bool busy) {
    {
        std::lock_guard lock(mutex_);
        // A flag set by hand has no recorded holder, so there is no report to take back.
        if (!busy && busy_ && holder_ != std::thread::id()) {
            noteMainBlockingLock(holder_, false);
            holder_ = std::thread::id();
        }
        busy_ = busy;
    }
    if (!busy) cleared_.notify_all();
}

void BusyFlag::noteTaken() {
    busy_ = true;
    holder_ = std::this_thread::get_id();
    noteMainBlockingLock(holder_, true);
}

void BusyFlag::acquire() {
    std::unique_lock lock(mutex_);
    // Must come before the wait, because a thread asleep here could never reach its own release.
    if (busy_ && holder_ == std::this_thread::get_id() && strictThreadChecks())
        qFatal(
            "BusyFlag: the thread that holds the database busy flag takes it again; it would "
            "wait for itself forever");
    if (busy_) {
        ++waiting_;
        while (busy_) {
            // One round: sleep up to half a second, then test again. A clear wakes
            // the waiter early; whoever wakes first and finds it clear takes it.
            if (cleared_.wait_for(lock, kPollInterval) == std::cv_status::timeout) ++rounds_;
        }
        --waiting_;
    }
    noteTaken();
}

bool BusyFlag::tryAcquire() {
    std::lock_guard lock(mutex_);
    if (busy_) return false;
    noteTaken();
    return true;
}

int BusyFlag::waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_;
}

long long BusyFlag::waitRounds() const {
    std::lock_guard lock(mutex_);
    return rounds_;
}

}  // namespace jl::sql

/*
 * Runs BusyFlag and its scoped BusyGuard through contention between threads, release on scope
 * exit, and the misuse that ends the process. The threaded tests order their steps by polling the
 * flag's waiting count or atomics instead of sleeping, so the interleaving under test is reached
 * before anything is checked.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/foundation/runloop.h"
#include "platform/sqlite/busyflag.h"

namespace {

using jl::sql::BusyFlag;
using jl::sql::BusyGuard;

// Has no time limit: if fewer than n threads ever wait, the test hangs here instead of failing an
// expectation.
void waitUntilWaiting(const BusyFlag& flag, int n) {
    while (flag.waiting() < n) std::this_thread::yield();
}

TEST(BusyFlag, SecondWriterWaitsWhileTheFlagIsHeldThenRuns) {
    BusyFlag flag;
    std::atomic<bool> ran{false};
    // Declared outside the block because the join must come after `first` is destroyed; joining
    // inside would wait on a thread that needs the flag still held here.
    std::thread second;
    {
        BusyGuard first(flag);
        second = std::thread([&] {
            BusyGuard guard(flag);
            ran = true;
        });
        waitUntilWaiting(flag, 1);
        EXPECT_FALSE(ran.load()) << "the second writer ran while the first held the flag";
        EXPECT_TRUE(flag.isSet());
    }
    second.join();
    EXPECT_TRUE(ran.load());
    EXPECT_FALSE(flag.isSet());
    EXPECT_EQ(flag.waiting(), 0);
}

TEST(BusyFlag, ClearingByHandWakesTheWaiter) {
    BusyFlag flag;
    flag.set(true);  // a user that follows the rule by hand
    std::thread waiter([&] { BusyGuard guard(flag); });
    waitUntilWaiting(flag, 1);
    flag.set(false);
    waiter.join();
    EXPECT_FALSE(flag.isSet());
}

TEST(BusyFlag, TestAndSetIsOneStep) {
    BusyFlag flag;
    std::atomic<int> inside{0}, maxInside{0};
    // Not atomic on purpose: two threads inside at once could lose increments and leave the sum
    // below 1800.
    long long total = 0;  // guarded by the flag alone
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 300; ++i) {
                BusyGuard guard(flag);
                const int now = ++inside;
                int seen = maxInside.load();
                // A failed exchange reloads `seen`, so the loop ends once the maximum is at least
                // `now`. Two threads inside together would give now = 2 and raise it to 2.
                while (now > seen && !maxInside.compare_exchange_weak(seen, now)) {
                }
                ++total;
                --inside;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(maxInside.load(), 1);
    EXPECT_EQ(total, 6 * 300);
    EXPECT_FALSE(flag.isSet());
}

TEST(BusyFlag, GuardClearsOnEveryWayOut) {
    BusyFlag flag;
    auto early = [&](bool leave) {
        BusyGuard guard(flag);
        if (leave) return 1;
        return 2;
    };
    early(true);
    EXPECT_FALSE(flag.isSet());
    try {
        BusyGuard guard(flag);
        throw 1;
    } catch (int) {
    }
    EXPECT_FALSE(flag.isSet());
    EXPECT_TRUE(flag.tryAcquire());
    // A failed try returns false at once, even on the thread that already holds the flag.
    EXPECT_FALSE(flag.tryAcquire());
    flag.release();
    EXPECT_FALSE(flag.isSet());
}

}  // namespace

namespace {

// The two ways to hang on the flag stop the process with a message saying which.
TEST(BusyFlagDeathTest, TakingItAgainOrWaitingOnTheMainThreadWhileHoldingItStops) {
    // This style runs the death statement in a freshly started copy of the test program, which
    // suits statements that start threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_TRUE(jl::strictThreadChecks());
    EXPECT_DEATH(
        {
            BusyFlag flag;
            BusyGuard outer(flag);
            BusyGuard inner(flag);
        },
        "takes it again");
    EXPECT_DEATH(
        {
            BusyFlag flag;
            std::thread worker([&] {
                BusyGuard held(flag);
                // `held` is still in scope, so the flag stays taken during this call.
                jl::callOnMainAndWait([] {});
            });
            worker.join();
        },
        "waits on the main thread");
}

// Taking it on one thread and clearing it on another leaves nothing behind: the
// first thread may wait on the main thread afterwards.
TEST(BusyFlag, ClearedElsewhereTheHolderIsFreeAgain) {
    BusyFlag flag;
    std::atomic<bool> taken{false}, cleared{false}, called{false};
    std::thread worker([&] {
        flag.acquire();
        taken = true;
        while (!cleared) std::this_thread::yield();
        jl::callOnMainAndWait([&] { called = true; });
    });
    while (!taken) std::this_thread::yield();
    // Released by a thread that did not acquire it; `cleared` is set only afterwards, so the
    // worker's call cannot start while the flag is held.
    flag.release();
    cleared = true;
    // The loop has to run before the join, since the worker is waiting for its callback to run
    // here.
    EXPECT_TRUE(jl::runMainLoopUntil([&] { return called.load(); }, 5));
    worker.join();
}

}  // namespace

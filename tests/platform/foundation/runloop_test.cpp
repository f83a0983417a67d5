#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <thread>

#include "platform/foundation/notifications.h"
#include "platform/foundation/runloop.h"

using namespace jl;

TEST(RunLoop, DelayedCallsRunInDueOrderAndCancelledOnesNever) {
    std::vector<int> order;
    int a = 0, b = 0;  // only their addresses matter
    performAfterDelay(&a, 0.05, [&] { order.push_back(3); });
    performAfterDelay(&a, 0.0, [&] { order.push_back(1); });
    performAfterDelay(&b, 0.02, [&] { order.push_back(2); });
    performAfterDelay(&b, 0.03, [&] { order.push_back(99); });
    performAfterDelay(&b, 0.01, [&] { cancelPerforms(&b); });  // cancels the 0.02 and 0.03 calls
    EXPECT_EQ(pendingPerforms(&a), 2);
    runMainLoopUntil([&] { return pendingPerforms(&a) == 0; }, 2);
    runMainLoopFor(0.05);
    EXPECT_EQ(order, (std::vector<int>{1, 3}));
    EXPECT_EQ(pendingPerforms(&b), 0);
}

// Firing a target's calls runs them now, soonest first, each once; what they
// cancel does not run, what they schedule waits, another target's calls wait.
TEST(RunLoop, FiredCallsRunAtOnceSoonestFirstAndOnlyOnce) {
    std::vector<int> order;
    int a = 0, b = 0;
    performAfterDelay(&a, 9.0, [&] { order.push_back(9); });
    performAfterDelay(&a, 1.0, [&] { order.push_back(1); });
    performAfterDelay(&a, 5.0, [&] {
        order.push_back(5);
        cancelPerforms(&a);  // the 9-second call with it
        performAfterDelay(&a, 60.0, [&] { order.push_back(60); });
    });
    performAfterDelay(&b, 2.0, [&] { order.push_back(2); });
    EXPECT_EQ(firePerforms(&a), 2);
    EXPECT_EQ(order, (std::vector<int>{1, 5}));
    EXPECT_EQ(pendingPerforms(&a), 1) << "the call scheduled while firing waits";
    EXPECT_EQ(pendingPerforms(&b), 1);
    runMainLoopFor(0.05);
    EXPECT_EQ(order, (std::vector<int>{1, 5})) << "fired calls do not run again";
    cancelPerforms(&a);
    cancelPerforms(&b);
}

TEST(RunLoop, RepeatingTimerFiresUntilInvalidated) {
    int fired = 0;
    RepeatingTimer timer(0.01, [&] { ++fired; });
    ASSERT_TRUE(runMainLoopUntil([&] { return fired >= 3; }, 2));
    timer.invalidate();
    EXPECT_FALSE(timer.isValid());
    const int atStop = fired;
    runMainLoopFor(0.05);
    EXPECT_EQ(fired, atStop);
}

TEST(RunLoop, CallOnMainAndWaitFromWorkerAndFromMain) {
    Qt::HANDLE mainThread = QThread::currentThreadId();
    Qt::HANDLE ranOn = nullptr;
    bool workerDone = false;
    std::thread worker([&] {
        callOnMainAndWait([&] { ranOn = QThread::currentThreadId(); });
        workerDone = true;  // only after the call ran
    });
    ASSERT_TRUE(runMainLoopUntil([&] { return ranOn != nullptr; }, 2));
    worker.join();
    EXPECT_TRUE(workerDone);
    EXPECT_EQ(ranOn, mainThread);

    bool direct = false;
    callOnMainAndWait([&] { direct = true; });  // on the main thread: a direct call
    EXPECT_TRUE(direct);
}

// Calls for a later turn run one a turn, in their order, each after what the one
// before left posted and the timers it started (a frame it asked for), which a
// posted next call would go ahead of; one whose context went is dropped.
TEST(RunLoop, NextTurnCallsRunOneATurnBehindWhatIsDue) {
    QStringList log;
    QObject context;
    auto* gone = new QObject;
    QTimer frame;
    frame.setSingleShot(true);
    QObject::connect(&frame, &QTimer::timeout, [&] { log << "frame"; });
    callNextTurn(&context, [&] {
        log << "a";
        frame.start(0);
        QTimer::singleShot(0, &context, [&] { log << "posted by a"; });
        callNextTurn(&context, [&] { log << "asked by a"; });
    });
    callNextTurn(gone, [&] { log << "gone"; });
    callNextTurn(&context, [&] { log << "b"; });
    delete gone;
    EXPECT_TRUE(log.isEmpty()) << "nothing runs before the loop turns";
    ASSERT_TRUE(runMainLoopUntil([&] { return log.contains("asked by a"); }, 5));
    QCoreApplication::processEvents();
    ASSERT_EQ(log.size(), 5) << qPrintable(log.join(", "));
    EXPECT_EQ(log.first(), "a");
    EXPECT_LT(log.indexOf("frame"), log.indexOf("b"));
    EXPECT_LT(log.indexOf("posted by a"), log.indexOf("b"));
    EXPECT_EQ(log.mid(3), (QStringList{"b", "asked by a"}));

    // From a worker: on the main thread, in the same order.
    Qt::HANDLE ranOn = nullptr;
    std::thread worker([&] {
        callNextTurn(&context, [&] {
            ranOn = QThread::currentThreadId();
            log << "from a worker";
        });
    });
    worker.join();
    ASSERT_TRUE(runMainLoopUntil([&] { return ranOn != nullptr; }, 5));
    EXPECT_EQ(ranOn, QThread::currentThreadId());
    EXPECT_EQ(log.last(), "from a worker");
}

TEST(Notifications, ReachOnlyMatchingObserversAndStopAtRemoval) {
    auto& center = NotificationCenter::defaultCenter();
    int any = 0, fromA = 0, other = 0;
    int observer1, observer2, observer3, senderA, senderB;
    center.addObserver(&observer1, "jetloreTest", [&](const Notification&) { ++any; });
    center.addObserver(
        &observer2, "jetloreTest", [&](const Notification&) { ++fromA; }, &senderA);
    center.addObserver(&observer3, "otherTest", [&](const Notification&) { ++other; });

    center.post("jetloreTest", &senderA);
    center.post("jetloreTest", &senderB);
    EXPECT_EQ(any, 2);
    EXPECT_EQ(fromA, 1);
    EXPECT_EQ(other, 0);

    // An observer removed by an earlier one during delivery is not called.
    center.removeObserver(&observer1);
    center.removeObserver(&observer2);
    center.addObserver(&observer1, "jetloreTest",
                       [&](const Notification&) { center.removeObserver(&observer2); });
    center.addObserver(
        &observer2, "jetloreTest", [&](const Notification&) { ++fromA; }, &senderA);
    center.post("jetloreTest", &senderA);
    EXPECT_EQ(fromA, 1);
    center.removeObserver(&observer1);
    center.removeObserver(&observer3);
    center.post("jetloreTest", &senderA);
    EXPECT_EQ(any, 2);
    EXPECT_EQ(center.observerCount("jetloreTest"), 0);
}

// A screen that forgot to remove itself is never called once it is gone; the
// other observers of the name still are.
TEST(Notifications, AnObserverWhoseContextIsDestroyedIsNotCalled) {
    NotificationCenter center;
    int calls = 0, kept = 0;
    auto* screen = new QObject;
    int other;
    center.addObserver(screen, "contextTest", [&](const Notification&) { ++calls; });
    center.addObserver(&other, "contextTest", [&](const Notification&) { ++kept; });
    center.post("contextTest");
    EXPECT_EQ(calls, 1);
    delete screen;
    EXPECT_EQ(center.observerCount("contextTest"), 1);
    center.post("contextTest");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(kept, 2);

    // Destroyed during a delivery by an earlier observer: not called either.
    auto* pane = new QObject;
    center.removeObserver(&other);
    center.addObserver(&other, "contextTest", [&](const Notification&) { delete pane; });
    center.addObserver(pane, "contextTest", [&](const Notification&) { ++calls; });
    center.post("contextTest");
    EXPECT_EQ(calls, 1);
    center.removeObserver(&other);
}

// A post from a worker thread reaches the observers on the main thread, later.
TEST(Notifications, AWorkerThreadsPostIsDeliveredOnTheMainThread) {
    NotificationCenter center;
    QObject screen;
    std::atomic<int> calls{0};
    std::atomic<bool> onMain{false};
    center.addObserver(&screen, "threadTest", [&](const Notification& n) {
        onMain = isMainThread() && n.userInfo.value("n").toInt() == 7;
        ++calls;
    });
    std::thread worker([&] { center.post("threadTest", nullptr, {{"n", 7}}); });
    worker.join();
    EXPECT_EQ(calls, 0) << "not run on the worker";
    EXPECT_TRUE(runMainLoopUntil([&] { return calls == 1; }, 5));
    EXPECT_TRUE(onMain);

    // Posts after the shut-down are dropped, also those already on their way.
    std::thread late([&] { center.post("threadTest"); });
    late.join();
    center.shutDown();
    runMainLoopFor(0.05);
    center.post("threadTest");
    EXPECT_EQ(calls, 1);
}

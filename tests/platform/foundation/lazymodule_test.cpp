// A module loaded ahead on a worker: a process that ends while it loads waits for
// the load before anything is torn down.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <chrono>
#include <thread>

#include "platform/system/lazymodule.h"

using namespace jl;

namespace {
constexpr const char* kEndDuringLoad = "JL_TEST_END_DURING_LOAD";
}

// The module's first object is made and its second is still being made when the
// program ends (this test run again in a process of its own, which returns at
// once): the process ends whole, the module's objects torn down after its load.
TEST(LazyModule, AProcessEndingWhileAModuleLoadsWaitsForTheLoad) {
    if (qEnvironmentVariableIsSet(kEndDuringLoad)) {
        prepareLazyModule(QStringLiteral("jetlore-slowload.so"), "jetlore_slowload_entry");
        // The module's first object is made by now; its second takes 400 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        return;
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kEndDuringLoad), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral(
                    "--gtest_filter=LazyModule.AProcessEndingWhileAModuleLoadsWaitsForTheLoad")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray out = child.readAllStandardOutput() + child.readAllStandardError();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("slow module: torn down after its load")) << out.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}

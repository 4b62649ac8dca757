// The registry of background threads. Its shutdown is irreversible for the process, so
// it is tried in a child process (a death test that exits normally).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "core/base/BackgroundThreads.h"
#include "support/QtWait.h"

namespace orvex {
namespace {

TEST(BackgroundThreads, CountsTheThreadsThatRun) {
    std::mutex mutex;
    std::condition_variable changed;
    bool release = false;
    for (int i = 0; i < 3; ++i) {
        RunInBackground([&] {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return release; });
        });
    }
    EXPECT_GE(RunningBackgroundThreads(), 3);
    {
        std::lock_guard lock(mutex);
        release = true;
        changed.notify_all();
    }
    EXPECT_TRUE(test::WaitUntil([] { return RunningBackgroundThreads() == 0; }));
}

// Runs in the child. Exit codes tell the parent what went wrong.
[[noreturn]] void ShutdownScenario() {
    std::mutex mutex;
    std::condition_variable changed;
    bool ended = false;
    std::string order;
    // A thread that ends only when a hook tells it to: the join must come after the hooks.
    std::atomic<bool> endedByHook{false};
    RunInBackground([&] {
        std::unique_lock lock(mutex);
        endedByHook = changed.wait_for(lock, std::chrono::seconds(30), [&] { return ended; });
    });
    AtBackgroundShutdown([&] {
        std::lock_guard lock(mutex);
        order += "1";
    });
    AtBackgroundShutdown([&] {
        std::lock_guard lock(mutex);
        order += "2";
        ended = true;
        changed.notify_all();
    });
    ShutdownBackground();
    if (!endedByHook) std::_Exit(10);
    if (order != "12") std::_Exit(11);
    if (RunningBackgroundThreads() != 0) std::_Exit(12);

    std::atomic<bool> ran{false};
    RunInBackground([&] { ran = true; });  // after the shutdown: never starts
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (ran || RunningBackgroundThreads() != 0) std::_Exit(13);

    bool late = false;
    AtBackgroundShutdown([&] { late = true; });  // after the shutdown: runs at once
    if (!late) std::_Exit(14);
    ShutdownBackground();  // a second shutdown does nothing
    std::_Exit(order == "12" ? 0 : 15);
}

TEST(BackgroundThreadsDeathTest, ShutdownRunsTheHooksInOrderThenJoins) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ShutdownScenario(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace orvex

// The file queue: one thread, tasks in the order they were posted, and none of the
// posted ones lost at the end of the program.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "core/base/BackgroundThreads.h"
#include "core/base/FileQueue.h"

namespace orvex {
namespace {

TEST(FileQueue, RunsTasksOneAfterTheOtherInTheirOrder) {
    std::mutex mutex;
    std::vector<int> order;
    std::set<std::thread::id> threads;
    auto record = [&](int i) {
        std::lock_guard lock(mutex);
        order.push_back(i);
        threads.insert(std::this_thread::get_id());
    };
    // The first task is slow: the ones behind it still wait their turn.
    RunSerial([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        record(0);
        // A task posted from the queue runs after those already waiting.
        RunSerial([&] { record(100); });
    });
    for (int i = 1; i <= 50; ++i) RunSerial([&, i] { record(i); });
    std::promise<void> drained;
    RunSerial([&] { RunSerial([&] { drained.set_value(); }); });
    drained.get_future().wait();

    std::vector<int> expected;
    for (int i = 0; i <= 50; ++i) expected.push_back(i);
    expected.push_back(100);
    EXPECT_EQ(order, expected);
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_NE(*threads.begin(), std::this_thread::get_id());
}

// A task for later waits for its moment without holding up the tasks posted after it.
TEST(FileQueue, ATaskForLaterRunsWhenItsMomentHasCome) {
    using Clock = std::chrono::steady_clock;
    std::mutex mutex;
    std::vector<int> order;
    auto record = [&](int i) {
        std::lock_guard lock(mutex);
        order.push_back(i);
    };
    const auto posted = Clock::now();
    std::promise<Clock::time_point> ran;
    RunSerialAt(posted + std::chrono::milliseconds(150), [&] {
        record(2);
        ran.set_value(Clock::now());
    });
    RunSerialAt(posted + std::chrono::milliseconds(50), [&] { record(1); });
    RunSerial([&] { record(0); });
    const Clock::time_point at = ran.get_future().get();
    EXPECT_GE(at - posted, std::chrono::milliseconds(150));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

// Runs in the child. Exit codes tell the parent what went wrong.
[[noreturn]] void ShutdownScenario() {
    std::atomic<int> done{0};
    // A busy queue at the end of the program: every task posted before still runs.
    RunSerial([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ++done;
    });
    for (int i = 0; i < 10; ++i) RunSerial([&] { ++done; });
    // One for an hour from now runs at the shutdown, at once.
    RunSerialAt(std::chrono::steady_clock::now() + std::chrono::hours(1), [&] { ++done; });
    const auto before = std::chrono::steady_clock::now();
    ShutdownBackground();
    if (done != 12) std::_Exit(10);
    if (std::chrono::steady_clock::now() - before > std::chrono::minutes(1)) std::_Exit(12);
    if (RunSerial([&] { ++done; })) std::_Exit(13);  // after the shutdown: dropped
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::_Exit(done == 12 ? 0 : 11);
}

TEST(FileQueueDeathTest, ShutdownFinishesThePostedTasksAndDropsLaterOnes) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ShutdownScenario(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace orvex

// PostTo: calls of background threads reach their receiver's thread, in the order each
// thread posted them; a call for a receiver that is gone is dropped.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <array>
#include <thread>
#include <vector>

#include "core/base/Mailbox.h"
#include "support/QtWait.h"

namespace orvex {
namespace {

TEST(Mailbox, CallsOfEachThreadArriveOnTheApplicationThreadInOrder) {
    constexpr int kThreads = 4;
    constexpr int kCalls = 500;
    const std::thread::id appThread = std::this_thread::get_id();
    std::array<std::vector<int>, kThreads> seen;
    int offThread = 0;
    int arrived = 0;
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([&, t] {
            for (int i = 0; i < kCalls; ++i) {
                PostTo(QCoreApplication::instance(), [&, t, i] {
                    // Runs on the application thread only, so no lock is needed here.
                    if (std::this_thread::get_id() != appThread) ++offThread;
                    seen[std::size_t(t)].push_back(i);
                    ++arrived;
                });
            }
        });
    }
    for (std::thread& p : posters) p.join();
    ASSERT_TRUE(test::WaitUntil([&] { return arrived == kThreads * kCalls; }));
    EXPECT_EQ(offThread, 0);
    for (int t = 0; t < kThreads; ++t) {
        std::vector<int> expected(kCalls);
        for (int i = 0; i < kCalls; ++i) expected[std::size_t(i)] = i;
        EXPECT_EQ(seen[std::size_t(t)], expected) << "thread " << t;
    }
}

TEST(Mailbox, CallForAReceiverThatIsGoneIsDropped) {
    bool ran = false;
    auto* receiver = new QObject;
    std::thread([&] { PostTo(receiver, [&] { ran = true; }); }).join();
    delete receiver;
    PostTo(nullptr, [&] { ran = true; });
    bool after = false;
    PostTo(QCoreApplication::instance(), [&] { after = true; });
    ASSERT_TRUE(test::WaitUntil([&] { return after; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace orvex

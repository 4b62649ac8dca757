// The waiting of one query: a dead host is asked once, the deadline ends every fetch.

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/fetch/QueryBudget.h"
#include "support/LoopbackServer.h"

namespace orvex {
namespace {

using Clock = std::chrono::steady_clock;

template <typename F>
auto Off(F f) {
    decltype(f()) result{};
    std::thread t([&] { result = f(); });
    t.join();
    return result;
}

TEST(QueryBudget, HostKeys) {
    EXPECT_EQ(QueryBudget::HostKey(QStringLiteral("http://WWW.Baidu.com/s?wd=x")),
              QStringLiteral("www.baidu.com:80"));
    EXPECT_EQ(QueryBudget::HostKey(QStringLiteral("http://127.0.0.1:8080/a")),
              QStringLiteral("127.0.0.1:8080"));
}

TEST(QueryBudget, AHostThatFailedIsNotAskedAgain) {
    test::LoopbackServer alive;
    alive.page("/p", QByteArrayLiteral("ok"));
    const QString dead = QStringLiteral("http://127.0.0.1:%1").arg(test::UnusedLoopbackPort());
    QueryBudget budget(60000, nullptr);
    const FetchResult first = Off([&] { return budget.fetch(dead + QStringLiteral("/a")); });
    EXPECT_EQ(first.error, FetchError::ConnectFailed);
    EXPECT_FALSE(first.skipped);
    const FetchResult second = Off([&] { return budget.fetch(dead + QStringLiteral("/b")); });
    EXPECT_EQ(second.error, FetchError::ConnectFailed);
    EXPECT_TRUE(second.skipped);
    // Other hosts are asked as ever; an HTTP error does not count as unreachable.
    EXPECT_TRUE(Off([&] { return budget.fetch(alive.url(QStringLiteral("/p"))); }).ok);
    EXPECT_EQ(Off([&] { return budget.fetch(alive.url(QStringLiteral("/missing"))); }).httpStatus,
              404);
    EXPECT_EQ(Off([&] { return budget.fetch(alive.url(QStringLiteral("/missing"))); }).httpStatus,
              404);
    EXPECT_EQ(alive.totalHits(), 3);
}

TEST(QueryBudget, TheDeadlineEndsAFetchAndEveryLaterOne) {
    std::atomic<bool> release{false};  // outlives the server, whose handler reads it
    test::LoopbackServer slow;
    slow.handle("/hang", [&](const httplib::Request&, httplib::Response& res) {
        for (int i = 0; i < 500 && !release; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        res.set_content("late", "text/html");
    });
    slow.page("/fast", QByteArrayLiteral("fast"));
    SetFetchTimeoutMs(20000);
    QueryBudget budget(600, nullptr);
    const auto start = Clock::now();
    const FetchResult cut = Off([&] { return budget.fetch(slow.url(QStringLiteral("/hang"))); });
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_EQ(cut.error, FetchError::Deadline);
    EXPECT_LT(ms, 600 + 3000);  // the fetch limit alone would wait 20 s
    EXPECT_TRUE(budget.expired());
    const int hits = slow.totalHits();
    const FetchResult after = Off([&] { return budget.fetch(slow.url(QStringLiteral("/fast"))); });
    EXPECT_EQ(after.error, FetchError::Deadline);
    EXPECT_FALSE(after.skipped);
    EXPECT_EQ(slow.totalHits(), hits);
    release = true;
    SetFetchTimeoutMs(0);
}

}  // namespace
}  // namespace orvex

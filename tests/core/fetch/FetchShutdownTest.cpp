// A fetch shutdown is irreversible for the process, so it is tried in a child process
// (a death test that exits normally).

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "core/base/BackgroundThreads.h"
#include "core/fetch/Fetch.h"
#include "support/LoopbackServer.h"

namespace orvex {
namespace {

// Runs in the child. Exit codes tell the parent what went wrong.
[[noreturn]] void ShutdownScenario() {
    test::LoopbackServer server;
    std::atomic<bool> arrived{false};
    // Answers after a while: a fetch that is not ended by the shutdown gets this body.
    server.handle("/slow", [&](const httplib::Request&, httplib::Response& res) {
        arrived = true;
        std::this_thread::sleep_for(std::chrono::seconds(3));
        res.set_content("too late", "text/html");
    });
    server.page("/fast", QByteArrayLiteral("fast"));
    SetFetchTimeoutMs(60000);
    if (FetchUtf8(server.url(QStringLiteral("/fast"))) != QLatin1String("fast")) std::_Exit(10);

    QString hanging = QStringLiteral("unset");
    std::thread fetcher([&] { hanging = FetchUtf8(server.url(QStringLiteral("/slow"))); });
    while (!arrived) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    RequestFetchShutdown();
    fetcher.join();
    if (!hanging.isEmpty()) std::_Exit(11);
    if (!FetchShutdownRequested()) std::_Exit(12);

    const int before = server.totalHits();
    if (!FetchUtf8(server.url(QStringLiteral("/fast"))).isEmpty()) std::_Exit(13);
    if (!MakeCurlPageSource()->get(server.url(QStringLiteral("/fast"))).body.isEmpty())
        std::_Exit(14);
    if (server.totalHits() != before) std::_Exit(15);
    // Skip the server's destructor: it would wait for the sleeping handler.
    std::_Exit(0);
}

TEST(FetchShutdownDeathTest, EndsARunningFetchAndEveryLaterOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ShutdownScenario(), ::testing::ExitedWithCode(0), "");
}

// The end of the program: ShutdownBackground ends the fetch of a background thread that
// is still waiting for its page, so the join does not wait for the page. A hang here
// means the fetcher no longer hooks itself into the shutdown.
[[noreturn]] void BackgroundShutdownScenario() {
    test::LoopbackServer server;
    std::atomic<bool> arrived{false};
    server.handle("/slow", [&](const httplib::Request&, httplib::Response& res) {
        arrived = true;
        std::this_thread::sleep_for(std::chrono::seconds(30));
        res.set_content("too late", "text/html");
    });
    SetFetchTimeoutMs(60000);

    std::atomic<bool> done{false};
    QString page = QStringLiteral("unset");
    RunInBackground([&] {
        page = FetchUtf8(server.url(QStringLiteral("/slow")));
        done = true;
    });
    while (!arrived) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ShutdownBackground();
    if (!done) std::_Exit(20);            // joined: the thread has ended
    if (!page.isEmpty()) std::_Exit(21);  // ended by the shutdown, not by the page
    if (!FetchShutdownRequested()) std::_Exit(22);
    if (RunningBackgroundThreads() != 0) std::_Exit(23);
    std::_Exit(0);
}

TEST(FetchShutdownDeathTest, ShutdownOfTheBackgroundThreadsEndsTheirFetches) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(BackgroundShutdownScenario(), ::testing::ExitedWithCode(0), "");
}

#ifdef ORVEX_DEBUG_CHECKS
TEST(FetchShutdownDeathTest, FetchOnTheWindowThreadAborts) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            SetWindowThread(std::this_thread::get_id());
            FetchUtf8(QStringLiteral("http://127.0.0.1:1/"));
        },
        "window thread");
}
#endif

}  // namespace
}  // namespace orvex

// The pace of each host: a burst at once, a wait beyond it that a cancel ends, pauses
// after refusals (Retry-After, the growing pause, the cap), a host left after two
// refusals in a run, "off", and the proxy each request takes.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "core/fetch/HostPace.h"
#include "support/ScopedEnv.h"

namespace orvex {
namespace {

using std::chrono::seconds;

const QString kBaidu = QStringLiteral("http://www.baidu.com/s?wd=site%3Aa.example");
const QString kGoogle = QStringLiteral("http://www.google.com.hk/search?q=x");

class HostPace : public ::testing::Test {
protected:
    void SetUp() override { ClearHostPolicy(); }
    void TearDown() override { ClearHostPolicy(); }
    // Every host at rule, Baidu at baidu when given.
    static void Install(const char* rule, const char* baidu = nullptr) {
        Endpoints e = Endpoints::Defaults();
        e.defaultPace = *ParsePaceRule(QString::fromLatin1(rule));
        if (baidu) e.pace[std::size_t(Endpoint::Baidu)] = ParsePaceRule(QString::fromLatin1(baidu));
        InstallHostPolicy(e);
    }
};

TEST_F(HostPace, NothingIsPacedOrPausedWithoutAPolicy) {
    for (int i = 0; i < 20; ++i) EXPECT_EQ(AwaitHostTurn(kBaidu).turn, HostTurn::Go);
    ReportHostRefusal(kBaidu, QStringLiteral("60"));
    EXPECT_EQ(AwaitHostTurn(kBaidu).turn, HostTurn::Go);
    EXPECT_TRUE(PaceRuleFor(kBaidu).off);
}

TEST_F(HostPace, ABurstGoesAtOnceAndTheNextWaitsUntilStopped) {
    Install("3/60min");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(AwaitHostTurn(kBaidu).turn, HostTurn::Go) << i;
    // Other hosts have bursts of their own.
    EXPECT_EQ(AwaitHostTurn(kGoogle).turn, HostTurn::Go);

    std::atomic<bool> cancelled{false};
    auto waiting =
        std::async(std::launch::async, [&] { return AwaitHostTurn(kBaidu, false, &cancelled); });
    // The fourth Baidu request waits for its turn: the progress line can name it.
    std::optional<HostWaitNow> wait;
    while (!(wait = LongestHostWait())) std::this_thread::yield();
    EXPECT_EQ(wait->host, QStringLiteral("baidu"));
    EXPECT_GT(wait->left, seconds(60));
    cancelled = true;
    WakeHostWaiters();
    EXPECT_EQ(waiting.get().turn, HostTurn::Cancelled);
    EXPECT_FALSE(LongestHostWait());
}

TEST_F(HostPace, ARefusalPausesTheHostForItsRetryAfterOrAGrowingPauseUpToTheCap) {
    Install("100/1s");
    struct Step {
        const char* retryAfter;
        seconds pause;  // what is left of the pause right after the refusal
    };
    // Each step in a run of its own, so that no host is left; a pause never shortens one
    // still running, so the steps grow.
    const Step steps[] = {{"", seconds(30)},  {"", seconds(120)},      {"300", seconds(300)},
                          {"", seconds(600)}, {"86400", seconds(600)}, {"soon", seconds(600)}};
    for (const Step& s : steps) {
        BeginPaceRun();
        ReportHostRefusal(kBaidu, QString::fromLatin1(s.retryAfter));
        const HostTurnOutcome out = AwaitHostTurn(kBaidu);
        EXPECT_EQ(out.turn, HostTurn::Paused) << s.retryAfter;
        EXPECT_EQ(out.pauseLeft, s.pause) << s.retryAfter;
    }
    // The other hosts go on.
    EXPECT_EQ(AwaitHostTurn(kGoogle).turn, HostTurn::Go);
}

TEST_F(HostPace, ASecondRefusalInARunLeavesTheHostForThatRun) {
    Install("100/1s");
    ReportHostRefusal(kBaidu, QStringLiteral("1"));
    EXPECT_EQ(AwaitHostTurn(kBaidu).turn, HostTurn::Paused);
    ReportHostRefusal(kBaidu, QStringLiteral("1"));
    EXPECT_EQ(AwaitHostTurn(kBaidu).turn, HostTurn::GivenUp);
    EXPECT_EQ(AwaitHostTurn(kBaidu, true).turn, HostTurn::GivenUp);  // no waiting it out either
    BeginPaceRun();
    EXPECT_EQ(AwaitHostTurn(kBaidu).turn, HostTurn::Paused);  // the pause still runs
}

TEST_F(HostPace, AHostPacedOffIsNeverPausedNorLeft) {
    Install("100/1s", "off");
    for (int i = 0; i < 3; ++i) ReportHostRefusal(kBaidu, QStringLiteral("60"));
    EXPECT_EQ(AwaitHostTurn(kBaidu).turn, HostTurn::Go);
    ReportHostRefusal(kGoogle, QStringLiteral("60"));
    EXPECT_EQ(AwaitHostTurn(kGoogle).turn, HostTurn::Paused);
}

TEST(NoProxy, NamesHostsDomainsAndEverything) {
    struct Case {
        const char* list;
        const char* host;
        bool match;
    };
    const Case cases[] = {
        {"*", "www.baidu.com", true},          {"baidu.com", "www.baidu.com", true},
        {".baidu.com", "www.baidu.com", true}, {"baidu.com", "baidu.com", true},
        {"baidu.com", "notbaidu.com", false},  {"localhost, 127.0.0.1", "127.0.0.1", true},
        {"127.0.0.1:8080", "127.0.0.1", true}, {"example.org", "www.baidu.com", false},
        {"", "www.baidu.com", false},          {"BAIDU.COM", "www.baidu.com", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NoProxyMatches(QString::fromLatin1(c.list), QString::fromLatin1(c.host)), c.match)
            << c.list << " " << c.host;
}

TEST(ProxyChoice, TheFileThenTheVariablesAndNeverAPasswordInTheName) {
    ClearHostPolicy();
    const test::ScopedEnv http("http_proxy", QByteArray("http://env.example:3128"));
    const test::ScopedEnv https("https_proxy", QByteArray("http://tls.example:3128"));
    const test::ScopedEnv no("no_proxy", QByteArray("skip.example"));
    const test::ScopedEnv all("all_proxy", QByteArray());
    const test::ScopedEnv allUpper("ALL_PROXY", QByteArray());
    const test::ScopedEnv httpsUpper("HTTPS_PROXY", QByteArray());
    const test::ScopedEnv noUpper("NO_PROXY", QByteArray());
    EXPECT_EQ(ProxyFor(kBaidu), QStringLiteral("http://env.example:3128"));
    EXPECT_EQ(ProxyFor(QStringLiteral("https://www.baidu.com/")),
              QStringLiteral("http://tls.example:3128"));
    EXPECT_EQ(ProxyFor(QStringLiteral("http://www.skip.example/")), QString());

    Endpoints e = Endpoints::Defaults();
    e.defaultProxy = QStringLiteral("socks5h://u:p@127.0.0.1:1080");
    e.proxy[std::size_t(Endpoint::Google)] = QString();  // none
    InstallHostPolicy(e);
    EXPECT_EQ(ProxyFor(kBaidu), QStringLiteral("socks5h://u:p@127.0.0.1:1080"));
    EXPECT_EQ(ProxyFor(kGoogle), QString());
    EXPECT_EQ(ProxyFor(QStringLiteral("http://www.skip.example/")),
              QStringLiteral("socks5h://u:p@127.0.0.1:1080"));
    ClearHostPolicy();

    EXPECT_EQ(ProxyDisplayName(QStringLiteral("socks5h://u:p@127.0.0.1:1080")),
              QStringLiteral("socks5h://127.0.0.1:1080"));
    EXPECT_EQ(ProxyDisplayName(QStringLiteral("http://us@er:p:w@h:1/")),
              QStringLiteral("http://h:1"));
    EXPECT_EQ(ProxyDisplayName(QStringLiteral("http://h:1")), QStringLiteral("http://h:1"));
}

}  // namespace
}  // namespace orvex

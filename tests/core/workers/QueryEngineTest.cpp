#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>

#include "core/fetch/BoundedValue.h"
#include "core/fetch/Fetch.h"
#include "core/workers/CollectingSink.h"
#include "core/workers/QueryEngine.h"
#include "support/EngineServers.h"

namespace orvex::test {
namespace {

constexpr int kLimitMs = 60000;  // only ends a broken test

class OverviewQuery : public ::testing::Test {
protected:
    EveryServiceAsked everyService;
    EngineServers servers;
    Endpoints endpoints = servers.endpoints();
    std::shared_ptr<CollectingSink> sink = std::make_shared<CollectingSink>();

    // Runs one query and waits until both of its threads have ended.
    void runQuery(const Endpoints& ep) {
        StartOverviewQuery(kDomain, ep, sink->engineHandle());
        ASSERT_TRUE(sink->waitForRelease(kLimitMs));
    }
    void runQuery() { runQuery(endpoints); }

    static PageCharset CharsetOfRow(std::size_t i) {
        return std::array{PageCharset::None, PageCharset::Gb2312, PageCharset::Utf8}[i % 3];
    }
    // Every row gets its own value, written with a thousands separator; the value of a
    // row whose end marker is empty runs up to a second start marker.
    void serveAllRows() {
        const auto& rows = ExpectedProbes();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const QString value = QStringLiteral("1,") + QString::number(100 + i);
            const QString html =
                U(rows[i].start) + value + (*rows[i].end ? U(rows[i].end) : U(rows[i].start));
            servers.at(rows[i].endpoint).page(Target(rows[i]), PageBytes(html, CharsetOfRow(i)));
        }
        servers.pageRankPages(U("1:1:6"));
    }
    static QString ServedValue(std::size_t i) {
        return QStringLiteral("1") + QString::number(100 + i);
    }

    std::vector<QString> slotValuesReported(Slot slot) const {
        std::vector<QString> out;
        for (const auto& e : sink->events())
            if (!e.groupDone && e.slot == slot) out.push_back(e.value);
        return out;
    }
};

TEST_F(OverviewQuery, EverySlotComesFromItsOwnRequest) {
    serveAllRows();
    runQuery();

    const SiteMetrics m = sink->metrics();
    const auto& rows = ExpectedProbes();
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(m[SlotIndex(rows[i].slot)], ServedValue(i))
            << SlotObjectName(rows[i].slot).toStdString();
    EXPECT_EQ(m[SlotIndex(Slot::PageRank)], U("6"));
    EXPECT_EQ(sink->groupsDone(), 4);

    // Each server saw exactly its rows' requests, each once: a page that declares its
    // character set is read again from the same bytes, not fetched again.
    std::map<Endpoint, std::vector<std::string>> expected;
    for (std::size_t i = 0; i < rows.size(); ++i)
        expected[rows[i].endpoint].push_back(Target(rows[i]));
    expected[Endpoint::Chinaz] = {"/?PRAddress=a.example", EngineServers::FrameTarget()};
    for (Endpoint e : EngineServers::kUsed) {
        std::vector<std::string> got = servers.at(e).requests();
        std::sort(got.begin(), got.end());
        std::sort(expected[e].begin(), expected[e].end());
        EXPECT_EQ(got, expected[e]) << "endpoint " << int(e);
    }
}

TEST_F(OverviewQuery, HostsAreAskedAtOnceEachOneRequestAfterAnother) {
    serveAllRows();
    // Every probe page answers only once the first request of every host has come in:
    // a query that asked one host after another would never get there (and time out).
    const auto& rows = ExpectedProbes();
    std::set<Endpoint> hosts;
    for (const auto& row : rows) hosts.insert(row.endpoint);
    std::mutex mutex;
    std::condition_variable arrivedAll;
    std::set<Endpoint> arrived;
    std::map<Endpoint, int> inFlight;
    int mostAtOneHost = 0;
    bool everyHostBeforeAnAnswer = true;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const QString value = QStringLiteral("1,") + QString::number(100 + i);
        const QString html =
            U(rows[i].start) + value + (*rows[i].end ? U(rows[i].end) : U(rows[i].start));
        const QByteArray bytes = PageBytes(html, CharsetOfRow(i));
        const Endpoint e = rows[i].endpoint;
        servers.at(e).handle(Target(rows[i]), [&, e, bytes](const httplib::Request&,
                                                            httplib::Response& res) {
            std::unique_lock lock(mutex);
            mostAtOneHost = std::max(mostAtOneHost, ++inFlight[e]);
            arrived.insert(e);
            arrivedAll.notify_all();
            if (!arrivedAll.wait_for(lock, std::chrono::seconds(20),
                                     [&] { return arrived.size() == hosts.size(); }))
                everyHostBeforeAnAnswer = false;
            --inFlight[e];
            res.set_content(std::string(bytes.constData(), std::size_t(bytes.size())), "text/html");
        });
    }
    runQuery();

    std::lock_guard lock(mutex);
    EXPECT_TRUE(everyHostBeforeAnAnswer);
    EXPECT_EQ(mostAtOneHost, 1);
    // Each host in the order of the table (window group, worker groups 1, 2, 3).
    std::map<Endpoint, std::vector<std::string>> expected;
    for (const auto& row : rows) expected[row.endpoint].push_back(Target(row));
    expected[Endpoint::Chinaz] = {"/?PRAddress=a.example", EngineServers::FrameTarget()};
    for (Endpoint e : EngineServers::kUsed)
        EXPECT_EQ(servers.at(e).requests(), expected[e]) << "endpoint " << int(e);
    // Every value arrived, and every group was counted after its values.
    const SiteMetrics m = sink->metrics();
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(m[SlotIndex(rows[i].slot)], ServedValue(i));
    EXPECT_EQ(sink->groupsDone(), 4);
}

TEST_F(OverviewQuery, EveryFetchFailingStillCompletes) {
    Endpoints dead;
    const QString nobody = QStringLiteral("127.0.0.1:") + QString::number(UnusedLoopbackPort());
    for (auto& h : dead.hosts) h = nobody;
    runQuery(dead);

    const SiteMetrics m = sink->metrics();
    for (std::size_t i = 0; i < kSlotCount; ++i)
        EXPECT_EQ(m[i], Slot(i) == Slot::PageRank ? kPending : kNotFound)
            << SlotObjectName(Slot(i)).toStdString();
    EXPECT_TRUE(slotValuesReported(Slot::PageRank).empty());
    EXPECT_EQ(sink->groupsDone(), 4);
    // 19 probes and the three fallbacks (Baidu's two, 360搜索's indexed pages).
    EXPECT_EQ(sink->events().size(), 19u + 3u + 4u);
}

// A port that accepts connections (the kernel completes them) but never answers.
class SilentListener {
public:
    SilentListener() {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(m_fd, 128);
        socklen_t len = sizeof addr;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
    }
    ~SilentListener() { ::close(m_fd); }
    QString hostPort() const { return QStringLiteral("127.0.0.1:") + QString::number(m_port); }

private:
    int m_fd = -1;
    int m_port = 0;
};

TEST_F(OverviewQuery, ServerThatNeverAnswersCompletesAfterTheTimeLimits) {
    SilentListener silent;
    Endpoints ep;
    for (auto& h : ep.hosts) h = silent.hostPort();
    const int before = FetchTimeoutMs();
    SetFetchTimeoutMs(100);
    runQuery(ep);
    SetFetchTimeoutMs(before);

    EXPECT_EQ(sink->groupsDone(), 4);
    const SiteMetrics m = sink->metrics();
    EXPECT_EQ(m[SlotIndex(Slot::PageRank)], kPending);
    EXPECT_EQ(m[SlotIndex(Slot::SogouBacklinks)], kNotFound);
    EXPECT_EQ(m[SlotIndex(Slot::YahooIndexed)], kNotFound);
}

// Bounded waiting. The time limit of one fetch is long here (20 s, as shipped), so
// only the query's deadline and the rule for dead hosts can end these queries soon.
TEST_F(OverviewQuery, EveryEngineHangingEndsAtTheDeadline) {
    SilentListener silent;
    Endpoints ep;
    for (auto& h : ep.hosts) h = silent.hostPort();
    ep.queryDeadlineMs = 1500;
    SetFetchTimeoutMs(20000);
    const auto start = std::chrono::steady_clock::now();
    runQuery(ep);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    SetFetchTimeoutMs(0);
    std::printf("[ figures  ] every engine hanging, deadline 1500 ms: query %lld ms\n",
                (long long)ms);
    EXPECT_GE(ms, 1400);
    EXPECT_LT(ms, 1500 + 5000);  // a hang shows as 20 s or more

    EXPECT_EQ(sink->groupsDone(), 4);
    const auto states = sink->states();
    for (std::size_t i = 0; i < kSlotCount; ++i) {
        SCOPED_TRACE(SlotKey(Slot(i)).toStdString());
        if (Slot(i) == Slot::PageRank) {
            EXPECT_EQ(states[i].state, ProbeState::Pending);
            continue;
        }
        EXPECT_EQ(states[i].state, ProbeState::Failed);
        EXPECT_TRUE(states[i].reason.startsWith(U("查询超过总时限")))
            << states[i].reason.toStdString();
    }
    EXPECT_EQ(states[SlotIndex(Slot::BaiduIndexed)].reason, U("查询超过总时限，没有等到百度"));
}

TEST_F(OverviewQuery, OneEngineDownCostsOneTimeLimitAndTheOthersAnswer) {
    serveAllRows();
    SilentListener silent;
    Endpoints ep = endpoints;
    ep.hosts[std::size_t(Endpoint::Google)] = silent.hostPort();
    SetFetchTimeoutMs(1000);
    const auto start = std::chrono::steady_clock::now();
    runQuery(ep);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    SetFetchTimeoutMs(0);
    std::printf("[ figures  ] Google hanging, fetch limit 1000 ms: query %lld ms\n", (long long)ms);
    EXPECT_LT(ms, 1000 + 5000);

    const auto states = sink->states();
    EXPECT_EQ(states[SlotIndex(Slot::GoogleIndexed)],
              (SlotStatus{ProbeState::Failed, U("谷歌超时")}));
    // Google's second probe was not sent: the host timed out earlier in this query.
    EXPECT_EQ(states[SlotIndex(Slot::GoogleBacklinks)],
              (SlotStatus{ProbeState::Failed, U("谷歌超时（本次查询中不再等待）")}));
    for (std::size_t i = 0; i < kSlotCount; ++i) {
        const Slot slot = Slot(i);
        if (slot == Slot::GoogleIndexed || slot == Slot::GoogleBacklinks) continue;
        EXPECT_EQ(states[i].state, ProbeState::Ok)
            << SlotKey(Slot(i)).toStdString() << " " << states[i].reason.toStdString();
    }
}

TEST_F(OverviewQuery, CookiesOfOneQueryAreSentForTheRestOfIt) {
    serveAllRows();
    // Baidu sets a cookie with its first page; the second Baidu request (the other
    // slot) sends it back. A batch run hands one session to every query.
    const std::string first = Target(ExpectedProbeFor(Slot::BaiduBacklinks));
    const std::string second = Target(ExpectedProbeFor(Slot::BaiduIndexed));
    std::mutex mutex;
    std::vector<std::string> cookies;
    LoopbackServer& baidu = servers.at(Endpoint::Baidu);
    for (const std::string& target : {first, second}) {
        baidu.handle(target, [&, target](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(mutex);
                cookies.push_back(req.get_header_value("Cookie"));
            }
            if (target == first) res.set_header("Set-Cookie", "BAIDUID=Q1; Path=/");
            res.set_content(EncodeGbk(U("找到相关网页5篇")).toStdString(), "text/html");
        });
    }
    auto session = std::make_shared<FetchSession>();
    StartOverviewQuery(kDomain, endpoints, sink->engineHandle(), session);
    ASSERT_TRUE(sink->waitForRelease(kLimitMs));
    auto next = std::make_shared<CollectingSink>();
    StartOverviewQuery(kDomain, endpoints, next->engineHandle(), session);
    ASSERT_TRUE(next->waitForRelease(kLimitMs));
    // A query of its own starts without any.
    auto alone = std::make_shared<CollectingSink>();
    StartOverviewQuery(kDomain, endpoints, alone->engineHandle());
    ASSERT_TRUE(alone->waitForRelease(kLimitMs));
    std::lock_guard lock(mutex);
    EXPECT_EQ(cookies, (std::vector<std::string>{"", "BAIDUID=Q1", "BAIDUID=Q1", "BAIDUID=Q1", "",
                                                 "BAIDUID=Q1"}));
}

TEST_F(OverviewQuery, ValuesKeepTheWordsBetweenTheMarkersButNoMarkup) {
    // Sogou rank: an empty end marker takes the rest of the page.
    servers.at(Endpoint::SogouRank)
        .page(Target(ExpectedProbeFor(Slot::SogouRank)), "<p>sogourank=3 </p>\r\n");
    // Sogou indexed pages in a wording its patterns do not know: the words around the
    // number stay, its tags go, the commas go as they always did.
    servers.at(Endpoint::Sogou)
        .page(Target(ExpectedProbeFor(Slot::SogouIndexed)),
              PageBytes(U("找到 <b>1,234,567</b> 项<!--resultbarn-->"), PageCharset::Gb2312));
    // Sogou backlinks: what stands between the markers is no number.
    servers.at(Endpoint::Sogou)
        .page(Target(ExpectedProbeFor(Slot::SogouBacklinks)),
              PageBytes(U("找到想要的信息<div class=x><!--resultbarn-->"), PageCharset::Gb2312));
    runQuery();
    const SiteMetrics m = sink->metrics();
    EXPECT_EQ(m[SlotIndex(Slot::SogouRank)], U("3 "));
    EXPECT_EQ(m[SlotIndex(Slot::SogouIndexed)], U(" 1234567 项"));
    EXPECT_EQ(m[SlotIndex(Slot::SogouBacklinks)], U("X"));
    EXPECT_EQ(sink->states()[SlotIndex(Slot::SogouBacklinks)].state, ProbeState::NotFound);
    EXPECT_EQ(sink->states()[SlotIndex(Slot::SogouBacklinks)].reason,
              U("搜狗页面上有标记，但标记之间不是数值"));
}

TEST_F(OverviewQuery, LargePageAndInvalidBytes) {
    // 30 MB before the Baidu value.
    QByteArray big(30 * 1000 * 1000, 'a');
    big += EncodeGbk(U("找到相关网页3,000篇"));
    servers.at(Endpoint::Baidu).page(Target(ExpectedProbeFor(Slot::BaiduIndexed)), big);
    // A byte that is valid in neither character set, inside a value and before a marker.
    servers.at(Endpoint::Google)
        .page(Target(ExpectedProbeFor(Slot::GoogleIndexed)),
              "<meta charset=utf-8\">\xff" + U("找到1").toUtf8() + "\xff" + U("2条").toUtf8());
    // GBK maps a lone 0xFF to a private-use character, so here it stands only before the marker.
    servers.at(Endpoint::Soso)
        .page(Target(ExpectedProbeFor(Slot::SosoIndexed)),
              "\x81\xff\xff" + EncodeGbk(U("搜索到9,999项")));
    runQuery();
    const SiteMetrics m = sink->metrics();
    EXPECT_EQ(m[SlotIndex(Slot::BaiduIndexed)], U("3000"));
    // "1\uFFFD2" is no number: the page is read, the figure is not.
    EXPECT_EQ(m[SlotIndex(Slot::GoogleIndexed)], kNotFound);
    EXPECT_EQ(sink->state(Slot::GoogleIndexed).state, ProbeState::NotFound);
    EXPECT_EQ(m[SlotIndex(Slot::SosoIndexed)], U("9999"));
}

TEST_F(OverviewQuery, AValueOfMegabytesReachesTheSinkBounded) {
    serveAllRows();
    // Bing's page holds its start marker and no end marker before 3 MB of text.
    servers.at(Endpoint::Bing)
        .page(Target(ExpectedProbeFor(Slot::BingIndexed)),
              PageBytes(U("结果(共") + QString(3 * 1024 * 1024, QLatin1Char('8')),
                        PageCharset::Utf8));
    runQuery();
    // Three million digits are no count: the slot says the page changed, nothing large
    // reaches it.
    for (const QString& v : slotValuesReported(Slot::BingIndexed))
        EXPECT_LE(v.size(), kMaxValueLength + 1);
    EXPECT_EQ(sink->metrics()[SlotIndex(Slot::BingIndexed)], kNotFound);
    EXPECT_EQ(sink->state(Slot::BingIndexed).state, ProbeState::NotFound);
    EXPECT_EQ(sink->state(Slot::BingIndexed).reason, U("必应页面上有标记，但标记之间不是数值"));
}

class MarkersAThousandTimes : public OverviewQuery, public ::testing::WithParamInterface<bool> {};

TEST_P(MarkersAThousandTimes, GiveTheFirstValueOrX) {
    const bool withValue = GetParam();
    for (const ExpectedProbe& p : ExpectedProbes()) {
        QString html;
        for (int k = 0; k < 1000; ++k)
            html += U(p.start) + (withValue ? U("4200") + U(p.end) : QString());
        servers.at(p.endpoint).page(Target(p), PageBytes(html, PageCharset::Utf8));
    }
    runQuery();
    const SiteMetrics m = sink->metrics();
    for (const ExpectedProbe& p : ExpectedProbes())
        EXPECT_EQ(m[SlotIndex(p.slot)], withValue ? U("4200") : kNotFound)
            << SlotObjectName(p.slot).toStdString();
    EXPECT_EQ(sink->groupsDone(), 4);
}

INSTANTIATE_TEST_SUITE_P(ValueOrNone, MarkersAThousandTimes, ::testing::Bool());

TEST(PageRankAlone, ReportsOnlyLabel15AndCountsNoGroup) {
    EveryServiceAsked everyService;
    EngineServers servers;
    servers.pageRankPages(U("1:1:3"));
    auto sink = std::make_shared<CollectingSink>();
    StartPageRankLookup(kDomain, servers.endpoints(), sink->engineHandle());
    ASSERT_TRUE(sink->waitForRelease(kLimitMs));
    const auto events = sink->events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_FALSE(events[0].groupDone);
    EXPECT_EQ(events[0].slot, Slot::PageRank);
    EXPECT_EQ(events[0].value, U("3"));

    // A failing lookup reports nothing at all.
    auto empty = std::make_shared<CollectingSink>();
    StartPageRankLookup(QString(), servers.endpoints(), empty->engineHandle());
    ASSERT_TRUE(empty->waitForRelease(kLimitMs));
    EXPECT_TRUE(empty->events().empty());
    EXPECT_EQ(servers.at(Endpoint::Chinaz).hits("/?PRAddress="), 1);
}

}  // namespace
}  // namespace orvex::test

// Why a slot shows what it shows: what a server does × the state and reason that come
// of it, once through the probe of one row and once through a whole query (the engine
// with CollectingSink), so that the verdict and its way to the sink are both covered.

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "core/base/TextCodec.h"
#include "core/fetch/Fetch.h"
#include "core/probes/ProbeTable.h"
#include "core/probes/VerificationSignatures.h"
#include "core/workers/CollectingSink.h"
#include "core/workers/QueryEngine.h"
#include "support/EngineServers.h"

namespace orvex::test {
namespace {

constexpr int kFetchLimitMs = 400;
constexpr int kLimitMs = 60000;  // only ends a broken test

// Released at the end of each case, so that a hanging handler lets its thread go.
std::atomic<bool> g_release{false};

using Serve =
    std::function<void(LoopbackServer& baidu, const std::string& target, Endpoints& endpoints)>;

void Page(LoopbackServer& s, const std::string& target, const QString& html, int status) {
    s.page(target, PageBytes(html, PageCharset::Gb2312), status);
}

Serve Answer(const char* html, int status = 200) {
    return [html, status](LoopbackServer& s, const std::string& target, Endpoints&) {
        Page(s, target, U(html), status);
    };
}

Serve Handler(
    std::function<void(const LoopbackServer&, const httplib::Request&, httplib::Response&)> h) {
    return [h](LoopbackServer& s, const std::string& target, Endpoints&) {
        s.handle(target,
                 [h, &s](const httplib::Request& req, httplib::Response& res) { h(s, req, res); });
    };
}

struct Behaviour {
    const char* name;
    Serve serve;
    ProbeState state;
    const char* reason;  // UTF-8
    const char* value;   // the slot's text
    bool hostFails;      // the next probe of the same host is not sent
};

// The Baidu rows' pages; the value is 1,234 where a page carries one.
const Behaviour kBehaviours[] = {
    {"value", Answer("找到相关网页约1,234篇"), ProbeState::Ok, "百度返回了数值", "约1234", false},
    {"fallback_wording", Answer("百度为您找到相关结果1,234个"), ProbeState::Ok, "百度返回了数值",
     "1234", false},
    {"no_markers", Answer("<p>抱歉，没有找到与“site:a.example”相关的网页。</p>"),
     ProbeState::NotFound, "百度页面上没有找到数值（没有此项数据，或页面已改版）", "X", false},
    {"error_page_with_value", Answer("找到相关网页1,234篇", 404), ProbeState::Ok, "百度返回了数值",
     "1234", false},
    {"not_found_page", Answer("<h1>404</h1>", 404), ProbeState::Failed, "百度返回错误（HTTP 404）",
     "X", false},
    {"server_error", Answer("<h1>服务器内部错误</h1>", 500), ProbeState::Failed,
     "百度返回错误（HTTP 500）", "X", false},
    {"forbidden", Answer("<h1>403 Forbidden</h1>", 403), ProbeState::Blocked,
     "百度拒绝了请求（HTTP 403）", "X", false},
    {"too_many_requests",
     Handler([](const LoopbackServer&, const httplib::Request&, httplib::Response& res) {
         res.status = 429;
         res.set_header("Retry-After", "120");
         res.set_content("Too Many Requests", "text/html");
     }),
     ProbeState::Blocked, "百度限制了请求频率（HTTP 429），120 秒后可再试", "X", false},
    {"verification_page",
     Answer("<html><head><title>百度安全验证</title></head><body>请完成下方验证后继续操作</body>"),
     ProbeState::Blocked, "百度返回安全验证页面（HTTP 200）", "X", false},
    {"verification_page_with_403", Answer("<title>百度安全验证</title>", 403), ProbeState::Blocked,
     "百度返回安全验证页面（HTTP 403）", "X", false},
    {"redirect_to_verification",
     [](LoopbackServer& s, const std::string& target, Endpoints&) {
         s.page("/verify", EncodeGbk(U("<title>百度安全验证</title>")));
         s.handle(target, [&s](const httplib::Request&, httplib::Response& res) {
             res.status = 302;
             res.set_header("Location", s.url(QStringLiteral("/verify")).toStdString());
         });
     },
     ProbeState::Blocked, "百度跳转到安全验证页面", "X", false},
    {"redirect_to_a_verification_address",
     // The page itself says nothing; the address it was sent to does.
     [](LoopbackServer& s, const std::string& target, Endpoints&) {
         s.page("/wappass.baidu.com/static/captcha/t?x=1",
                "<html><body><img src=\"c.png\"></body></html>");
         s.handle(target, [&s](const httplib::Request&, httplib::Response& res) {
             res.status = 302;
             res.set_header(
                 "Location",
                 s.url(QStringLiteral("/wappass.baidu.com/static/captcha/t?x=1")).toStdString());
         });
     },
     ProbeState::Blocked, "百度跳转到安全验证页面", "X", false},
    {"probes_ini_signature", Answer("<p>系统繁忙 demo-block-7</p>"), ProbeState::Blocked,
     "百度返回安全验证页面（HTTP 200）", "X", false},
    {"refused",
     [](LoopbackServer&, const std::string&, Endpoints& ep) {
         ep.hosts[std::size_t(Endpoint::Baidu)] =
             QStringLiteral("127.0.0.1:") + QString::number(UnusedLoopbackPort());
     },
     ProbeState::Failed, "百度无法连接", "X", true},
    {"hangs", Handler([](const LoopbackServer&, const httplib::Request&, httplib::Response& res) {
         for (int i = 0; i < 300 && !g_release; ++i)
             std::this_thread::sleep_for(std::chrono::milliseconds(10));
         res.set_content("late", "text/html");
     }),
     ProbeState::Failed, "百度超时", "X", true},
    {"too_big",
     // Announced over the cap: refused on the head, whatever the time limit.
     Handler([](const LoopbackServer&, const httplib::Request&, httplib::Response& res) {
         res.set_content_provider(std::size_t(32) * 1024 * 1024 + 1, "application/octet-stream",
                                  [](std::size_t, std::size_t length, httplib::DataSink& sink) {
                                      static const std::string block(64 * 1024, 'a');
                                      return sink.write(block.data(),
                                                        std::min(length, block.size()));
                                  });
     }),
     ProbeState::Failed, "百度返回的页面过大", "X", false},
};

class SlotState : public ::testing::TestWithParam<Behaviour> {
protected:
    void SetUp() override {
        g_release = false;
        SetFetchTimeoutMs(kFetchLimitMs);
        // probes.ini's [blocked] texts come on top of the built-in ones.
        SignatureTable extra;
        extra[std::size_t(Endpoint::Baidu)] = QStringList{QStringLiteral("demo-block-7")};
        SetExtraSignatures(extra);
        for (Slot slot : {Slot::BaiduBacklinks, Slot::BaiduIndexed})
            GetParam().serve(servers.at(Endpoint::Baidu), Target(ExpectedProbeFor(slot)),
                             endpoints);
    }
    void TearDown() override {
        g_release = true;
        SetExtraSignatures({});
        SetFetchTimeoutMs(0);
    }
    EngineServers servers;
    Endpoints endpoints = servers.endpoints();
};

TEST_P(SlotState, ThroughTheProbe) {
    const Behaviour& b = GetParam();
    const ProbeRow& row = *FindProbeRow(Slot::BaiduIndexed);
    const auto [outcome, fallback] = OnOwnThread([&] {
        const ProbePage page = ReadProbePage(ProbePrefix(row, endpoints) + kDomain);
        const PageService service = ProbeService(Endpoint::Baidu, ActiveSignatures());
        return std::pair{CutProbe(page, row.start, row.end, service),
                         CutProbe(page, row.fallbackStart, row.fallbackEnd, service)};
    });
    const ProbeOutcome& last = outcome.value == kNotFound ? fallback : outcome;
    EXPECT_EQ(last.status.state, b.state) << ProbeStateName(last.status.state).toStdString();
    EXPECT_EQ(last.status.reason, U(b.reason));
    EXPECT_EQ(last.value, U(b.value));
}

TEST_P(SlotState, ThroughAWholeQuery) {
    const Behaviour& b = GetParam();
    auto sink = std::make_shared<CollectingSink>();
    StartOverviewQuery(kDomain, endpoints, sink->engineHandle());
    ASSERT_TRUE(sink->waitForRelease(kLimitMs));

    // The first Baidu probe meets the behaviour itself.
    EXPECT_EQ(sink->metrics()[SlotIndex(Slot::BaiduBacklinks)], U(b.value));
    EXPECT_EQ(sink->state(Slot::BaiduBacklinks), (SlotStatus{b.state, U(b.reason)}));
    // The second is not sent when the host could not be reached or timed out.
    const SlotStatus second = sink->state(Slot::BaiduIndexed);
    EXPECT_EQ(sink->metrics()[SlotIndex(Slot::BaiduIndexed)], U(b.value));
    EXPECT_EQ(second.state, b.state);
    EXPECT_EQ(second.reason, b.hostFails ? U(b.reason) + U("（本次查询中不再等待）") : U(b.reason));
    const int baiduRequests = servers.at(Endpoint::Baidu).totalHits();
    if (b.hostFails) EXPECT_LE(baiduRequests, 1);

    // One state per slot, right after its last value and before its group's count.
    const auto states = sink->stateEvents();
    EXPECT_EQ(states.size(), kSlotCount);
    std::set<Slot> stated;
    for (const auto& e : states)
        EXPECT_TRUE(stated.insert(e.slot).second) << SlotKey(e.slot).toStdString();
    EXPECT_EQ(sink->groupsDone(), 4);
}

INSTANTIATE_TEST_SUITE_P(Table, SlotState, ::testing::ValuesIn(kBehaviours),
                         [](const ::testing::TestParamInfo<Behaviour>& info) {
                             return std::string(info.param.name);
                         });

// A sink that records values, states and counts in the order they arrived, with the
// engine thread that reported each.
struct Sequence : QuerySink {
    std::mutex mutex;
    std::vector<std::pair<std::thread::id, std::string>> all;
    void add(std::string s) {
        std::lock_guard lock(mutex);
        all.emplace_back(std::this_thread::get_id(), std::move(s));
    }
    void slotValue(Slot slot, const QString& v) override {
        add(SlotKey(slot).toStdString() + "=" + v.toStdString());
    }
    void slotState(Slot slot, ProbeState state, const QString&) override {
        add(SlotKey(slot).toStdString() + ":" + ProbeStateName(state).toStdString());
    }
    void groupDone() override { add("done"); }
};

TEST(SlotStateOrder, EachStateFollowsItsSlotsLastValueAndEachCountItsGroupsStates) {
    EveryServiceAsked everyService;
    EngineServers servers;
    // Baidu's indexed page holds only the fallback wording: "X", then the value, then the state.
    servers.at(Endpoint::Baidu)
        .page(Target(ExpectedProbeFor(Slot::BaiduIndexed)),
              PageBytes(U("相关结果9个"), PageCharset::None));
    auto sequence = std::make_shared<Sequence>();
    StartOverviewQuery(kDomain, servers.endpoints(), sequence);
    const auto start = std::chrono::steady_clock::now();
    while (sequence.use_count() > 1 &&
           std::chrono::steady_clock::now() - start < std::chrono::milliseconds(kLimitMs))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(sequence.use_count(), 1);

    std::lock_guard lock(sequence->mutex);
    // One thread per host (threads may end and their ids come back, so the events are
    // told apart by the host of their slot): each host's reports in the table's order.
    auto hostOf = [](const std::string& e) {
        const std::string key = e.substr(0, e.find_first_of("=:"));
        for (const ProbeRow& row : OverviewProbeTable())
            if (SlotKey(row.slot).toStdString() == key) return int(row.endpoint);
        return int(Endpoint::Chinaz);
    };
    std::map<int, std::vector<std::string>> byHost;
    for (const auto& [thread, e] : sequence->all)
        if (e != "done") byHost[hostOf(e)].push_back(e);
    EXPECT_EQ(byHost[int(Endpoint::Baidu)],
              (std::vector<std::string>{"baidu_backlinks=X", "baidu_backlinks=X",
                                        "baidu_backlinks:failed", "baidu_indexed=X",
                                        "baidu_indexed=9", "baidu_indexed:ok"}));
    // PageRank found nothing: its state alone, pending.
    EXPECT_EQ(byHost[int(Endpoint::Chinaz)], std::vector<std::string>{"pagerank:pending"});
    for (const auto& [host, seq] : byHost) {
        for (std::size_t i = 0; i < seq.size(); ++i) {
            const std::string& e = seq[i];
            const auto colon = e.find(':');
            if (colon == std::string::npos || e.rfind("pagerank", 0) == 0) continue;
            ASSERT_GT(i, 0u);
            EXPECT_EQ(seq[i - 1].substr(0, colon + 1), e.substr(0, colon) + "=") << e;
        }
    }
    // However the hosts' threads interleave, no group is counted before all of its
    // slots have their states: at every count, at least as many groups are complete.
    std::set<std::string> stated;
    auto groupsComplete = [&] {
        int complete = 0;
        for (ProbeGroup g :
             {ProbeGroup::Window, ProbeGroup::Worker1, ProbeGroup::Worker2, ProbeGroup::Worker3}) {
            bool all = g != ProbeGroup::Window || stated.count("pagerank");
            for (const ProbeRow* row : GroupRows(g))
                all = all && stated.count(SlotKey(row->slot).toStdString());
            complete += all ? 1 : 0;
        }
        return complete;
    };
    int counted = 0;
    for (const auto& [thread, e] : sequence->all) {
        if (const auto colon = e.find(':'); colon != std::string::npos)
            stated.insert(e.substr(0, colon));
        if (e == "done") EXPECT_LE(++counted, groupsComplete());
    }
    EXPECT_EQ(counted, 4);
}

}  // namespace
}  // namespace orvex::test

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "core/probes/ProbeTable.h"
#include "support/EngineServers.h"

namespace orvex::test {
namespace {

TEST(ProbeTable, RowsMatchTheEnginePages) {
    const auto& table = OverviewProbeTable();
    const auto& expected = ExpectedProbes();
    ASSERT_EQ(table.size(), expected.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(SlotObjectName(expected[i].slot).toStdString());
        const ProbeRow& row = table[i];
        const ExpectedProbe& e = expected[i];
        EXPECT_EQ(int(row.group), e.group);
        EXPECT_EQ(row.order, e.order);
        EXPECT_EQ(row.slot, e.slot);
        EXPECT_EQ(row.endpoint, e.endpoint);
        EXPECT_EQ(row.path, U(e.path));
        EXPECT_EQ(row.start, U(e.start));
        EXPECT_EQ(row.end, U(e.end));
        EXPECT_EQ(row.hasFallback(), e.baiduFallback || e.fallbackStart);
        if (e.baiduFallback) {
            EXPECT_EQ(row.fallbackStart, U("相关结果"));
            EXPECT_EQ(row.fallbackEnd, U("个"));
        }
        if (e.fallbackStart) {
            EXPECT_EQ(row.fallbackStart, U(e.fallbackStart));
            EXPECT_EQ(row.fallbackEnd, U(e.fallbackEnd));
        }
    }
}

TEST(ProbeTable, EverySlotButPageRankHasExactlyOneRow) {
    std::set<Slot> seen;
    for (const ProbeRow& row : OverviewProbeTable()) EXPECT_TRUE(seen.insert(row.slot).second);
    EXPECT_EQ(seen.size(), kSlotCount - 1);
    EXPECT_EQ(seen.count(Slot::PageRank), 0u);
    EXPECT_EQ(FindProbeRow(Slot::PageRank), nullptr);
    ASSERT_NE(FindProbeRow(Slot::YoudaoBacklinks), nullptr);
    EXPECT_EQ(FindProbeRow(Slot::YoudaoBacklinks)->path, U("/search?q=inlink%3A"));
}

TEST(ProbeTable, GroupRowsKeepTheirOrder) {
    const std::vector<std::pair<ProbeGroup, std::vector<Slot>>> groups = {
        {ProbeGroup::Window,
         {Slot::ChinaRank, Slot::AlexaRank, Slot::SogouRank, Slot::SosoBacklinks, Slot::BingIndexed,
          Slot::YahooIndexed}},
        {ProbeGroup::Worker1,
         {Slot::BaiduBacklinks, Slot::BingBacklinks, Slot::BaiduIndexed, Slot::GoogleIndexed,
          Slot::GoogleBacklinks, Slot::SosoIndexed}},
        {ProbeGroup::Worker2, {Slot::YoudaoIndexed, Slot::YoudaoBacklinks}},
        {ProbeGroup::Worker3,
         {Slot::SogouIndexed, Slot::YahooBacklinks, Slot::SogouBacklinks, Slot::So360Indexed,
          Slot::So360Backlinks}},
    };
    for (const auto& [group, slots] : groups) {
        std::vector<Slot> got;
        for (const ProbeRow* row : GroupRows(group)) got.push_back(row->slot);
        EXPECT_EQ(got, slots) << "group " << int(group);
    }
}

TEST(ProbeTable, PrefixIsSchemeHostAndPath) {
    Endpoints ep;
    ep.hosts[std::size_t(Endpoint::Google)] = QStringLiteral("g.example:8080");
    EXPECT_EQ(ProbePrefix(*FindProbeRow(Slot::GoogleIndexed), ep),
              QStringLiteral("http://g.example:8080/search?hl=zh-CN&q=site%3A"));
}

// The Baidu rows against a loopback Baidu: what worker group 1 reports for them.
class BaiduFallback : public ::testing::Test {
protected:
    EveryServiceAsked everyService;
    EngineServers servers;
    Endpoints endpoints = servers.endpoints();

    std::vector<std::pair<Slot, QString>> runWorkerGroup1() {
        return OnOwnThread([&] {
            std::vector<std::pair<Slot, QString>> reports;
            RunProbeGroup(ProbeGroup::Worker1, kDomain, endpoints,
                          [&](Slot s, const QString& v) { reports.emplace_back(s, v); });
            return reports;
        });
    }
    std::vector<QString> reportsFor(const std::vector<std::pair<Slot, QString>>& all, Slot slot) {
        std::vector<QString> out;
        for (const auto& [s, v] : all)
            if (s == slot) out.push_back(v);
        return out;
    }
    std::string siteTarget() { return Target(ExpectedProbeFor(Slot::BaiduIndexed)); }
    std::string domainTarget() { return Target(ExpectedProbeFor(Slot::BaiduBacklinks)); }
};

TEST_F(BaiduFallback, FirstMarkerFoundRunsNoFallback) {
    servers.at(Endpoint::Baidu)
        .page(siteTarget(), PageBytes(U("找到相关网页约1,230篇，相关结果9个"), PageCharset::None));
    const auto all = runWorkerGroup1();
    EXPECT_EQ(reportsFor(all, Slot::BaiduIndexed), std::vector<QString>{U("约1230")});
    EXPECT_EQ(servers.at(Endpoint::Baidu).hits(siteTarget()), 1);
}

TEST_F(BaiduFallback, OnlyTheSecondMarkerReportsXThenTheFallbackValue) {
    servers.at(Endpoint::Baidu)
        .page(siteTarget(), PageBytes(U("百度为您找到相关结果约4,560个"), PageCharset::Gb2312));
    servers.at(Endpoint::Baidu)
        .page(domainTarget(), PageBytes(U("相关结果78个"), PageCharset::Utf8));
    const auto all = runWorkerGroup1();
    EXPECT_EQ(reportsFor(all, Slot::BaiduIndexed), (std::vector<QString>{U("X"), U("约4560")}));
    EXPECT_EQ(reportsFor(all, Slot::BaiduBacklinks), (std::vector<QString>{U("X"), U("78")}));
    // The fallback pair is cut out of the page already read: one request, although
    // the page declares its character set and two marker pairs are tried.
    EXPECT_EQ(servers.at(Endpoint::Baidu).hits(siteTarget()), 1);
    EXPECT_EQ(servers.at(Endpoint::Baidu).hits(domainTarget()), 1);
}

TEST_F(BaiduFallback, NeitherMarkerLeavesX) {
    servers.at(Endpoint::Baidu)
        .page(siteTarget(), PageBytes(U("没有找到该URL"), PageCharset::None));
    const auto all = runWorkerGroup1();
    EXPECT_EQ(reportsFor(all, Slot::BaiduIndexed), (std::vector<QString>{U("X"), U("X")}));
    EXPECT_EQ(servers.at(Endpoint::Baidu).hits(siteTarget()), 1);
}

TEST_F(BaiduFallback, OtherRowsHaveNoFallback) {
    // Nothing is served: every row finds nothing, and only the Baidu rows probe twice.
    const auto all = runWorkerGroup1();
    for (Slot s :
         {Slot::BingBacklinks, Slot::GoogleIndexed, Slot::GoogleBacklinks, Slot::SosoIndexed})
        EXPECT_EQ(reportsFor(all, s), std::vector<QString>{U("X")})
            << SlotObjectName(s).toStdString();
    EXPECT_EQ(all.size(), 8u);
}

}  // namespace
}  // namespace orvex::test

namespace orvex::test {
namespace {

// One row's reading of one page: which rule read it, what the slot shows, or why not.
struct SlotCase {
    const char* name;
    Slot slot;
    const char* html;
    int status;
    const char* finalUrl;
    ProbeState state;
    const char* value;
    const char* rule;  // "" when none read it
    const char* digits;
    const char* reason;  // a piece of it; "" to leave it unchecked
};

class SlotReadingTest : public ::testing::TestWithParam<SlotCase> {};

TEST_P(SlotReadingTest, ReadsAFigureOrSaysWhyNot) {
    const SlotCase& c = GetParam();
    ProbePage page;
    page.url = QStringLiteral("http://e.example/s");
    page.fetch.ok = true;
    page.fetch.httpStatus = c.status;
    page.fetch.finalUrl = U(c.finalUrl);
    page.fetch.redirects = *c.finalUrl ? 1 : 0;
    page.text = U(c.html);
    const ProbeRow& row = *FindProbeRow(c.slot);
    const ProbeReading r = ReadSlot(row, page, ProbeService(row.endpoint, BuiltInSignatures()));
    EXPECT_EQ(r.status.state, c.state) << r.status.reason.toStdString();
    EXPECT_EQ(r.value, U(c.value));
    EXPECT_EQ(r.rule, U(c.rule));
    EXPECT_EQ(r.digits, U(c.digits));
    EXPECT_TRUE(r.status.reason.contains(U(c.reason))) << r.status.reason.toStdString();
    if (r.status.state == ProbeState::Ok) EXPECT_FALSE(r.context.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Pages, SlotReadingTest,
    ::testing::Values(
        SlotCase{"a_refusal_is_never_read", Slot::SogouIndexed,
                 "<p>用户您好，您的访问过于频繁，为确认本次访问为正常用户行为，需要您协助验证。</"
                 "p>找到约 5 条结果",
                 200, "", ProbeState::Blocked, "X", "", "", "安全验证"},
        SlotCase{
            "a_refusal_split_by_tags", Slot::SogouIndexed,
            "用户您好，您的访问过于频繁，<b>为确认本次访问为正常用户行为</b>，\n需要您协助验证",
            200, "", ProbeState::Blocked, "X", "", "", "安全验证"},
        SlotCase{"a_redirect_to_the_captcha", Slot::BaiduIndexed, "<title>x</title>", 200,
                 "https://wappass.baidu.com/static/captcha/tuxing.html?backurl=x",
                 ProbeState::Blocked, "X", "", "", "跳转"},
        SlotCase{
            "google_unusual_traffic", Slot::GoogleIndexed,
            "<div>Our systems have detected\n unusual traffic from your computer network.</div>",
            200, "", ProbeState::Blocked, "X", "", "", "安全验证"},
        SlotCase{"a_pattern_reads_it", Slot::BingIndexed,
                 "<span class=\"sb_count\">1,370,000 条结果</span>", 200, "", ProbeState::Ok,
                 "1,370,000", "pattern 1", "1370000", ""},
        SlotCase{"the_second_pattern", Slot::BingIndexed,
                 "<span class=\"sb_count\">About 38 results</span>", 200, "", ProbeState::Ok, "38",
                 "pattern 2", "38", ""},
        SlotCase{"the_markers_read_it", Slot::BingIndexed, "第 1-10 个结果(共9,222条)", 200, "",
                 ProbeState::Ok, "9222", "markers", "9222", ""},
        SlotCase{"the_fallback_reads_it", Slot::BaiduIndexed,
                 "<span>百度为您找到相关结果约29个</span>", 200, "", ProbeState::Ok, "约29",
                 "fallback", "29", ""},
        SlotCase{"an_error_page_with_a_figure", Slot::BingIndexed, "结果(共12条", 404, "",
                 ProbeState::Ok, "12", "markers", "12", ""},
        SlotCase{"markers_around_no_number", Slot::SogouIndexed,
                 "帮助用户找到想要的信息。<div class=\"x\">分享<!--resultbarnum:-->", 200, "",
                 ProbeState::NotFound, "X", "", "", "搜狗页面上有标记，但标记之间不是数值"},
        SlotCase{"markers_around_two_numbers", Slot::YoudaoIndexed, "共 1-10 条", 200, "",
                 ProbeState::NotFound, "X", "", "", "标记之间不是数值"},
        SlotCase{"no_markers", Slot::YoudaoIndexed, "<p>没有结果</p>", 200, "",
                 ProbeState::NotFound, "X", "", "", "有道页面上没有找到数值"},
        SlotCase{"refused_without_a_figure", Slot::YoudaoIndexed, "<p>Forbidden</p>", 403, "",
                 ProbeState::Blocked, "X", "", "", "HTTP 403"}),
    [](const ::testing::TestParamInfo<SlotCase>& info) { return std::string(info.param.name); });

TEST(SlotReading, ProposalsOnlyWhenAskedAndOnlyForAPageWithoutAFigure) {
    const ProbeRow& row = *FindProbeRow(Slot::YoudaoIndexed);
    ProbePage page;
    page.fetch.ok = true;
    page.fetch.httpStatus = 200;
    page.text = U("<p>有道为您找到约 4,321 条结果</p>");
    const PageService service = ProbeService(row.endpoint, BuiltInSignatures());
    EXPECT_TRUE(ReadSlot(row, page, service).proposals.empty());
    const ProbeReading asked = ReadSlot(row, page, service, true);
    ASSERT_FALSE(asked.proposals.empty());
    EXPECT_EQ(asked.proposals.front().digits, U("4321"));
    EXPECT_TRUE(asked.context.contains(U("结果")));
}

}  // namespace
}  // namespace orvex::test

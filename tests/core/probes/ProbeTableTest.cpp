#include "core/probes/ProbeTable.h"

#include "support/EngineServers.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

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
        {ProbeGroup::Window, {Slot::ChinaRank, Slot::AlexaRank, Slot::SogouRank, Slot::SosoBacklinks, Slot::BingIndexed, Slot::YahooIndexed}},
        {ProbeGroup::Worker1, {Slot::BaiduBacklinks, Slot::BingBacklinks, Slot::BaiduIndexed, Slot::GoogleIndexed, Slot::GoogleBacklinks, Slot::SosoIndexed}},
        {ProbeGroup::Worker2, {Slot::YoudaoIndexed, Slot::YoudaoBacklinks}},
        {ProbeGroup::Worker3, {Slot::SogouIndexed, Slot::YahooBacklinks, Slot::SogouBacklinks, Slot::So360Indexed, Slot::So360Backlinks}},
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
    servers.at(Endpoint::Baidu).page(siteTarget(), PageBytes(U("找到相关网页约1,230篇，相关结果9个"), PageCharset::None));
    const auto all = runWorkerGroup1();
    EXPECT_EQ(reportsFor(all, Slot::BaiduIndexed), std::vector<QString>{U("约1230")});
    EXPECT_EQ(servers.at(Endpoint::Baidu).hits(siteTarget()), 1);
}

TEST_F(BaiduFallback, OnlyTheSecondMarkerReportsXThenTheFallbackValue) {
    servers.at(Endpoint::Baidu).page(siteTarget(), PageBytes(U("百度为您找到相关结果约4,560个"), PageCharset::Gb2312));
    servers.at(Endpoint::Baidu).page(domainTarget(), PageBytes(U("相关结果78个"), PageCharset::Utf8));
    const auto all = runWorkerGroup1();
    EXPECT_EQ(reportsFor(all, Slot::BaiduIndexed), (std::vector<QString>{U("X"), U("约4560")}));
    EXPECT_EQ(reportsFor(all, Slot::BaiduBacklinks), (std::vector<QString>{U("X"), U("78")}));
    // The fallback pair is cut out of the page already read: one request, although
    // the page declares its character set and two marker pairs are tried.
    EXPECT_EQ(servers.at(Endpoint::Baidu).hits(siteTarget()), 1);
    EXPECT_EQ(servers.at(Endpoint::Baidu).hits(domainTarget()), 1);
}

TEST_F(BaiduFallback, NeitherMarkerLeavesX) {
    servers.at(Endpoint::Baidu).page(siteTarget(), PageBytes(U("没有找到该URL"), PageCharset::None));
    const auto all = runWorkerGroup1();
    EXPECT_EQ(reportsFor(all, Slot::BaiduIndexed), (std::vector<QString>{U("X"), U("X")}));
    EXPECT_EQ(servers.at(Endpoint::Baidu).hits(siteTarget()), 1);
}

TEST_F(BaiduFallback, OtherRowsHaveNoFallback) {
    // Nothing is served: every row finds nothing, and only the Baidu rows probe twice.
    const auto all = runWorkerGroup1();
    for (Slot s : {Slot::BingBacklinks, Slot::GoogleIndexed, Slot::GoogleBacklinks, Slot::SosoIndexed})
        EXPECT_EQ(reportsFor(all, s), std::vector<QString>{U("X")}) << SlotObjectName(s).toStdString();
    EXPECT_EQ(all.size(), 8u);
}

}  // namespace
}  // namespace orvex::test

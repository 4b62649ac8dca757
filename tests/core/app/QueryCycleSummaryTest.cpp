// What went wrong in a query, per service and in one sentence: services with the same
// trouble named together, the "not asked again" note and the kind of verification page
// left to the tooltips, figures and pages without one left out.

#include <gtest/gtest.h>

#include "core/app/QueryCycleSummary.h"

namespace orvex {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

struct Given {
    Slot slot;
    ProbeState state;
    const char* reason;
};

struct SentenceCase {
    const char* name;
    std::vector<Given> slots;  // every other slot ok
    const char* sentence;
};

SlotStates StatesOf(const std::vector<Given>& given) {
    SlotStates states;
    states.fill(SlotStatus{ProbeState::Ok, U("返回了数值")});
    for (const Given& g : given) states[SlotIndex(g.slot)] = SlotStatus{g.state, U(g.reason)};
    return states;
}

const SentenceCase kCases[] = {
    {"all_well", {}, ""},
    {"not_found_and_pending_are_no_trouble",
     {{Slot::BingIndexed, ProbeState::NotFound,
       "必应页面上没有找到数值（没有此项数据，或页面已改版）"},
      {Slot::PageRank, ProbeState::Pending, "Chinaz返回错误（HTTP 500）"}},
     ""},
    {"the_example_of_the_window",
     {{Slot::BaiduIndexed, ProbeState::Blocked, "百度返回安全验证页面（HTTP 200）"},
      {Slot::BaiduBacklinks, ProbeState::Blocked, "百度返回安全验证页面（HTTP 200）"},
      {Slot::GoogleIndexed, ProbeState::Blocked, "谷歌跳转到安全验证页面"},
      {Slot::YahooIndexed, ProbeState::Failed, "雅虎无法连接"},
      {Slot::YahooBacklinks, ProbeState::Failed, "雅虎无法连接（本次查询中不再等待）"}},
     "百度、谷歌拒绝了请求（安全验证）；雅虎无法连接"},
    {"refusals_of_other_kinds_stay_apart",
     {{Slot::SogouIndexed, ProbeState::Blocked, "搜狗拒绝了请求（HTTP 403）"},
      {Slot::BingIndexed, ProbeState::Blocked, "必应限制了请求频率（HTTP 429），120 秒后可再试"},
      {Slot::YoudaoIndexed, ProbeState::Blocked, "有道拒绝了请求（HTTP 403）"}},
     "搜狗、有道拒绝了请求（HTTP 403）；必应限制了请求频率（HTTP 429），120 秒后可再试"},
    {"a_name_inside_the_reason",
     {{Slot::ChinaRank, ProbeState::Failed, "查询超过总时限，没有等到ChinaRank"},
      {Slot::AlexaRank, ProbeState::Failed, "查询超过总时限，没有等到Alexa"},
      {Slot::SosoIndexed, ProbeState::Failed, "SOSO超时"}},
     "SOSO超时；查询超过总时限，没有等到ChinaRank、Alexa"},
    {"a_service_is_told_by_its_first_slot",
     {{Slot::GoogleIndexed, ProbeState::Failed, "谷歌返回错误（HTTP 502）"},
      {Slot::GoogleBacklinks, ProbeState::Blocked, "谷歌拒绝了请求（HTTP 403）"}},
     "谷歌返回错误（HTTP 502）"},
};

class TroubleSentenceTest : public ::testing::TestWithParam<SentenceCase> {};

TEST_P(TroubleSentenceTest, NamesServicesWithTheSameTroubleTogether) {
    EXPECT_EQ(TroubleSentence(StatesOf(GetParam().slots)), U(GetParam().sentence));
}

INSTANTIATE_TEST_SUITE_P(Table, TroubleSentenceTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ServiceTroubles, EachServiceOnceWithItsSlotsAndItsFirstReason) {
    const SlotStates states = StatesOf({
        {Slot::YahooBacklinks, ProbeState::Failed, "雅虎无法连接（本次查询中不再等待）"},
        {Slot::YahooIndexed, ProbeState::Failed, "雅虎无法连接"},
        {Slot::BaiduBacklinks, ProbeState::Blocked, "百度返回安全验证页面（HTTP 200）"},
        {Slot::AlexaRank, ProbeState::Failed, "Alexa超时"},
    });
    const std::vector<ServiceTrouble> troubles = ServiceTroubles(states);
    ASSERT_EQ(troubles.size(), 3u);
    EXPECT_EQ(troubles[0].service, Endpoint::Baidu);
    EXPECT_EQ(troubles[0].slots, std::vector<Slot>{Slot::BaiduBacklinks});
    EXPECT_EQ(troubles[0].text, U("百度返回安全验证页面（HTTP 200）"));
    EXPECT_EQ(troubles[1].service, Endpoint::Yahoo);
    EXPECT_EQ(troubles[1].slots, (std::vector<Slot>{Slot::YahooIndexed, Slot::YahooBacklinks}));
    EXPECT_EQ(troubles[1].text, U("雅虎无法连接"));
    EXPECT_EQ(troubles[2].service, Endpoint::Alexa);
    EXPECT_TRUE(AnySlotAnswered(StatesOf({})));
    // A page without a figure is an answer; a refusal, an outage, a retired service or
    // a slot never written is none.
    SlotStates none;
    none.fill(SlotStatus{ProbeState::Failed, U("…")});
    none[SlotIndex(Slot::BaiduIndexed)] = SlotStatus{ProbeState::Blocked, U("…")};
    none[SlotIndex(Slot::AlexaRank)] = SlotStatus{ProbeState::Retired, U("…")};
    none[SlotIndex(Slot::PageRank)] = SlotStatus{};
    EXPECT_FALSE(AnySlotAnswered(none));
    SlotStates nothingThere = none;
    nothingThere[SlotIndex(Slot::So360Backlinks)] = SlotStatus{ProbeState::NotFound, U("…")};
    EXPECT_TRUE(AnySlotAnswered(nothingThere));
}

TEST(SlotService, EverySlotHasItsService) {
    EXPECT_EQ(SlotService(Slot::BaiduIndexed), Endpoint::Baidu);
    EXPECT_EQ(SlotService(Slot::YoudaoBacklinks), Endpoint::Youdao);
    EXPECT_EQ(SlotService(Slot::So360Indexed), Endpoint::So360);
    EXPECT_EQ(SlotService(Slot::So360Backlinks), Endpoint::So360);
    EXPECT_EQ(SlotService(Slot::SogouRank), Endpoint::SogouRank);
    EXPECT_EQ(SlotService(Slot::ChinaRank), Endpoint::ChinaRank);
    EXPECT_EQ(SlotService(Slot::AlexaRank), Endpoint::Alexa);
    EXPECT_EQ(SlotService(Slot::PageRank), Endpoint::Chinaz);
}

}  // namespace
}  // namespace orvex

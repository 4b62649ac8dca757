#include "core/probes/DetailQuery.h"

#include "core/fetch/Fetch.h"
#include "core/base/TextCodec.h"
#include "support/LoopbackServer.h"
#include "core/base/DateText.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace orvex::test {
namespace {

using C = DetailControl;

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Baidu serves gb2312 pages, Google UTF-8 ones.
QByteArray BaiduPage(const QString& body) {
    return EncodeGbk(QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\"></head><body>") +
                     body + QStringLiteral("</body></html>"));
}
QByteArray GooglePage(const QString& body) {
    return (QStringLiteral("<!doctype html><html><head><meta charset=\"UTF-8\"></head><body>") + body +
            QStringLiteral("</body></html>")).toUtf8();
}

// The first result of a Baidu "site:" page: its link, its title, the green line with
// the snapshot date and the snapshot link.
QString BaiduFirstResult(const QString& href, const QString& title, const QString& date) {
    return QStringLiteral("<table class=\"result\" id=\"1\"><tr><td><h3 class=\"t\"><a onmousedown=\"return c({'fm':'as','F':'7'})\" href=\"") +
           href + QStringLiteral("\" target=\"_blank\">") + title +
           QStringLiteral("</a></h3><br><font color=#008000>a.example/ ") + date +
           QStringLiteral(" </font> - <a href=\"http://cache.example/c?m=1\" target=\"_blank\" class=\"m\">百度快照</a></td></tr></table>");
}

const std::string kDomain = "a.example";
std::string BaiduTarget(const std::string& suffix, const std::string& domain = kDomain) {
    return "/s?wd=site%3A" + domain + suffix;
}
std::string GoogleDay(const std::string& domain = kDomain) {
    return "/search?hl=zh-CN&newwindow=1&tbs=qdr%3Ad&q=site%3A" + domain;
}
std::string GoogleWeek(const std::string& domain = kDomain) {
    return "/search?q=site:" + domain + "&hl=zh-CN&1&safe=1&tbs=qdr:w&sa";
}
std::string GoogleAll(const std::string& domain = kDomain) {
    return "/search?hl=zh-CN&q=site%3A" + domain;
}

class DetailQueryTest : public ::testing::Test {
protected:
    LoopbackServer baidu;
    LoopbackServer google;
    Endpoints endpoints = Endpoints::Defaults();
    std::vector<std::pair<C, QString>> reports;

    void SetUp() override {
        endpoints.hosts[std::size_t(Endpoint::Baidu)] = baidu.hostPort();
        endpoints.hosts[std::size_t(Endpoint::Google)] = google.hostPort();
        SetClockForTesting([] { return QDateTime(QDate(2011, 2, 24), QTime(10, 0)); });
    }
    void TearDown() override { SetClockForTesting({}); }

    // A left-button press and click of Command7: the press reset, then the query.
    DetailState pressAndClick(DetailState state) {
        ApplyPressReset(state);
        return click(state);
    }
    // The query on a background thread, as the panel runs it; the reports arrive there.
    DetailState click(const DetailState& state) {
        reports.clear();
        std::promise<DetailState> finished;
        const std::thread::id testThread = std::this_thread::get_id();
        StartDetailQuery(
            state, endpoints,
            [this, testThread](C c, const QString& v) {
                EXPECT_NE(std::this_thread::get_id(), testThread);
                reports.emplace_back(c, v);
            },
            [&finished](const DetailState& s) { finished.set_value(s); });
        return finished.get_future().get();
    }

    // Every Baidu page of the query for domain carries the same body.
    void baiduPages(const QString& lm1, const QString& lm7, const QString& lm30, const QString& site,
                    const std::string& domain = kDomain) {
        baidu.page(BaiduTarget("&lm=1", domain), BaiduPage(lm1));
        baidu.page(BaiduTarget("&lm=7", domain), BaiduPage(lm7));
        baidu.page(BaiduTarget("&lm=30", domain), BaiduPage(lm30));
        baidu.page(BaiduTarget("", domain), BaiduPage(site));
    }
    void googlePages(const QString& day, const QString& week, const QString& all,
                     const std::string& domain = kDomain) {
        google.page(GoogleDay(domain), GooglePage(day));
        google.page(GoogleWeek(domain), GooglePage(week));
        google.page(GoogleAll(domain), GooglePage(all));
    }
};

TEST_F(DetailQueryTest, BaiduFirstWordingKeepsCommasWhileTheTotalDropsThem) {
    baiduPages(U("百度一下，找到相关网页12篇，用时0.01秒"), U("百度一下，找到相关网页1,234篇"),
               U("百度一下，找到相关网页5,678篇"), U("百度一下，找到相关网页123,456篇"));
    const DetailState s = pressAndClick(DetailState::Initial(U("a.example")));
    EXPECT_EQ(s[C::Label84], U("12"));
    EXPECT_EQ(s[C::Label85], U("1,234"));
    EXPECT_EQ(s[C::Label86], U("5,678"));
    EXPECT_EQ(s[C::Label87], U("123456"));
}

TEST_F(DetailQueryTest, BaiduSecondWordingFillsFromTheOtherMarkers) {
    baiduPages(U("找到相关结果约3个"), U("找到相关结果1,200个"), U("没有找到"),
               U("找到相关结果98,765个"));
    const DetailState s = pressAndClick(DetailState::Initial(U("a.example")));
    EXPECT_EQ(s[C::Label84], U("约3"));
    EXPECT_EQ(s[C::Label85], U("1,200"));
    EXPECT_EQ(s[C::Label86], U("0"));   // neither wording: "-" ends as "0"
    EXPECT_EQ(s[C::Label87], U("98765"));
    // The total passes through "X" before the second wording is tried.
    std::vector<QString> label87;
    for (const auto& [c, v] : reports)
        if (c == C::Label87) label87.push_back(v);
    EXPECT_EQ(label87, (std::vector<QString>{U("X"), U("98765")}));
}

// Without the press reset (a keyboard activation) the label still shows the previous
// value, so the second wording is not tried and a count not found keeps that value.
TEST_F(DetailQueryTest, WithoutPressResetCountsKeepThePreviousValue) {
    baiduPages(U("找到相关结果7个"), U("没有"), U("没有"), U("没有"));
    DetailState before = DetailState::Initial(U("a.example"));
    before[C::Label84] = U("old84");
    before[C::Label85] = U("old85");
    const DetailState s = click(before);
    EXPECT_EQ(s[C::Label84], U("old84"));
    EXPECT_EQ(s[C::Label85], U("old85"));
}

TEST_F(DetailQueryTest, FirstResultAtTheRootGivesVerdictTitleAndSnapshot) {
    struct Case {
        const char* href;
        const char* verdict;
        const char* title;
    };
    const Case cases[] = {
        {"http://a.example/", "首页第一", "示例站点 - 首页"},
        {"http://www.a.example/", "首页第一", "示例站点 - 首页"},
        {"http://a.example/news/1.html", "不在第一位", "标题无法获取"},
        {"http://b.example/", "不在第一位", "标题无法获取"},
        {"http://A.example/", "不在第一位", "标题无法获取"},   // exact comparison
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.href);
        baiduPages({}, {}, {}, BaiduFirstResult(U(c.href), U("示例站点 - 首页"), U("2011-2-23")));
        const DetailState s = pressAndClick(DetailState::Initial(U("a.example")));
        EXPECT_EQ(s[C::Label89], U(c.verdict));
        EXPECT_EQ(s[C::Label17], U(c.title));
        EXPECT_EQ(s[C::Label88], U("2011-2-23"));
        EXPECT_TRUE(s[C::Text11].contains(U(c.href)));
    }
}

TEST_F(DetailQueryTest, BlockWithoutSlashBlankLeavesTheSnapshotToBecomeZero) {
    baiduPages({}, {}, {},
               U("<div id=\"1\"><a onmousedown=\"c({})\" href=\"http://a.example/\" target=\"_blank\">首页</a>百度快照</a>"));
    const DetailState s = pressAndClick(DetailState::Initial(U("a.example")));
    EXPECT_EQ(s[C::Label88], U("0"));
    EXPECT_EQ(s[C::Label89], U("首页第一"));
    EXPECT_EQ(s[C::Label17], U("首页"));
}

// Text11 and Text14 outlive a query: a later page without the markers leaves the older
// block and host in place, and the verdicts, the title and the date come from them.
TEST_F(DetailQueryTest, ScratchTextsCarryOverToTheNextQuery) {
    baiduPages({}, {}, {}, BaiduFirstResult(U("http://a.example/"), U("旧标题"), U("2011-2-20")));
    googlePages({}, {}, U("<br><div><cite>www.a.example/ - 12k</cite>"));
    const DetailState first = pressAndClick(DetailState::Initial(U("a.example")));
    ASSERT_EQ(first[C::Label89], U("首页第一"));
    ASSERT_EQ(first[C::Text14], U("www.a.example"));
    ASSERT_EQ(first[C::Label94], U("首页第一"));

    baiduPages({}, {}, {}, U("<p>结果页已改版</p>"));
    googlePages({}, {}, U("<p>no cite line</p>"));
    DetailState second = pressAndClick(first);
    EXPECT_EQ(second[C::Text11], first[C::Text11]);
    EXPECT_EQ(second[C::Label88], U("2011-2-20"));
    EXPECT_EQ(second[C::Label89], U("首页第一"));
    EXPECT_EQ(second[C::Label17], U("旧标题"));
    EXPECT_EQ(second[C::Label94], U("首页第一"));
}

TEST_F(DetailQueryTest, GoogleWordingsAndTheMonthAsSevenWeeks) {
    googlePages(U("<div id=resultStats>找到约 1,230 条结果</div> 获得 9 条"),
                U("<div>获得 1,200 条结果</div>"),
                U("<div>找到约 45,600 条结果</div><br><div><cite>a.example/ - 3k</cite>"));
    const DetailState s = pressAndClick(DetailState::Initial(U("a.example")));
    EXPECT_EQ(s[C::Label28], U("1,230"));
    EXPECT_EQ(s[C::Label56], U("1,200"));
    EXPECT_EQ(s[C::Label27], U("8400"));
    EXPECT_EQ(s[C::Label57], U("45,600"));
    EXPECT_EQ(s[C::Text14], U("a.example"));
    EXPECT_EQ(s[C::Label94], U("首页第一"));
    EXPECT_EQ(s[C::Label74], U("2011-2-24"));   // today, from the fixed clock
}

TEST_F(DetailQueryTest, WeekThatIsNotANumberLeavesTheMonth) {
    googlePages(U("获得 3 条"), U("获得 约120 条"), U("<br><div><cite>b.example/</cite>"));
    const DetailState s = pressAndClick(DetailState::Initial(U("a.example")));
    EXPECT_EQ(s[C::Label56], U("约120"));
    EXPECT_EQ(s[C::Label27], U("收录0页"));
    EXPECT_EQ(s[C::Label94], U("不在第一"));
}

TEST_F(DetailQueryTest, FirstQueryWhereEveryFetchFails) {
    const QString dead = QStringLiteral("127.0.0.1:") + QString::number(UnusedLoopbackPort());
    endpoints.hosts[std::size_t(Endpoint::Baidu)] = dead;
    endpoints.hosts[std::size_t(Endpoint::Google)] = dead;
    const DetailState s = pressAndClick(DetailState::Initial(U("a.example")));
    const std::pair<C, const char*> expected[] = {
        {C::Label84, "0"},          {C::Label85, "0"},          {C::Label86, "0"},
        {C::Label87, "0"},          {C::Label88, "0"},          {C::Label89, "不在第一位"},
        {C::Label28, "0或小于10页"}, {C::Label56, "收录0页"},     {C::Label27, "收录0页"},
        {C::Label57, "收录0页"},     {C::Label74, "今日无快照"},  {C::Label94, "不在第一"},
        {C::Label17, "标题无法获取"}, {C::Text11, "Text4"},       {C::Text14, "Text4"},
        {C::Combo1, "a.example"},
    };
    for (const auto& [c, v] : expected) EXPECT_EQ(s[c], U(v)) << DetailControlName(c).toStdString();
}

TEST_F(DetailQueryTest, LeadingCapitalLowerCasesTheWholeAddressFirst) {
    baiduPages(U("百度一下，找到相关网页5篇"), {}, {}, {});
    const DetailState s = pressAndClick(DetailState::Initial(U("A.Example")));
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front(), std::make_pair(C::Combo1, U("a.example")));
    EXPECT_EQ(s[C::Combo1], U("a.example"));
    EXPECT_EQ(s[C::Label84], U("5"));
    for (const std::string& target : baidu.requests()) EXPECT_EQ(target.find("A.Example"), std::string::npos) << target;
}

TEST_F(DetailQueryTest, CapitalsAfterTheFirstCharacterAreKept) {
    baiduPages(U("百度一下，找到相关网页6篇"), {}, {}, {}, "a.Example");
    const DetailState s = pressAndClick(DetailState::Initial(U("a.Example")));
    EXPECT_EQ(s[C::Combo1], U("a.Example"));
    EXPECT_EQ(s[C::Label84], U("6"));
    for (const auto& [c, v] : reports) EXPECT_NE(c, C::Combo1);
    EXPECT_EQ(baidu.hits(BaiduTarget("&lm=1", "a.Example")), 1);
}

TEST_F(DetailQueryTest, RequestsGoToTheirEnginesInOrder) {
    const DetailState s = pressAndClick(DetailState::Initial(U("a.example")));
    (void)s;
    const std::vector<std::string> baiduOrder = {
        BaiduTarget("&lm=1"), BaiduTarget("&lm=7"), BaiduTarget("&lm=30"),
        BaiduTarget(""), BaiduTarget(""),  // the two count probes (no page: both wordings)
        BaiduTarget(""),                   // the first result
    };
    EXPECT_EQ(baidu.requests(), baiduOrder);
    EXPECT_EQ(google.requests(), (std::vector<std::string>{GoogleDay(), GoogleWeek(), GoogleAll()}));
}

TEST(DetailState, PressResetOrderAndInitialCaptions) {
    DetailState s = DetailState::Initial(QStringLiteral("a.example"));
    EXPECT_EQ(s[C::Label88], U("首页快照"));
    EXPECT_EQ(s[C::Label74], U("最新一篇"));
    for (C c : kDetailValueLabels) s[c] = U("v");
    s[C::Label17] = U("title");
    std::vector<C> order;
    ApplyPressReset(s, [&order](C c, const QString& v) {
        EXPECT_EQ(v, U("-"));
        order.push_back(c);
    });
    EXPECT_EQ(order, (std::vector<C>{C::Label84, C::Label85, C::Label86, C::Label87, C::Label88,
                                     C::Label89, C::Label56, C::Label28, C::Label57, C::Label27}));
    EXPECT_EQ(s[C::Label74], U("v"));
    EXPECT_EQ(s[C::Label94], U("v"));
    EXPECT_EQ(s[C::Label17], U("title"));
}

}  // namespace
}  // namespace orvex::test

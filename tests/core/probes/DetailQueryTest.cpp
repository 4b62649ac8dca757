#include <gtest/gtest.h>
#include <httplib.h>

#include <QDateTime>
#include <algorithm>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/base/DateText.h"
#include "core/base/TextCodec.h"
#include "core/fetch/Fetch.h"
#include "core/probes/DetailQuery.h"
#include "support/LoopbackServer.h"

namespace orvex::test {
namespace {

using L = DetailLabel;

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Baidu serves gb2312 pages, Google UTF-8 ones.
QByteArray BaiduPage(const QString& body) {
    return EncodeGbk(QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" "
                                    "content=\"text/html; charset=gb2312\"></head><body>") +
                     body + QStringLiteral("</body></html>"));
}
QByteArray GooglePage(const QString& body) {
    return (QStringLiteral("<!doctype html><html><head><meta charset=\"UTF-8\"></head><body>") +
            body + QStringLiteral("</body></html>"))
        .toUtf8();
}

// The first result of a Baidu "site:" page: its link, its title, the green line with
// the snapshot date and the snapshot link.
QString BaiduFirstResult(const QString& href, const QString& title, const QString& date) {
    return QStringLiteral(
               "<table class=\"result\" id=\"1\"><tr><td><h3 class=\"t\"><a onmousedown=\"return "
               "c({'fm':'as','F':'7'})\" href=\"") +
           href + QStringLiteral("\" target=\"_blank\">") + title +
           QStringLiteral("</a></h3><br><font color=#008000>a.example/ ") + date +
           QStringLiteral(
               " </font> - <a href=\"http://cache.example/c?m=1\" target=\"_blank\" "
               "class=\"m\">百度快照</a></td></tr></table>");
}

const std::string kDomain = "a.example";
std::string BaiduTarget(const std::string& suffix, const std::string& domain = kDomain) {
    return "/s?wd=site%3A" + domain + suffix;
}
std::string GoogleDayTarget(const std::string& domain = kDomain) {
    return "/search?hl=zh-CN&newwindow=1&tbs=qdr%3Ad&q=site%3A" + domain;
}
std::string GoogleWeekTarget(const std::string& domain = kDomain) {
    return "/search?q=site:" + domain + "&hl=zh-CN&1&safe=1&tbs=qdr:w&sa";
}
std::string GoogleAllTarget(const std::string& domain = kDomain) {
    return "/search?hl=zh-CN&q=site%3A" + domain;
}

class DetailQueryTest : public ::testing::Test {
protected:
    LoopbackServer baidu;
    LoopbackServer google;
    Endpoints endpoints = Endpoints::Defaults();
    std::vector<std::pair<L, QString>> reports;

    void SetUp() override {
        endpoints.hosts[std::size_t(Endpoint::Baidu)] = baidu.hostPort();
        endpoints.hosts[std::size_t(Endpoint::Google)] = google.hostPort();
        SetClockForTesting([] { return QDateTime(QDate(2011, 2, 24), QTime(10, 0)); });
    }
    void TearDown() override { SetClockForTesting({}); }

    // A left-button press and click of the query button: the press reset, then the query.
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
            [this, testThread](L l, const QString& v) {
                EXPECT_NE(std::this_thread::get_id(), testThread);
                reports.emplace_back(l, v);
            },
            [&finished](const DetailState& s) { finished.set_value(s); });
        return finished.get_future().get();
    }

    // Every Baidu page of the query for domain carries the same body.
    void baiduPages(const QString& lm1, const QString& lm7, const QString& lm30,
                    const QString& site, const std::string& domain = kDomain) {
        baidu.page(BaiduTarget("&lm=1", domain), BaiduPage(lm1));
        baidu.page(BaiduTarget("&lm=7", domain), BaiduPage(lm7));
        baidu.page(BaiduTarget("&lm=30", domain), BaiduPage(lm30));
        baidu.page(BaiduTarget("", domain), BaiduPage(site));
    }
    void googlePages(const QString& day, const QString& week, const QString& all,
                     const std::string& domain = kDomain) {
        google.page(GoogleDayTarget(domain), GooglePage(day));
        google.page(GoogleWeekTarget(domain), GooglePage(week));
        google.page(GoogleAllTarget(domain), GooglePage(all));
    }
};

TEST_F(DetailQueryTest, BaiduFirstWordingKeepsCommasWhileTheTotalDropsThem) {
    baiduPages(U("百度一下，找到相关网页12篇，用时0.01秒"), U("百度一下，找到相关网页1,234篇"),
               U("百度一下，找到相关网页5,678篇"), U("百度一下，找到相关网页123,456篇"));
    const DetailState s = pressAndClick(DetailState::Initial(U("a.example")));
    EXPECT_EQ(s[L::BaiduDay], U("12"));
    EXPECT_EQ(s[L::BaiduWeek], U("1,234"));
    EXPECT_EQ(s[L::BaiduMonth], U("5,678"));
    EXPECT_EQ(s[L::BaiduAll], U("123456"));
}

TEST_F(DetailQueryTest, BaiduSecondWordingFillsFromTheOtherMarkers) {
    baiduPages(U("找到相关结果约3个"), U("找到相关结果1,200个"), U("没有找到"),
               U("找到相关结果98,765个"));
    const DetailState s = pressAndClick(DetailState::Initial(U("a.example")));
    EXPECT_EQ(s[L::BaiduDay], U("约3"));
    EXPECT_EQ(s[L::BaiduWeek], U("1,200"));
    EXPECT_EQ(s[L::BaiduMonth], U("0"));  // neither wording: "-" ends as "0"
    EXPECT_EQ(s[L::BaiduAll], U("98765"));
    // The total passes through "X" before the second wording is tried.
    std::vector<QString> baiduAll;
    for (const auto& [l, v] : reports)
        if (l == L::BaiduAll) baiduAll.push_back(v);
    EXPECT_EQ(baiduAll, (std::vector<QString>{U("X"), U("98765")}));
}

// Without the press reset (a keyboard activation) the label still shows the previous
// value, so the second wording is not tried and a count not found keeps that value.
TEST_F(DetailQueryTest, WithoutPressResetCountsKeepThePreviousValue) {
    baiduPages(U("找到相关结果7个"), U("没有"), U("没有"), U("没有"));
    DetailState before = DetailState::Initial(U("a.example"));
    before[L::BaiduDay] = U("old84");
    before[L::BaiduWeek] = U("old85");
    const DetailState s = click(before);
    EXPECT_EQ(s[L::BaiduDay], U("old84"));
    EXPECT_EQ(s[L::BaiduWeek], U("old85"));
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
        {"http://A.example/", "不在第一位", "标题无法获取"},  // exact comparison
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.href);
        baiduPages({}, {}, {}, BaiduFirstResult(U(c.href), U("示例站点 - 首页"), U("2011-2-23")));
        const DetailState s = pressAndClick(DetailState::Initial(U("a.example")));
        EXPECT_EQ(s[L::BaiduHomeFirst], U(c.verdict));
        EXPECT_EQ(s[L::Title], U(c.title));
        EXPECT_EQ(s[L::BaiduSnapshot], U("2011-2-23"));
        EXPECT_TRUE(s[L::BaiduFirstBlock].contains(U(c.href)));
    }
}

TEST_F(DetailQueryTest, BlockWithoutSlashBlankLeavesTheSnapshotToBecomeZero) {
    baiduPages({}, {}, {},
               U("<div id=\"1\"><a onmousedown=\"c({})\" href=\"http://a.example/\" "
                 "target=\"_blank\">首页</a>百度快照</a>"));
    const DetailState s = pressAndClick(DetailState::Initial(U("a.example")));
    EXPECT_EQ(s[L::BaiduSnapshot], U("0"));
    EXPECT_EQ(s[L::BaiduHomeFirst], U("首页第一"));
    EXPECT_EQ(s[L::Title], U("首页"));
}

// The hidden first-result texts outlive a query: a later page without the markers
// leaves the older block and host in place, and the verdicts, the title and the date
// come from them.
TEST_F(DetailQueryTest, FirstResultsCarryOverToTheNextQuery) {
    baiduPages({}, {}, {}, BaiduFirstResult(U("http://a.example/"), U("旧标题"), U("2011-2-20")));
    googlePages({}, {}, U("<br><div><cite>www.a.example/ - 12k</cite>"));
    const DetailState first = pressAndClick(DetailState::Initial(U("a.example")));
    ASSERT_EQ(first[L::BaiduHomeFirst], U("首页第一"));
    ASSERT_EQ(first[L::GoogleFirstHost], U("www.a.example"));
    ASSERT_EQ(first[L::GoogleHomeFirst], U("首页第一"));

    baiduPages({}, {}, {}, U("<p>结果页已改版</p>"));
    googlePages({}, {}, U("<p>no cite line</p>"));
    DetailState second = pressAndClick(first);
    EXPECT_EQ(second[L::BaiduFirstBlock], first[L::BaiduFirstBlock]);
    EXPECT_EQ(second[L::BaiduSnapshot], U("2011-2-20"));
    EXPECT_EQ(second[L::BaiduHomeFirst], U("首页第一"));
    EXPECT_EQ(second[L::Title], U("旧标题"));
    EXPECT_EQ(second[L::GoogleHomeFirst], U("首页第一"));
}

TEST_F(DetailQueryTest, GoogleWordingsAndTheMonthAsSevenWeeks) {
    googlePages(U("<div id=resultStats>找到约 1,230 条结果</div> 获得 9 条"),
                U("<div>获得 1,200 条结果</div>"),
                U("<div>找到约 45,600 条结果</div><br><div><cite>a.example/ - 3k</cite>"));
    const DetailState s = pressAndClick(DetailState::Initial(U("a.example")));
    EXPECT_EQ(s[L::GoogleDay], U("1,230"));
    EXPECT_EQ(s[L::GoogleWeek], U("1,200"));
    EXPECT_EQ(s[L::GoogleMonth], U("8400"));
    EXPECT_EQ(s[L::GoogleAll], U("45,600"));
    EXPECT_EQ(s[L::GoogleFirstHost], U("a.example"));
    EXPECT_EQ(s[L::GoogleHomeFirst], U("首页第一"));
    EXPECT_EQ(s[L::GoogleSnapshot], U("2011-2-24"));  // today, from the fixed clock
}

TEST_F(DetailQueryTest, WeekThatIsNotANumberLeavesTheMonth) {
    googlePages(U("获得 3 条"), U("获得 约120 条"), U("<br><div><cite>b.example/</cite>"));
    const DetailState s = pressAndClick(DetailState::Initial(U("a.example")));
    EXPECT_EQ(s[L::GoogleWeek], U("约120"));
    EXPECT_EQ(s[L::GoogleMonth], U("收录0页"));
    EXPECT_EQ(s[L::GoogleHomeFirst], U("不在第一"));
}

TEST_F(DetailQueryTest, FirstQueryWhereEveryFetchFails) {
    const QString dead = QStringLiteral("127.0.0.1:") + QString::number(UnusedLoopbackPort());
    endpoints.hosts[std::size_t(Endpoint::Baidu)] = dead;
    endpoints.hosts[std::size_t(Endpoint::Google)] = dead;
    const DetailState s = pressAndClick(DetailState::Initial(U("a.example")));
    const std::pair<L, const char*> expected[] = {
        {L::BaiduDay, "0"},
        {L::BaiduWeek, "0"},
        {L::BaiduMonth, "0"},
        {L::BaiduAll, "0"},
        {L::BaiduSnapshot, "0"},
        {L::BaiduHomeFirst, "不在第一位"},
        {L::GoogleDay, "0或小于10页"},
        {L::GoogleWeek, "收录0页"},
        {L::GoogleMonth, "收录0页"},
        {L::GoogleAll, "收录0页"},
        {L::GoogleSnapshot, "今日无快照"},
        {L::GoogleHomeFirst, "不在第一"},
        {L::Title, "标题无法获取"},
        {L::BaiduFirstBlock, "Text4"},
        {L::GoogleFirstHost, "Text4"},
        {L::Address, "a.example"},
    };
    for (const auto& [l, v] : expected) EXPECT_EQ(s[l], U(v)) << DetailKey(l).toStdString();
}

TEST_F(DetailQueryTest, LeadingCapitalLowerCasesTheWholeAddressFirst) {
    baiduPages(U("百度一下，找到相关网页5篇"), {}, {}, {});
    const DetailState s = pressAndClick(DetailState::Initial(U("A.Example")));
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front(), std::make_pair(L::Address, U("a.example")));
    EXPECT_EQ(s[L::Address], U("a.example"));
    EXPECT_EQ(s[L::BaiduDay], U("5"));
    for (const std::string& target : baidu.requests())
        EXPECT_EQ(target.find("A.Example"), std::string::npos) << target;
}

TEST_F(DetailQueryTest, CapitalsAfterTheFirstCharacterAreKept) {
    baiduPages(U("百度一下，找到相关网页6篇"), {}, {}, {}, "a.Example");
    const DetailState s = pressAndClick(DetailState::Initial(U("a.Example")));
    EXPECT_EQ(s[L::Address], U("a.Example"));
    EXPECT_EQ(s[L::BaiduDay], U("6"));
    for (const auto& [l, v] : reports) EXPECT_NE(l, L::Address);
    EXPECT_EQ(baidu.hits(BaiduTarget("&lm=1", "a.Example")), 1);
}

TEST_F(DetailQueryTest, RequestsGoToTheirEnginesInOrder) {
    const DetailState s = pressAndClick(DetailState::Initial(U("a.example")));
    (void)s;
    // Every page once: the "site:" page gives the total (both wordings) and the first result.
    const std::vector<std::string> baiduOrder = {
        BaiduTarget("&lm=1"),
        BaiduTarget("&lm=7"),
        BaiduTarget("&lm=30"),
        BaiduTarget(""),
    };
    EXPECT_EQ(baidu.requests(), baiduOrder);
    EXPECT_EQ(google.requests(),
              (std::vector<std::string>{GoogleDayTarget(), GoogleWeekTarget(), GoogleAllTarget()}));
}

// What the servers saw of one query: per host, the requests in arrival order, the most
// that were open at once, and whether one host was asked while the other was still
// answering. Every first request of a host is held open until the other host has had
// a request too (or a while has passed, so that a query asking one host after the
// other still ends): a query that asks both at once always overlaps them, one that
// asks them one after the other never does.
class HostLog {
public:
    static constexpr int kHoldCapMs = 2000;

    LoopbackServer::Handler handler(int host, const QByteArray& body) {
        return [this, host, body](const httplib::Request& req, httplib::Response& res) {
            std::unique_lock lock(m_mutex);
            m_targets[host].push_back(req.target);
            if (m_open[1 - host] > 0) m_overlapped = true;
            m_maxOpen[host] = std::max(m_maxOpen[host], ++m_open[host]);
            m_changed.notify_all();
            if (m_targets[host].size() == 1)
                m_changed.wait_for(lock, std::chrono::milliseconds(kHoldCapMs),
                                   [&] { return !m_targets[1 - host].empty(); });
            --m_open[host];
            res.set_content(body.toStdString(), "text/html");
        };
    }
    std::vector<std::string> targets(int host) const {
        std::lock_guard lock(m_mutex);
        return m_targets[host];
    }
    int maxOpen(int host) const {
        std::lock_guard lock(m_mutex);
        return m_maxOpen[host];
    }
    bool overlapped() const {
        std::lock_guard lock(m_mutex);
        return m_overlapped;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_targets[2];
    int m_open[2] = {0, 0};
    int m_maxOpen[2] = {0, 0};
    bool m_overlapped = false;
};

TEST_F(DetailQueryTest, EnginesAreAskedSideBySideEachOneInOrder) {
    HostLog log;
    baidu.fallback(log.handler(0, BaiduPage(U("百度一下，找到相关网页12篇"))));
    google.fallback(log.handler(1, GooglePage(U("获得 7 条结果"))));
    const DetailState s = pressAndClick(DetailState::Initial(U("a.example")));
    EXPECT_TRUE(log.overlapped()) << "Google was asked only after Baidu had answered";
    EXPECT_EQ(log.targets(0), (std::vector<std::string>{BaiduTarget("&lm=1"), BaiduTarget("&lm=7"),
                                                        BaiduTarget("&lm=30"), BaiduTarget("")}));
    EXPECT_EQ(log.targets(1),
              (std::vector<std::string>{GoogleDayTarget(), GoogleWeekTarget(), GoogleAllTarget()}));
    EXPECT_EQ(log.maxOpen(0), 1);
    EXPECT_EQ(log.maxOpen(1), 1);
    // What is shown is what the pages hold, whichever engine answered first.
    EXPECT_EQ(s[L::BaiduAll], U("12"));
    EXPECT_EQ(s[L::GoogleWeek], U("7"));
    EXPECT_EQ(s[L::GoogleMonth], U("49"));
    // Every report of a text is followed by nothing that contradicts it: the last report
    // of each text is the text the query ends with.
    for (std::size_t i = 0; i < kDetailLabelCount; ++i) {
        const auto last = std::find_if(reports.rbegin(), reports.rend(),
                                       [i](const auto& r) { return r.first == L(i); });
        if (last != reports.rend()) {
            EXPECT_EQ(last->second, s.texts[i]) << DetailKey(L(i)).toStdString();
        }
    }
}

TEST_F(DetailQueryTest, EnginesOnOneHostAreAskedOneAfterTheOther) {
    // Both engines set to the same host: it gets one request at a time, Baidu's first.
    endpoints.hosts[std::size_t(Endpoint::Google)] = baidu.hostPort();
    std::mutex mutex;
    int open = 0;
    int maxOpen = 0;
    baidu.fallback([&](const httplib::Request&, httplib::Response& res) {
        {
            std::lock_guard lock(mutex);
            maxOpen = std::max(maxOpen, ++open);
        }
        std::this_thread::yield();
        {
            std::lock_guard lock(mutex);
            --open;
        }
        res.set_content("<html></html>", "text/html");
    });
    pressAndClick(DetailState::Initial(U("a.example")));
    EXPECT_EQ(baidu.requests(),
              (std::vector<std::string>{BaiduTarget("&lm=1"), BaiduTarget("&lm=7"),
                                        BaiduTarget("&lm=30"), BaiduTarget(""), GoogleDayTarget(),
                                        GoogleWeekTarget(), GoogleAllTarget()}));
    std::lock_guard lock(mutex);
    EXPECT_EQ(maxOpen, 1);
}

TEST(DetailState, PressResetOrderAndInitialCaptions) {
    DetailState s = DetailState::Initial(QStringLiteral("a.example"));
    EXPECT_EQ(s[L::BaiduSnapshot], U("首页快照"));
    EXPECT_EQ(s[L::GoogleSnapshot], U("最新一篇"));
    for (L l : kDetailValueLabels) s[l] = U("v");
    s[L::Title] = U("title");
    std::vector<L> order;
    ApplyPressReset(s, [&order](L l, const QString& v) {
        EXPECT_EQ(v, U("-"));
        order.push_back(l);
    });
    EXPECT_EQ(order, (std::vector<L>{L::BaiduDay, L::BaiduWeek, L::BaiduMonth, L::BaiduAll,
                                     L::BaiduSnapshot, L::BaiduHomeFirst, L::GoogleWeek,
                                     L::GoogleDay, L::GoogleAll, L::GoogleMonth}));
    EXPECT_EQ(s[L::GoogleSnapshot], U("v"));
    EXPECT_EQ(s[L::GoogleHomeFirst], U("v"));
    EXPECT_EQ(s[L::Title], U("title"));
}

}  // namespace
}  // namespace orvex::test

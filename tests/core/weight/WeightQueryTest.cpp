#include <gtest/gtest.h>

#include <future>
#include <utility>
#include <vector>

#include "core/weight/WeightQuery.h"
#include "support/LoopbackServer.h"
#include "support/WeightPages.h"

namespace orvex::test {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

TEST(KeywordRowCount, FromTheKeywordCount) {
    const std::pair<const char*, int> cases[] = {
        {"10", 10},
        {"0", 0},
        {"1", 1},
        {"15", 15},
        {"16", 15},
        {"120", 15},
        {"1,200", 15},
        {"1,2", 12},
        {"abc", 15},
        {"", 15},
        {"-5", 0},
        {" 7 ", 7},
        {"99999999999999999999", 15},
    };
    for (const auto& [text, rows] : cases) EXPECT_EQ(KeywordRowCount(U(text)), rows) << text;
}

TEST(KeywordPass, CutsEachEntryAtItsOccurrences) {
    const QString page = WeightPageText({});
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        const auto row = FilledRow(i);
        const std::vector<KeywordCell> cells = KeywordPass(page, i);
        ASSERT_EQ(cells.size(), 5u);
        // Written in the order keyword, volume, results, title, rank.
        const int order[] = {2, 4, 5, 6, 3};
        for (std::size_t c = 0; c < 5; ++c) {
            EXPECT_EQ(cells[c].column, order[c]);
            EXPECT_EQ(cells[c].text, row[std::size_t(order[c] - 1)]);
        }
    }
    EXPECT_TRUE(KeywordPass(page, 4).empty());
    EXPECT_TRUE(KeywordPass(QString(), 1).empty());
}

TEST(KeywordPass, EveryBlankOfTheRankBecomesABar) {
    const QString page = U("<td>第 2 页  3 位<td>");
    const std::vector<KeywordCell> cells = KeywordPass(page, 1);
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0].column, 3);
    EXPECT_EQ(cells[0].text, U("第|2|页||3|位"));
}

TEST(SummaryTexts, AllFiguresOfAPage) {
    const auto texts = SummaryTexts(WeightPageText({}));
    const std::vector<std::pair<WeightLabel, QString>> expected = {
        {WeightLabel::Weight, U("3")},
        {WeightLabel::CountLine, U("共检查到25条")},
        {WeightLabel::KeywordCount, U("25")},
        {WeightLabel::TrafficLine, U("百度能给该站带来：1,200/IP")},
        {WeightLabel::SnapshotLine, U("百度快照：2011-2-24")},
        {WeightLabel::IndexedLine, U("百度收录共：5,000")},
    };
    EXPECT_EQ(texts, expected);
}

TEST(SummaryTexts, MissingOrUnterminatedWeight) {
    WeightPageContent noMarker;
    noMarker.withWeightMarker = false;
    for (const auto& [c, v] : SummaryTexts(WeightPageText(noMarker)))
        EXPECT_NE(c, WeightLabel::Weight);
    // Without the full-width comma the weight runs to the next marker or the page's end.
    const auto texts = SummaryTexts(U("百度权重值为5,仅供参考"));
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].second, U("5,仅供参考"));
    EXPECT_TRUE(SummaryTexts(QString()).empty());
}

TEST(KeywordSearchUrl, KeywordIsPercentEncodedAsUtf8) {
    Endpoints ep = Endpoints::Defaults();
    ep.hosts[std::size_t(Endpoint::Baidu)] = U("www.baidu.example");
    EXPECT_EQ(KeywordSearchUrl(ep, U("站长 工具&tn=x#y/z")),
              U("http://www.baidu.example/"
                "s?wd=%E7%AB%99%E9%95%BF%20%E5%B7%A5%E5%85%B7%26tn%3Dx%23y%2Fz"));
    EXPECT_EQ(KeywordSearchUrl(ep, U("abc-1.2_~")), U("http://www.baidu.example/s?wd=abc-1.2_~"));
}

TEST(KeywordToolTip, RowNumberOrCellText) {
    EXPECT_EQ(KeywordToolTip(1, 3, U("3")), U("3"));
    EXPECT_EQ(KeywordToolTip(2, 3, U("关键字")), U("关键字  双击查看"));
    EXPECT_EQ(KeywordToolTip(6, 1, U("<b>title</b>")), U("<b>title</b>  双击查看"));
}

TEST(KeywordHeaders, BlanksKept) {
    EXPECT_EQ(KeywordHeadersAtLoad(),
              (QStringList{U("序号"), U("  (靠前)关键字"), U("百度排名"), U("关键字搜索热度"),
                           U("百度总收录"), U("    页面标题")}));
    EXPECT_EQ(KeywordHeadersAfterSetUp().at(5), U("    页面标题      最多列出45条"));
}

// The whole query of the window's "查 询" against a loopback Aizhan.
class WeightQueryRun : public ::testing::Test {
protected:
    LoopbackServer aizhan;
    Endpoints endpoints = Endpoints::Defaults();
    KeywordTable table;
    std::vector<std::pair<WeightLabel, QString>> summaryReports;
    int setUps = 0;

    void SetUp() override { endpoints.hosts[std::size_t(Endpoint::Aizhan)] = aizhan.hostPort(); }

    WeightSummaryState run(WeightSummaryState summary = WeightSummaryState::Initial(),
                           const QString& domain = U("a.example")) {
        WeightSink sink;
        sink.summaryText = [this](WeightLabel c, const QString& v) {
            summaryReports.emplace_back(c, v);
        };
        sink.keywordListSetUp = [this](int n) {
            ++setUps;
            table.setUp(n);
        };
        sink.keywordCell = [this](int row, int column, const QString& v) {
            EXPECT_TRUE(table.write(row, column, v)) << "row " << row << " does not exist";
        };
        std::promise<void> finished;
        StartWeightQuery(WeightStep::FillWeightSummary, domain, summary, 0, endpoints, sink,
                         [&finished] { finished.set_value(); });
        finished.get_future().get();
        for (const auto& [c, v] : summaryReports) summary[c] = v;
        return summary;
    }
};

TEST_F(WeightQueryRun, CountAboveFifteenGivesFifteenFilledRows) {
    WeightPageContent content;
    content.keywordCount = U("1,200");
    content.entries = 200;
    aizhan.page("/baidu/a.example", WeightPage(content));
    const WeightSummaryState s = run();
    EXPECT_EQ(s[WeightLabel::CountLine], U("共检查到1,200条"));
    EXPECT_EQ(s[WeightLabel::KeywordCount], U("1,200"));
    ASSERT_EQ(table.rows.size(), 15u);
    for (int j = 1; j <= 15; ++j) EXPECT_EQ(table.rows[std::size_t(j - 1)], FilledRow(j)) << j;
    // The summary and the list are cut from one request.
    EXPECT_EQ(aizhan.hits("/baidu/a.example"), 1);
}

TEST_F(WeightQueryRun, CountZeroGivesNoRows) {
    WeightPageContent content;
    content.keywordCount = U("0");
    content.entries = 0;
    aizhan.page("/baidu/a.example", WeightPage(content));
    const WeightSummaryState s = run();
    EXPECT_EQ(s[WeightLabel::CountLine], U("共检查到0条"));
    EXPECT_EQ(setUps, 1);
    EXPECT_TRUE(table.rows.empty());
}

// The keyword count still at "10" (the page has no count), the page holding three
// entries: rows 4 to 10 keep their placeholders.
TEST_F(WeightQueryRun, RowsWithoutAnEntryKeepThePlaceholders) {
    aizhan.page("/baidu/a.example",
                EncodeGbk(WeightPageText({}).replace(U("累计找到"), U("共找到"))));
    const WeightSummaryState s = run();
    EXPECT_EQ(s[WeightLabel::KeywordCount], U("10"));
    EXPECT_EQ(s[WeightLabel::CountLine], QString());
    ASSERT_EQ(table.rows.size(), 10u);
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(table.rows[std::size_t(j - 1)], FilledRow(j));
    for (int j = 4; j <= 10; ++j) EXPECT_EQ(table.rows[std::size_t(j - 1)], PlaceholderRow(j));
}

TEST_F(WeightQueryRun, FailedFetchChangesNothingButStillBuildsTheList) {
    endpoints.hosts[std::size_t(Endpoint::Aizhan)] =
        U("127.0.0.1:") + QString::number(UnusedLoopbackPort());
    WeightSummaryState before = WeightSummaryState::Initial();
    before[WeightLabel::Weight] = U("4");
    before[WeightLabel::KeywordCount] = U("abc");
    const WeightSummaryState s = run(before);
    EXPECT_TRUE(summaryReports.empty());
    EXPECT_EQ(s[WeightLabel::Weight], U("4"));
    ASSERT_EQ(table.rows.size(), 15u);
    EXPECT_EQ(table.rows[14], PlaceholderRow(15));
}

TEST_F(WeightQueryRun, NegativeCountGivesNoRows) {
    WeightPageContent content;
    content.keywordCount = U("-5");
    aizhan.page("/baidu/a.example", WeightPage(content));
    run();
    EXPECT_TRUE(table.rows.empty());
}

}  // namespace
}  // namespace orvex::test

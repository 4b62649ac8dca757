// Reading counts as result pages print them: the number of a marker cut, the visible
// text patterns are matched on, the patterns themselves on small pages shaped like
// the engines' own, and the doctor's proposals.

#include <gtest/gtest.h>

#include <optional>

#include "core/fetch/CountPattern.h"
#include "core/fetch/VisibleText.h"

namespace orvex {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

TEST(NumberReading, ACutIsOneWholeNumberOrNoFigure) {
    struct Case {
        const char* cut;
        const char* digits;  // nullptr: no figure
    };
    const Case cases[] = {
        {"5004", "5004"},
        {"5,004", "5004"},
        {"约 <span id=\"scd_num\">5,004</span> ", "5004"},
        {"3&#160;600&#160;000", "3600000"},  // no-break spaces, as an entity
        {"3\xc2\xa0"
         "600\xc2\xa0"
         "000",
         "3600000"},  // and as characters
        {"3\xe2\x80\x89"
         "600",
         "3600"},  // a thin space
        {"1 370 000", "1370000"},
        {"449.000.000", "449000000"},
        {"6.670.000", "6670000"},
        {"12'345", "12345"},
        {"２，３４５", "2345"},  // full-width digits and comma
        {"１２３", "123"},
        {"1.2万", "12000"},
        {"3.5亿", "350000000"},
        {"3亿2000万", "320000000"},
        {"约29万", "290000"},
        {"0", "0"},
        {"00012", "12"},
        {"2,290,000,000", "2290000000"},
        {"About 38", "38"},
        {"1-10", nullptr},                                   // two numbers
        {"<a href=\"tel:400-123-4567\">客服</a>", nullptr},  // a number inside markup is none
        {"", nullptr},
        {"   ", nullptr},
        {"约", nullptr},
        {"4,5", nullptr},  // no group of three
        {"1,0000", nullptr},
        {"12,34,567", nullptr},
        {"1,234.567", nullptr},               // two kinds of separator
        {"12.5", nullptr},                    // a decimal part without 万 or 亿
        {"0.074", nullptr},                   // a first group of 0 takes no separator
        {"1.23456万", nullptr},               // no whole number
        {"<td>12</td><td>34</td>", nullptr},  // two cells, never 1234
        {"约 98 /12", nullptr},               // "/" splits a history field
        {"a=5", nullptr},
        {"3|4", nullptr},
        {"想要的信息。</div><div class=\"intro\">分享：新浪腾讯搜狐 共有许多结果可供选择", nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<CutFigure> figure = ReadCutFigure(U(c.cut));
        if (!c.digits) {
            EXPECT_FALSE(figure) << c.cut << " gave " << figure->digits.toStdString();
            continue;
        }
        ASSERT_TRUE(figure) << c.cut;
        EXPECT_EQ(figure->digits, U(c.digits)) << c.cut;
    }
}

TEST(NumberReading, TheCutShowsItsWordsWithoutMarkupOrCommas) {
    const struct {
        const char* cut;
        const char* shown;
    } cases[] = {
        {"约 <span id=\"scd_num\">5,004</span> ", "约 5004 "},
        {"约 9,222 ", "约 9222 "},
        {"3002</body></html>", "3002"},
        {" <b>1,234</b>\r\n 篇", " 1234 篇"},
    };
    for (const auto& c : cases) {
        const std::optional<CutFigure> figure = ReadCutFigure(U(c.cut));
        ASSERT_TRUE(figure) << c.cut;
        EXPECT_EQ(figure->shown, U(c.shown)) << c.cut;
    }
}

TEST(VisibleTextTest, WhatAReaderSeesOfThePage) {
    const struct {
        const char* html;
        const char* text;
    } cases[] = {
        {"<p>找到约 <span>5,004</span> 条结果</p>", "找到约 5,004 条结果"},
        {"a<script>var s = '<p>9</p>';</script>b", "a b"},
        {"a<SCRIPT type=x>1</Script >b", "a b"},
        {"a<style>p{}</style>b<!-- 9,999 -->c", "a bc"},
        {"<td>12</td><td>34</td>", "12 34"},
        {"12<br>34", "12 34"},
        {"12<b>34</b>", "1234"},
        {"3&#160;600&nbsp;000 &amp; &lt;b&gt; &#x4E2D;",
         "3\xc2\xa0"
         "600\xc2\xa0"
         "000 & <b> 中"},
        {"a \t\r\n  b", "a b"},
        {"<a title=\"x>y\">z</a>", "z"},
        {"1 < 2", "1 < 2"},
        {"a<!-- never closed 5", "a"},
        {"a<script>never closed 5", "a"},
        {"&bogus; &#;", "&bogus; &#;"},
    };
    for (const auto& c : cases) EXPECT_EQ(ExtractVisibleText(U(c.html)).text, U(c.text)) << c.html;
    const VisibleText v = ExtractVisibleText(U("ABOUT 38 Ergebnisse\xc2\xa0Ä"));
    EXPECT_EQ(v.folded, U("about 38 ergebnisse ä"));
    EXPECT_EQ(v.text.size(), v.folded.size());
}

struct PatternCase {
    const char* name;
    const char* pattern;
    const char* html;
    const char* printed;  // nullptr: the pattern reads nothing
    const char* digits;
};

class CountPatternOnPages : public ::testing::TestWithParam<PatternCase> {};

TEST_P(CountPatternOnPages, ReadsTheNumberThePagePrints) {
    const PatternCase& c = GetParam();
    const std::optional<CountPattern> pattern = ParseCountPattern(U(c.pattern));
    ASSERT_TRUE(pattern);
    const std::optional<NumberMatch> m = MatchCountPattern(ExtractVisibleText(U(c.html)), *pattern);
    if (!c.printed) {
        EXPECT_FALSE(m) << m->printed.toStdString();
        return;
    }
    ASSERT_TRUE(m);
    EXPECT_EQ(m->printed, U(c.printed));
    EXPECT_EQ(m->digits, U(c.digits));
    EXPECT_TRUE(m->context.contains(U(c.printed)));
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, CountPatternOnPages,
    ::testing::Values(
        // Sogou: "找到" first in a help text, the count later, a comment beside it.
        PatternCase{"sogou_after_a_help_text", "找到约 {n} 条结果",
                    "<p>帮助用户更快捷准确的找到想要的信息。</p><div class=\"num\">找到约 "
                    "<span id=\"scd_num\">182,981</span> <!--resultbarnum:182,981-->条结果</div>",
                    "182,981", "182981"},
        PatternCase{"sogou_without_blanks", "找到约 {n} 条结果", "搜狗已为您找到约32,112条结果",
                    "32,112", "32112"},
        // Baidu: a hot list of "29万" before the count.
        PatternCase{"baidu_hot_list_first", "相关结果约{n}个",
                    "<ul><li>消防员救结冰小猫 <i>18万</i></li><li>吴悠 17万</li></ul>"
                    "<span class=\"nums_text\">百度为您找到相关结果约29个</span>",
                    "29", "29"},
        PatternCase{"baidu_within_results", "返回了约{n}篇相关网页",
                    "进行检索，返回了约8509篇相关网页。", "8509", "8509"},
        // Bing in French: no-break spaces between the groups.
        PatternCase{"bing_no_break_spaces", "{n} results",
                    "<span class=\"sb_count\">3&#160;600&#160;000 results</span>",
                    "3\xc2\xa0"
                    "600\xc2\xa0"
                    "000",
                    "3600000"},
        PatternCase{"bing_one_to_ten_of", "{n} results",
                    "<span class=\"sb_count\">1-10 of 316,000 results</span>", "316,000", "316000"},
        PatternCase{"bing_chinese", "{n} 条结果",
                    "<span class=\"sb_count\">1,370,000 条结果</span>", "1,370,000", "1370000"},
        // Google in German: points between the groups, a decimal comma after.
        PatternCase{"google_german", "Ungefähr {n} Ergebnisse",
                    "<div id=\"result-stats\">Ungefähr 6.670.000 Ergebnisse<nobr> (0,29 "
                    "Sekunden)</nobr></div>",
                    "6.670.000", "6670000"},
        PatternCase{"google_any_case", "About {n} results",
                    "<div>ABOUT 2,290,000,000 RESULTS</div>", "2,290,000,000", "2290000000"},
        // Yahoo: the count glued to the pager's last word.
        PatternCase{"yahoo_after_next", "{n} results",
                    "<a>Next</a><span>469,000,000 results</span>", "469,000,000", "469000000"},
        PatternCase{"yahoo_search_results", "About {n} search results",
                    "<span>About 118,000 search results</span>", "118,000", "118000"},
        PatternCase{"so360_site", "该网站约{n}个网页被360搜索收录",
                    "<p>该网站约1,760个网页被360搜索收录</p>", "1,760", "1760"},
        PatternCase{"ten_thousands", "约{n}条", "共约1.2万条", "1.2万", "12000"},
        PatternCase{"the_first_readable_place", "约{n}个", "约几个 约4,5个 约3亿2000万个",
                    "3亿2000万", "320000000"},
        PatternCase{"no_count_at_all", "{n} results", "There are no results for <b>x</b>", nullptr,
                    nullptr},
        PatternCase{"a_number_in_markup", "{n} results", "<a data-n=\"12\">results</a>", nullptr,
                    nullptr},
        PatternCase{"not_whole", "约{n}个", "约4,5个", nullptr, nullptr}),
    [](const ::testing::TestParamInfo<PatternCase>& info) { return std::string(info.param.name); });

TEST(CountPatternText, OneNumberAndTextBesideIt) {
    QString why;
    EXPECT_TRUE(ParseCountPattern(U("找到约 {n} 条结果"), &why));
    for (const char* bad : {"找到约条结果", "{n} 和 {n}", "{n}", "  {n}  ", ""}) {
        why.clear();
        EXPECT_FALSE(ParseCountPattern(U(bad), &why)) << bad;
        EXPECT_FALSE(why.isEmpty()) << bad;
    }
}

TEST(Proposals, TheCountFirstAndEachReadByItsOwnPattern) {
    const VisibleText page = ExtractVisibleText(
        U("<div>2018年7月29日</div><div>吧 14条回复</div><ul><li>热点 35万</li></ul>"
          "<span>百度为您找到相关结果约3,870个</span><p>第 1-10 个</p><p>12345678910下一页</p>"));
    const std::vector<PatternProposal> proposals = ProposeCountPatterns(page);
    ASSERT_FALSE(proposals.empty());
    EXPECT_EQ(proposals.front().digits, U("3870"));
    EXPECT_EQ(proposals.front().printed, U("3,870"));
    for (const PatternProposal& p : proposals) {
        const std::optional<CountPattern> pattern = ParseCountPattern(p.pattern);
        ASSERT_TRUE(pattern) << p.pattern.toStdString();
        const std::optional<NumberMatch> m = MatchCountPattern(page, *pattern);
        ASSERT_TRUE(m) << p.pattern.toStdString();
        EXPECT_EQ(m->digits, p.digits) << p.pattern.toStdString();
    }
    EXPECT_TRUE(ProposeCountPatterns(ExtractVisibleText(U("<p>没有找到相关结果</p>"))).empty());
}

}  // namespace
}  // namespace orvex

// The trend of a domain's history: the days its keys name and the panels drawn from
// its numbers (lines with their gaps, axes with their ticks).

#include <gtest/gtest.h>

#include <optional>

#include "core/base/DateText.h"
#include "core/base/EngineTable.h"
#include "core/history/Trend.h"

namespace orvex {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }
QStringList Labels(std::initializer_list<const char*> texts) {
    QStringList list;
    for (const char* t : texts) list.append(U(t));
    return list;
}

TEST(ReadShortDateTest, YearMonthDayWithOrWithoutLeadingZerosAndNothingElse) {
    struct Case {
        const char* key;
        QDate date;
    };
    const Case cases[] = {
        {"2011-2-25", QDate(2011, 2, 25)},
        {"2011-02-05", QDate(2011, 2, 5)},
        {"2011-2-05", QDate(2011, 2, 5)},
        {"2012-12-31", QDate(2012, 12, 31)},
        {"2012-2-29", QDate(2012, 2, 29)},
        {"2011-2-29", QDate()},  // no such day
        {"2011-13-1", QDate()},
        {"2011-0-1", QDate()},
        {"2011-2-0", QDate()},
        {"2011-002-5", QDate()},
        {"11-2-25", QDate()},
        {"02011-2-25", QDate()},
        {" 2011-2-25", QDate()},
        {"2011-2-25 ", QDate()},
        {"2011/2/25", QDate()},
        {"2011-2", QDate()},
        {"2011-2-25-1", QDate()},
        {"+2011-2-25", QDate()},
        {"手工备注", QDate()},
        {"", QDate()},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadShortDate(U(c.key)), c.date) << c.key;
}

// A small history of one domain: gaps of every kind, a day out of order, two lines whose
// keys are no date.
std::vector<HistoryRow> SmallHistory() {
    auto row = [](const char* key, const char* fields) {
        return HistoryRow{U(key), U(fields).split(u'|')};
    };
    return {
        // Two lines hold 360搜索's ninth field; the others were written before it.
        row("2011-2-24", "152/38|221/45|X/X|约 98 /12|110/20|64/9|30/5|812|17/3"),
        row("2011-2-25", "154/41|X/47|X/X|约 99 /12|.../21|65/9|31/6|799"),
        row("手工备注", "改版"),
        row("2011-2-27", "160/40|230/...|X/X|约 1,020 /13| /22|66/9|32/6|X"),
        row("2011-02-26", "157/39|226/46|X/X|约 100 /12|116/21|65/10|31/6|805|19/4"),
        row("2011-2-30", "1/1|1/1|1/1|1/1|1/1|1/1|1/1|1"),
    };
}

// The y values of a line, run by run.
std::vector<std::vector<double>> Runs(const TrendLine& line) {
    std::vector<std::vector<double>> runs;
    for (const auto& run : line.runs) {
        runs.emplace_back();
        for (const TrendPoint& p : run) runs.back().push_back(p.y);
    }
    return runs;
}

TEST(ReadTrendTest, TheReadableDaysInDateOrderAndHowManyLinesWereLeftOut) {
    const Trend trend = ReadTrend(SmallHistory());
    EXPECT_EQ(trend.leftOut, 2);
    ASSERT_EQ(trend.days.size(), 4u);
    const QDate expected[] = {QDate(2011, 2, 24), QDate(2011, 2, 25), QDate(2011, 2, 26),
                              QDate(2011, 2, 27)};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(trend.days[i].date, expected[i]) << i;
    EXPECT_EQ(trend.days[2].key, QStringLiteral("2011-02-26"));  // the key as the file holds it
    EXPECT_EQ(trend.days[0].indexed[3], U("约 98 "));
    EXPECT_EQ(trend.days[0].backlinks[3], QStringLiteral("12"));
    EXPECT_EQ(trend.days[3].backlinks[1], QStringLiteral("..."));
    EXPECT_EQ(trend.days[3].alexa, QStringLiteral("X"));
}

TEST(ReadTrendTest, FieldsSplitAtTheirFirstSlashAndMissingFieldsAreEmpty) {
    const Trend trend = ReadTrend(
        {HistoryRow{QStringLiteral("2011-2-24"), {QStringLiteral("1/2/3"), QStringLiteral("77")}}});
    ASSERT_EQ(trend.days.size(), 1u);
    EXPECT_EQ(trend.days[0].indexed[0], QStringLiteral("1"));
    EXPECT_EQ(trend.days[0].backlinks[0], QStringLiteral("2/3"));
    EXPECT_EQ(trend.days[0].indexed[1], QStringLiteral("77"));
    EXPECT_EQ(trend.days[0].backlinks[1], QString());
    EXPECT_EQ(trend.days[0].indexed[6], QString());
    EXPECT_EQ(trend.days[0].alexa, QString());
}

TEST(ReadTrendTest, DaysOfOneDateKeepTheirFileOrder) {
    const Trend trend =
        ReadTrend({HistoryRow{QStringLiteral("2011-2-25"), {QStringLiteral("2/0")}},
                   HistoryRow{QStringLiteral("2011-2-24"), {QStringLiteral("1/0")}},
                   HistoryRow{QStringLiteral("2011-02-25"), {QStringLiteral("3/0")}}});
    ASSERT_EQ(trend.days.size(), 3u);
    EXPECT_EQ(trend.days[0].indexed[0], QStringLiteral("1"));
    EXPECT_EQ(trend.days[1].indexed[0], QStringLiteral("2"));
    EXPECT_EQ(trend.days[2].indexed[0], QStringLiteral("3"));
}

TEST(TrendPanelTest, EveryEngineHasALineBrokenWhereItsTextHoldsNoNumber) {
    const Trend trend = ReadTrend(SmallHistory());
    const TrendPanel indexed = EnginePanel(trend, TrendKind::Indexed, 6);
    EXPECT_EQ(indexed.title, U("收录"));
    ASSERT_EQ(indexed.lines.size(), kEngineCount);
    const char* names[] = {"百度", "谷歌", "雅虎", "搜狗", "搜搜", "必应", "有道", "360搜索"};
    for (std::size_t e = 0; e < kEngineCount; ++e) {
        EXPECT_EQ(indexed.lines[e].name, U(names[e]));
        EXPECT_EQ(indexed.lines[e].rgb, kEngineColours[e]);
    }
    using Lines = std::vector<std::vector<double>>;
    EXPECT_EQ(Runs(indexed.lines[0]), (Lines{{152, 154, 157, 160}}));
    EXPECT_EQ(Runs(indexed.lines[1]), (Lines{{221}, {226, 230}}));  // "X" is a gap, not 0
    EXPECT_EQ(Runs(indexed.lines[2]), Lines{});                     // Yahoo: nothing but "X"
    EXPECT_EQ(Runs(indexed.lines[3]), (Lines{{98, 99, 100, 1020}}));
    EXPECT_EQ(Runs(indexed.lines[4]), (Lines{{110}, {116}}));  // "..." and a blank
    EXPECT_EQ(Runs(indexed.lines[7]), (Lines{{17}, {19}}));    // lines without the field: gaps
    EXPECT_EQ(indexed.points(), 4 + 3 + 0 + 4 + 2 + 4 + 4 + 2);
    EXPECT_EQ(indexed.lines[0].valueName, U("百度收录"));

    const TrendPoint& sogou = indexed.lines[3].runs[0][3];
    EXPECT_EQ(sogou.date, QStringLiteral("2011-2-27"));
    EXPECT_EQ(sogou.text, U("约 1,020 "));
    EXPECT_EQ(sogou.x, double(QDate(2011, 2, 27).toJulianDay()));

    const TrendPanel backlinks = EnginePanel(trend, TrendKind::Backlinks, 6);
    EXPECT_EQ(backlinks.title, U("反向链接"));
    EXPECT_EQ(Runs(backlinks.lines[1]), (Lines{{45, 47, 46}}));
    EXPECT_EQ(backlinks.lines[5].valueName, U("必应反向链接"));
    EXPECT_EQ(Runs(backlinks.lines[5]), (Lines{{9, 9, 10, 9}}));
    EXPECT_EQ(backlinks.lines[7].valueName, U("360搜索反向链接"));
    EXPECT_EQ(Runs(backlinks.lines[7]), (Lines{{3}, {4}}));

    const TrendPanel alexa = AlexaPanel(trend, 3);
    EXPECT_EQ(alexa.title, U("Alexa 排名"));
    ASSERT_EQ(alexa.lines.size(), 1u);
    EXPECT_EQ(Runs(alexa.lines[0]), (Lines{{812, 799, 805}}));
    EXPECT_TRUE(alexa.values.reversed);
    EXPECT_FALSE(indexed.values.reversed);
}

TEST(TrendPanelTest, AxesHoldEveryPointAndTheirTicksLieInside) {
    const Trend trend = ReadTrend(SmallHistory());
    for (const TrendPanel& panel :
         {EnginePanel(trend, TrendKind::Indexed, 6), EnginePanel(trend, TrendKind::Backlinks, 3),
          AlexaPanel(trend, 2)}) {
        EXPECT_EQ(panel.days.min, double(QDate(2011, 2, 24).toJulianDay()))
            << panel.title.toStdString();
        EXPECT_EQ(panel.days.max, double(QDate(2011, 2, 27).toJulianDay()));
        for (const TrendLine& line : panel.lines) {
            for (const auto& run : line.runs) {
                for (const TrendPoint& p : run) {
                    EXPECT_GE(p.y, panel.values.min);
                    EXPECT_LE(p.y, panel.values.max);
                }
            }
        }
        for (const TrendAxis* axis : {&panel.days, &panel.values}) {
            ASSERT_FALSE(axis->ticks.empty()) << panel.title.toStdString();
            for (std::size_t i = 0; i < axis->ticks.size(); ++i) {
                EXPECT_GE(axis->ticks[i].value, axis->min);
                EXPECT_LE(axis->ticks[i].value, axis->max);
                if (i > 0) {
                    EXPECT_GT(axis->ticks[i].value, axis->ticks[i - 1].value);
                }
            }
        }
        EXPECT_TRUE(panel.marksPoints);  // four days: every point shows
    }
    // The Alexa ranks 799 to 812 on round ticks.
    const TrendPanel alexa = AlexaPanel(trend, 2);
    EXPECT_LE(alexa.values.min, 799);
    EXPECT_GE(alexa.values.max, 812);
    EXPECT_EQ(alexa.values.ticks.front().label, QString::number(qint64(alexa.values.min)));
}

TEST(TrendPanelTest, DateTicksTakeTheFinestStepThatFits) {
    auto ticks = [](QDate first, QDate last, int maxTicks) {
        const Trend trend =
            ReadTrend({HistoryRow{ShortDate(first), {}}, HistoryRow{ShortDate(last), {}}});
        QStringList labels;
        for (const TrendTick& t : EnginePanel(trend, TrendKind::Indexed, maxTicks).days.ticks)
            labels.append(t.label);
        return labels;
    };
    EXPECT_EQ(ticks(QDate(2011, 2, 24), QDate(2011, 2, 27), 6),
              Labels({"2011-2-24", "2011-2-25", "2011-2-26", "2011-2-27"}));
    EXPECT_EQ(ticks(QDate(2011, 2, 24), QDate(2011, 3, 5), 6),
              Labels({"2011-2-24", "2011-2-26", "2011-2-28", "2011-3-2", "2011-3-4"}));
    EXPECT_EQ(ticks(QDate(2011, 1, 10), QDate(2011, 12, 20), 4),
              Labels({"2011-4-1", "2011-7-1", "2011-10-1"}));
    EXPECT_EQ(ticks(QDate(2008, 5, 1), QDate(2011, 12, 20), 3),
              Labels({"2009-1-1", "2010-1-1", "2011-1-1"}));
    EXPECT_EQ(ticks(QDate(2001, 5, 1), QDate(2011, 12, 20), 4), Labels({"2005-1-1", "2010-1-1"}));

    // A single day stands in the middle of its axis.
    const TrendPanel one =
        EnginePanel(ReadTrend({HistoryRow{QStringLiteral("2011-2-24"), {QStringLiteral("5/5")}}}),
                    TrendKind::Indexed, 6);
    EXPECT_EQ(one.days.min, double(QDate(2011, 2, 23).toJulianDay()));
    EXPECT_EQ(one.days.max, double(QDate(2011, 2, 25).toJulianDay()));
    ASSERT_EQ(one.days.ticks.size(), 1u);
    EXPECT_EQ(one.days.ticks[0].label, QStringLiteral("2011-2-24"));
    EXPECT_LT(one.values.min, 5);
    EXPECT_GT(one.values.max, 5);
}

TEST(TrendPanelTest, APanelWithoutANumberSaysSoInItsTitle) {
    const Trend trend = ReadTrend(
        {HistoryRow{QStringLiteral("2011-2-24"), U("X/X|X/X|X/X|X/X|X/X|X/X|X/X|X").split(u'|')}});
    const TrendPanel indexed = EnginePanel(trend, TrendKind::Indexed, 6);
    EXPECT_EQ(indexed.points(), 0);
    EXPECT_EQ(indexed.title, U("收录（无数据）"));
    EXPECT_EQ(indexed.lines.size(), kEngineCount);
    EXPECT_FALSE(indexed.values.ticks.empty());
    EXPECT_EQ(AlexaPanel(ReadTrend({}), 3).title, U("Alexa 排名（无数据）"));
}

TEST(TrendPanelTest, OnlyAShortHistoryDotsEveryPoint) {
    std::vector<HistoryRow> rows;
    for (int d = 0; d < int(kMarkedDays) + 1; ++d)
        rows.push_back({ShortDate(QDate(2011, 1, 1).addDays(d)), {QStringLiteral("5/5")}});
    EXPECT_FALSE(EnginePanel(ReadTrend(rows), TrendKind::Indexed, 6).marksPoints);
    rows.pop_back();
    EXPECT_TRUE(EnginePanel(ReadTrend(rows), TrendKind::Indexed, 6).marksPoints);
}

TEST(CountLabelTest, WanAndYiWithTheDecimalsTheStepNeeds) {
    struct Case {
        double value, step;
        const char* label;
    };
    const Case cases[] = {
        {0, 2000, "0"},
        {9222, 1, "9222"},
        {8000, 2000, "8000"},
        {10000, 2000, "1万"},
        {12500, 2500, "1.25万"},
        {30000, 10000, "3万"},
        {1000100, 100, "100.01万"},
        {1000010, 10, "100.001万"},
        {200000000, 100000000, "2亿"},
        {150000000, 50000000, "1.5亿"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CountLabel(c.value, c.step), U(c.label)) << c.value << " " << c.step;
}

TEST(GridRowsTest, TheTableGridGivesBackItsDayLines) {
    const std::vector<HistoryRow> rows = SmallHistory();
    const std::vector<HistoryRow> back = GridRows(HistoryGrid(rows));
    ASSERT_EQ(back.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(back[i].key, rows[i].key);
        QStringList fields = rows[i].fields;
        while (fields.size() < 9) fields.append(QString());
        EXPECT_EQ(back[i].fields, fields) << i;
    }
    EXPECT_TRUE(GridRows(HistoryGrid({})).empty());
}

}  // namespace
}  // namespace orvex

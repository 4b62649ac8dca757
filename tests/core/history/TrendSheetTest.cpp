// The trend sheet of the export workbook, read back from the written file with openpyxl:
// its numbers, and its native line charts with the ranges of their series.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QTemporaryDir>

#include "core/history/Export.h"
#include "core/history/TrendSheet.h"
#include "support/TrendSheetReader.h"
#include "support/WorkbookReader.h"

namespace orvex {
namespace {

using test::OpenpyxlAvailable;

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

class TrendSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        static const bool available = OpenpyxlAvailable();
        if (!available) GTEST_SKIP() << "python3-openpyxl is not installed";
    }
    QString path(const char* name) const {
        return m_dir.path() + QLatin1Char('/') + QLatin1String(name);
    }
    QTemporaryDir m_dir;
};

std::vector<HistoryRow> SmallHistory() {
    auto row = [](const char* key, const char* fields) {
        return HistoryRow{U(key), U(fields).split(u'|')};
    };
    return {
        row("2011-2-24", "152/38|221/45|X/X|约 98 /12|110/20|64/9|30/5|812"),
        row("2011-2-25", "154/41|X/47|X/X|约 99 /12|.../21|65/9|31/6|799"),
        row("手工备注", "改版"),
        row("2011-2-27", "160/40|230/...|X/X|约 1,020 /13| /22|66/9|32/6|X"),
        row("2011-02-26", "157/39|226/46|X/X|约 100 /12|116/21|65/10|31/6|805"),
    };
}

// Column c (0 = A) of the data rows.
QJsonArray Column(const QJsonArray& rows, int c) {
    QJsonArray column;
    for (qsizetype r = 1; r < rows.size(); ++r) column.append(rows[r].toArray()[c]);
    return column;
}

QString Ref(const char* column, int firstRow, int lastRow) {
    return U("'趋势'!$%1$%2:$%1$%3").arg(QLatin1String(column)).arg(firstRow).arg(lastRow);
}

TEST_F(TrendSheetTest, TheSecondSheetHoldsTheNumbersOfTheReadableDaysInDateOrder) {
    const TextGrid grid = HistoryGrid(SmallHistory());
    ASSERT_TRUE(WriteExportWorkbook(path("a.xlsx"), grid));
    const std::optional<QJsonObject> book = test::ReadTrendSheet(path("a.xlsx"), TrendSheetName());
    ASSERT_TRUE(book);
    EXPECT_EQ((*book)[u"sheets"].toArray(), QJsonArray({QStringLiteral("Sheet1"), U("趋势")}));

    const QJsonArray rows = (*book)[u"rows"].toArray();
    ASSERT_EQ(rows.size(), 5);  // the title row and four days; the hand-written line stays out
    EXPECT_EQ(rows[0].toArray(), QJsonArray::fromStringList(TrendSheetTitles()));
    EXPECT_EQ(TrendSheetTitles().size(), 18);
    EXPECT_EQ(TrendSheetTitles()[1], U("百度收录"));
    EXPECT_EQ(TrendSheetTitles()[8], U("360搜索收录"));
    EXPECT_EQ(TrendSheetTitles()[9], U("百度反向链接"));
    EXPECT_EQ(TrendSheetTitles()[16], U("360搜索反向链接"));
    EXPECT_EQ(TrendSheetTitles()[17], U("Alexa 排名"));

    EXPECT_EQ(Column(rows, 0),
              QJsonArray({QStringLiteral("2011-02-24"), QStringLiteral("2011-02-25"),
                          QStringLiteral("2011-02-26"), QStringLiteral("2011-02-27")}));
    EXPECT_EQ((*book)[u"date_format"].toString(), QStringLiteral("yyyy-m-d"));
    const QJsonValue gap = QJsonValue::Null;  // an empty cell, never 0
    EXPECT_EQ(Column(rows, 1), QJsonArray({152, 154, 157, 160}));
    EXPECT_EQ(Column(rows, 2), QJsonArray({221, gap, 226, 230}));
    EXPECT_EQ(Column(rows, 3), QJsonArray({gap, gap, gap, gap}));
    EXPECT_EQ(Column(rows, 4), QJsonArray({98, 99, 100, 1020}));
    EXPECT_EQ(Column(rows, 5), QJsonArray({110, gap, 116, gap}));
    EXPECT_EQ(Column(rows, 10), QJsonArray({45, 47, 46, gap}));
    EXPECT_EQ(Column(rows, 17), QJsonArray({812, 799, 805, gap}));

    // The first sheet is the table as before, the left-out line included.
    const std::optional<QJsonObject> first = test::ReadWorkbook(path("a.xlsx"));
    ASSERT_TRUE(first);
    EXPECT_EQ((*first)[u"max_row"].toInt(), 6);
    EXPECT_EQ((*first)[u"cells"].toObject()[u"B4"].toObject()[u"value"].toString(), U("手工备注"));
}

TEST_F(TrendSheetTest, ThreeNativeLineChartsOverTheColumnsInTheEnginesColours) {
    ASSERT_TRUE(WriteExportWorkbook(path("a.xlsx"), HistoryGrid(SmallHistory())));
    const std::optional<QJsonObject> book = test::ReadTrendSheet(path("a.xlsx"), TrendSheetName());
    ASSERT_TRUE(book);
    const QJsonArray charts = (*book)[u"charts"].toArray();
    ASSERT_EQ(charts.size(), 3);

    struct Expected {
        const char* title;
        const char* firstColumn;
        int series;
        const char* orientation;
    };
    const Expected expected[] = {{"收录", "B", 8, "minMax"},
                                 {"反向链接", "J", 8, "minMax"},
                                 {"Alexa 排名", "R", 1, "maxMin"}};
    const char* colours[] = {"2D5BE3", "4285F4", "721CC9", "F56A1C",
                             "1A9ED9", "00897B", "DC322F", "7CB518"};
    for (int k = 0; k < 3; ++k) {
        const QJsonObject chart = charts[k].toObject();
        const Expected& e = expected[k];
        EXPECT_EQ(chart[u"kind"].toString(), QStringLiteral("lineChart")) << k;
        EXPECT_EQ(chart[u"title"].toString(), U(e.title)) << k;
        EXPECT_EQ(chart[u"orientation"].toString(), QLatin1String(e.orientation)) << k;
        EXPECT_EQ(chart[u"blanks"].toString(), QStringLiteral("gap")) << k;
        EXPECT_GT(chart[u"column"].toInt(), 17) << k;  // beside the numbers, not over them
        const QJsonArray series = chart[u"series"].toArray();
        ASSERT_EQ(series.size(), e.series) << k;
        for (int s = 0; s < e.series; ++s) {
            const QJsonObject one = series[s].toObject();
            const char column[2] = {char(e.firstColumn[0] + s), 0};
            EXPECT_EQ(one[u"name"].toString(), U("'趋势'!$%1$1").arg(QLatin1String(column)))
                << k << s;
            EXPECT_EQ(one[u"values"].toString(), Ref(column, 2, 5)) << k << s;
            EXPECT_EQ(one[u"categories"].toString(), Ref("A", 2, 5)) << k << s;
            EXPECT_EQ(one[u"colour"].toString(), QLatin1String(k < 2 ? colours[s] : "1F6FD1"))
                << k << s;
        }
    }
    // The charts stand one under the other.
    EXPECT_LT(charts[0].toObject()[u"row"].toInt(), charts[1].toObject()[u"row"].toInt());
    EXPECT_LT(charts[1].toObject()[u"row"].toInt(), charts[2].toObject()[u"row"].toInt());
}

TEST_F(TrendSheetTest, WithoutAReadableDayTheSheetHasItsTitlesAndNoChart) {
    for (const TextGrid& grid :
         {HistoryGrid({}), HistoryGrid({HistoryRow{U("备注"), {U("1/1")}}}), TextGrid{}}) {
        ASSERT_TRUE(WriteExportWorkbook(path("b.xlsx"), grid));
        const std::optional<QJsonObject> book =
            test::ReadTrendSheet(path("b.xlsx"), TrendSheetName());
        ASSERT_TRUE(book);
        const QJsonArray rows = (*book)[u"rows"].toArray();
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].toArray(), QJsonArray::fromStringList(TrendSheetTitles()));
        EXPECT_TRUE((*book)[u"charts"].toArray().isEmpty());
    }
}

}  // namespace
}  // namespace orvex

// The report text of the result report window: its lines, the gap after an indexed
// value, the address text as it is.

#include <gtest/gtest.h>

#include <QDateTime>
#include <algorithm>

#include "core/report/ReportText.h"

namespace orvex::test {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }
QString Blanks(int n) { return QString(n, u' '); }

const QDateTime kReportTime(QDate(2011, 2, 5), QTime(9, 5, 7));

// Every slot holds a distinct value so a line that reads the wrong slot shows.
SiteMetrics SampleMetrics() {
    SiteMetrics m;
    for (std::size_t i = 0; i < kSlotCount; ++i) m[i] = QStringLiteral("v") + QString::number(i);
    return m;
}

QStringList ReportLines(const QString& domain, const SiteMetrics& m) {
    return BuildReportText(domain, m, kReportTime).split(QStringLiteral("\r\n"));
}

TEST(ReportText, WholeReportLineByLine) {
    SiteMetrics m = SampleMetrics();
    m[SlotIndex(Slot::PageRank)] = QStringLiteral("5");
    m[SlotIndex(Slot::AlexaRank)] = QStringLiteral("12345");
    m[SlotIndex(Slot::SogouRank)] = QStringLiteral("X");
    m[SlotIndex(Slot::BaiduIndexed)] = QStringLiteral("2340");
    m[SlotIndex(Slot::BaiduBacklinks)] = QStringLiteral("98");
    m[SlotIndex(Slot::GoogleIndexed)] = QStringLiteral("12345");
    m[SlotIndex(Slot::GoogleBacklinks)] = QStringLiteral("...");

    const QString text = BuildReportText(QStringLiteral("a.example"), m, kReportTime);
    const QStringList expected = {
        U("有关a.example的SEO数据"),
        U("查询时间:2011-2-5 9:05:07"),
        U("谷歌PR:5"),
        U("Alexa排名:12345"),
        U("搜狗评分:X"),
        U("百度: 收录2340") + Blanks(6) + U("反链98"),
        U("谷歌: 收录12345") + Blanks(8) + U("反链..."),
        U("雅虎: 收录v6") + Blanks(11) + U("反链v14"),
        U("搜狗: 收录v7") + Blanks(11) + U("反链v15"),
        U("搜搜: 收录v8") + Blanks(11) + U("反链v16"),
        U("必应: 收录v9") + Blanks(11) + U("反链v17"),
        U("有道: 收录v10") + Blanks(10) + U("反链v18"),
        // A longer label: "反链" still stands at column 19.
        U("360搜索: 收录v11") + Blanks(7) + U("反链v19"),
        U("以上数据通过Orvex站长工具查询"),
    };
    EXPECT_EQ(text, expected.join(QStringLiteral("\r\n")));
    EXPECT_FALSE(text.endsWith(u'\n'));
    EXPECT_FALSE(text.contains(U("v0"))) << "the ChinaRank overview is not part of the report";
}

// The Google line (and every engine line after Baidu) pads the indexed value to 13
// characters; the Baidu line keeps six blanks whatever its value.
TEST(ReportText, GapAfterTheIndexedValue) {
    struct Case {
        const char* indexed;
        int googleGap;
    };
    const Case cases[] = {
        {"", 13},
        {"X", 12},
        {"...", 10},
        {"12345", 8},
        {"123456789012", 1},
        {"1234567890123", 0},
        {"12345678901234567890", 0},
        {"约2340篇", 7},                  // Chinese characters count one each
        {"找到约 1000 条结果，用时", 0},  // 15 characters
        {"\xf0\xa0\x80\x80"
         "12",
         10},  // a character outside the BMP counts one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.indexed);
        SiteMetrics m = SampleMetrics();
        const QString value = U(c.indexed);
        m[SlotIndex(Slot::GoogleIndexed)] = value;
        m[SlotIndex(Slot::BaiduIndexed)] = value;
        m[SlotIndex(Slot::YoudaoIndexed)] = value;
        m[SlotIndex(Slot::So360Indexed)] = value;
        const QStringList lines = ReportLines(QStringLiteral("a.example"), m);
        ASSERT_EQ(lines.size(), 14);
        EXPECT_EQ(lines[5], U("百度: 收录") + value + Blanks(6) + U("反链v12"));
        EXPECT_EQ(lines[6], U("谷歌: 收录") + value + Blanks(c.googleGap) + U("反链v13"));
        EXPECT_EQ(lines[11], U("有道: 收录") + value + Blanks(c.googleGap) + U("反链v18"));
        // Its label is three characters longer: three blanks fewer.
        EXPECT_EQ(lines[12],
                  U("360搜索: 收录") + value + Blanks(std::max(0, c.googleGap - 3)) + U("反链v19"));
    }
}

TEST(ReportText, FirstLineHoldsTheAddressTextAsItIs) {
    for (const char* domain :
         {"", " a.example ", "<b>x</b>&amp;", "中文.example", "a.example\twith tab"}) {
        SCOPED_TRACE(domain);
        const QStringList lines = ReportLines(U(domain), SampleMetrics());
        ASSERT_EQ(lines.size(), 14);
        EXPECT_EQ(lines[0], U("有关") + U(domain) + U("的SEO数据"));
    }
}

}  // namespace
}  // namespace orvex::test

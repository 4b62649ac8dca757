// orvex-cli history summary and history export --all on a temporary data directory:
// the JSON document of every domain, the --falls filter, the readable table, usage
// errors, and the whole-history workbook read back with openpyxl (its sheets, their
// names, tables and charts).

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>

#include "core/base/EngineTable.h"
#include "core/base/FileCodec.h"
#include "support/CliHomeTest.h"
#include "support/CliRunner.h"
#include "support/WorkbookReader.h"

namespace orvex::test {
namespace {

QStringList Words(std::initializer_list<const char*> words) {
    QStringList list;
    for (const char* w : words) list.append(QString::fromUtf8(w));
    return list;
}

// shop.example fell from 152 to 54 Baidu pages in a day and from 400 over the month;
// blog.example has one day; the third domain's Baidu figure is a gap today.
const QByteArray kHistory =
    "[shop.example]\r\n"
    "2011-1-20=400/30|221/45|X/X|98/12|110/20|64/9|30/5|812\r\n"
    "2011-2-24=152/38|221/45|X/X|98/12|110/20|64/9|30/5|812\r\n"
    "2011-2-25=54/41|223/47|X/X|99/12|114/21|65/9|31/6|799|70/7\r\n"
    "[blog.example]\r\n"
    "2011-2-25=88/3|120/4|X/X|60/1|75/2|40/0|12/0|905\r\n"
    "[gap.example]\r\n"
    "2011-2-24=900/3|120/4|X/X|60/1|75/2|40/0|12/0|905\r\n"
    "2011-2-25=X/X|120/4|X/X|60/1|75/2|40/0|12/0|905\r\n";

using CliHistorySummary = CliHomeTest;

// The spreadsheet's letters of column c (from 0): A, ..., Z, AA, ...
QString ColumnLetters(int c) {
    QString letters;
    for (++c; c > 0; c = (c - 1) / 26) letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters;
}

TEST_F(CliHistorySummary, EveryDomainWithItsFiguresAndChanges) {
    put(kHistory);
    const CliResult r = run(Words({"history", "summary", "--json"}));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonArray all = r.json().array();
    ASSERT_EQ(all.size(), 3);
    const QJsonObject shop = all[0].toObject();
    EXPECT_EQ(shop.keys(), Words({"date", "domain", "engines"}));
    EXPECT_EQ(shop[u"domain"].toString(), QStringLiteral("shop.example"));
    EXPECT_EQ(shop[u"date"].toString(), QStringLiteral("2011-2-25"));
    const QJsonObject baidu = shop[u"engines"].toObject()[u"baidu"].toObject();
    EXPECT_EQ(baidu[u"indexed"].toInt(), 54);
    EXPECT_EQ(baidu[u"backlinks"].toInt(), 41);
    EXPECT_EQ(baidu[u"indexed_change_1"].toObject(),
              (QJsonObject{{QStringLiteral("from"), 152},
                           {QStringLiteral("to"), 54},
                           {QStringLiteral("percent"), -64.5}}));
    EXPECT_TRUE(
        baidu[u"indexed_change_7"].isObject());  // 2011-1-20 is the latest day a week before
    EXPECT_EQ(baidu[u"indexed_change_30"].toObject(),
              (QJsonObject{{QStringLiteral("from"), 400},
                           {QStringLiteral("to"), 54},
                           {QStringLiteral("percent"), -86.5}}));
    EXPECT_EQ(baidu[u"backlinks_change_1"].toObject(),
              (QJsonObject{{QStringLiteral("from"), 38},
                           {QStringLiteral("to"), 41},
                           {QStringLiteral("percent"), 7.9}}));
    for (const char* key :
         {"indexed", "backlinks", "indexed_change_1", "indexed_change_7", "indexed_change_30",
          "backlinks_change_1", "backlinks_change_7", "backlinks_change_30"})
        EXPECT_TRUE(baidu.contains(QLatin1String(key))) << key;
    // Yahoo's X/X: no figure, no change.
    const QJsonObject yahoo = shop[u"engines"].toObject()[u"yahoo"].toObject();
    EXPECT_TRUE(yahoo[u"indexed"].isNull());
    EXPECT_TRUE(yahoo[u"indexed_change_1"].isNull());
    // 360搜索, the ninth field.
    const QJsonObject so360 = shop[u"engines"].toObject()[u"so360"].toObject();
    EXPECT_EQ(so360[u"indexed"].toInt(), 70);
    EXPECT_EQ(so360[u"backlinks"].toInt(), 7);
    EXPECT_EQ(shop[u"engines"].toObject().size(), int(kEngineCount));
    // A new domain: figures, no changes.
    const QJsonObject blog = all[1].toObject()[u"engines"].toObject()[u"baidu"].toObject();
    EXPECT_EQ(blog[u"indexed"].toInt(), 88);
    EXPECT_TRUE(blog[u"indexed_change_1"].isNull());
    // A gap today is no fall.
    const QJsonObject gap = all[2].toObject()[u"engines"].toObject()[u"baidu"].toObject();
    EXPECT_TRUE(gap[u"indexed"].isNull());
    EXPECT_TRUE(gap[u"indexed_change_1"].isNull());
}

TEST_F(CliHistorySummary, FallsKeepsTheDomainsThatFellByAtLeastThatMuch) {
    put(kHistory);
    struct Case {
        const char* percent;
        QStringList domains;
    } cases[] = {{"50", Words({"shop.example"})}, {"86.5", Words({"shop.example"})}, {"87", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        const CliResult r = run(Words({"history", "summary", "--falls", c.percent, "--json"}));
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        QStringList got;
        for (const QJsonValue& v : r.json().array()) got.append(v.toObject()[u"domain"].toString());
        EXPECT_EQ(got, c.domains);
    }
    for (const char* bad : {"0", "-5", "abc", "101"}) {
        const CliResult r = run(Words({"history", "summary", "--falls", bad}));
        EXPECT_EQ(r.exitCode, 2) << bad;
        EXPECT_TRUE(r.out.isEmpty());
    }
    EXPECT_EQ(run(Words({"history", "show", "a", "--falls", "5"})).exitCode, 2);
    EXPECT_EQ(run(Words({"history", "summary", "extra"})).exitCode, 2);
}

TEST_F(CliHistorySummary, TheReadableTableShowsEachEngineWithAFigure) {
    put(kHistory);
    const CliResult r = run(Words({"history", "summary"}));
    ASSERT_EQ(r.exitCode, 0);
    const QString text = QString::fromUtf8(r.out);
    EXPECT_TRUE(text.contains(QString::fromUtf8("百度"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("-98 (-64.5%)"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QString::fromUtf8("雅虎")));  // no figure on any day
}

TEST_F(CliHistorySummary, AnUnreadableHistoryIsAFileError) {
    ASSERT_TRUE(QDir(m_home.path()).mkdir(QStringLiteral("history.txt")));
    const CliResult r = run(Words({"history", "summary", "--json"}));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.contains("history.txt"));
}

// The workbook's sheets, each with its first row and its charts' titles and series.
std::optional<QJsonObject> ReadAllSheets(const QString& path) {
    static const char* script = R"PY(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
out = {"sheets": []}
for ws in wb.worksheets:
    charts = []
    for ch in ws._charts:
        title = "".join(r.t for p in ch.title.tx.rich.p for r in (p.r or [])) if ch.title else None
        charts.append({"title": title, "values": [s.val.numRef.f for s in ch.series]})
    rows = [[c.value.strftime("%Y-%m-%d") if hasattr(c.value, "strftime") else c.value for c in row] for row in ws.iter_rows(min_row=1, max_row=min(ws.max_row, 4))]
    out["sheets"].append({"name": ws.title, "rows": rows, "max_row": ws.max_row, "charts": charts})
print(json.dumps(out))
)PY";
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"), QString::fromUtf8(script), path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return std::nullopt;
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

TEST_F(CliHistorySummary, ExportAllWritesTheSummaryAndOneSheetPerDomain) {
    // Names too long for a sheet, ones that differ only in case, and characters no
    // sheet name may hold.
    const QByteArray longName = "a-very-long-subdomain-name.of-some.example";  // 42 characters
    put(kHistory + "[" + longName + "]\r\n2011-2-25=1/1\r\n[" + longName.toUpper() +
        "]\r\n2011-2-25=2/2\r\n" +
        EncodeFileText(QString::fromUtf8("[a:b*c?.中文]\r\n2011-2-25=3/3\r\n")));
    const QString out = m_home.filePath(QStringLiteral("all.xlsx"));
    const CliResult r = run({QStringLiteral("history"), QStringLiteral("export"),
                             QStringLiteral("--all"), out, QStringLiteral("--json")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.json().object(),
              (QJsonObject{{QStringLiteral("file"), out}, {QStringLiteral("domains"), 6}}));
    if (!OpenpyxlAvailable()) GTEST_SKIP() << "python3-openpyxl is not installed";
    const std::optional<QJsonObject> book = ReadAllSheets(out);
    ASSERT_TRUE(book);
    const QJsonArray sheets = (*book)[u"sheets"].toArray();
    QStringList names;
    for (const QJsonValue& s : sheets) names.append(s.toObject()[u"name"].toString());
    EXPECT_EQ(names, (QStringList{
                         QString::fromUtf8("全部域名"), QStringLiteral("shop.example"),
                         QStringLiteral("blog.example"), QStringLiteral("gap.example"),
                         QString::fromLatin1(longName.left(31)),
                         QString::fromLatin1(longName.toUpper().left(27)) + QStringLiteral(" (2)"),
                         QString::fromUtf8("a_b_c_.中文")}));
    for (const QString& n : names) EXPECT_LE(n.size(), 31);

    // The summary: a row per domain, the fall as a fraction the sheet shows in per cent.
    const QJsonObject summary = sheets[0].toObject();
    EXPECT_EQ(summary[u"max_row"].toInt(), 7);
    const QJsonArray titles = summary[u"rows"].toArray()[0].toArray();
    EXPECT_EQ(titles[0].toString(), QString::fromUtf8("域名"));
    EXPECT_EQ(titles[2].toString(), QString::fromUtf8("百度收录"));
    const QJsonArray shopRow = summary[u"rows"].toArray()[1].toArray();
    EXPECT_EQ(shopRow[0].toString(), QStringLiteral("shop.example"));
    EXPECT_EQ(shopRow[2].toInt(), 54);
    EXPECT_NEAR(shopRow[3].toDouble(), -0.645, 1e-9);
    EXPECT_TRUE(summary[u"charts"].toArray().isEmpty());

    // A domain's sheet: the table as the single export writes it, its trend's charts beside.
    const QJsonObject shop = sheets[1].toObject();
    const QJsonArray head = shop[u"rows"].toArray()[0].toArray();
    EXPECT_EQ(head[0].toString(), QStringLiteral("0"));
    EXPECT_EQ(head[1].toString(), QString::fromUtf8("日期"));
    EXPECT_EQ(head[kHistoryColumnCount - 1].toString(), QStringLiteral("ALEAX"));
    // The trend's numbers one column after the table.
    EXPECT_EQ(head[kHistoryColumnCount + 1].toString(), QString::fromUtf8("日期"));
    EXPECT_EQ(shop[u"rows"].toArray()[3].toArray()[2].toString(), QStringLiteral("54/41"));
    EXPECT_EQ(shop[u"max_row"].toInt(), 4);
    const QJsonArray charts = shop[u"charts"].toArray();
    ASSERT_EQ(charts.size(), 3);
    EXPECT_EQ(charts[0].toObject()[u"title"].toString(), QString::fromUtf8("收录"));
    const QString baidu = ColumnLetters(kHistoryColumnCount + 2);
    EXPECT_EQ(charts[0].toObject()[u"values"].toArray()[0].toString(),
              QStringLiteral("shop.example!$%1$2:$%1$4").arg(baidu));
    // A sheet whose name had to be changed is named in its charts' series as it is.
    const QJsonObject odd = sheets[6].toObject();
    ASSERT_EQ(odd[u"charts"].toArray().size(), 3);
    const QString series =
        odd[u"charts"].toArray()[0].toObject()[u"values"].toArray()[0].toString();
    EXPECT_TRUE(series.startsWith(QString::fromUtf8("'a_b_c_.中文'!")) ||
                series.startsWith(QString::fromUtf8("a_b_c_.中文!")))
        << series.toStdString();
}

TEST_F(CliHistorySummary, ExportAllNeverWritesOverTheDataFilesAndNeedsAFile) {
    put(kHistory);
    const CliResult onHistory = run({QStringLiteral("history"), QStringLiteral("export"),
                                     QStringLiteral("--all"), file("history.txt")});
    EXPECT_EQ(onHistory.exitCode, 1);
    EXPECT_EQ(history(), kHistory);
    EXPECT_EQ(run(Words({"history", "export", "--all"})).exitCode, 2);
    EXPECT_EQ(run(Words({"history", "export", "--all", ""})).exitCode, 2);
    EXPECT_EQ(run(Words({"history", "export", "--all", "a.example", "b.xlsx"})).exitCode, 2);
    // A workbook under another name would be opened as what it is not.
    const CliResult csv = run({QStringLiteral("history"), QStringLiteral("export"),
                               QStringLiteral("--all"), file("all.csv")});
    EXPECT_EQ(csv.exitCode, 2);
    EXPECT_TRUE(csv.err.contains(".xlsx")) << csv.err.toStdString();
    EXPECT_FALSE(QFile::exists(file("all.csv")));
}

}  // namespace
}  // namespace orvex::test

#include <gtest/gtest.h>
#include <httplib.h>

#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include "core/base/TextCodec.h"
#include "support/CliRunner.h"
#include "support/LoopbackServer.h"

namespace orvex::test {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

class CliDetailWeight : public ::testing::Test {
protected:
    LoopbackServer baidu;
    LoopbackServer google;
    LoopbackServer aizhan;
    QTemporaryDir home;

    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        QFile ini(home.filePath(QStringLiteral("endpoints.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[hosts]\r\nbaidu = " + baidu.hostPort().toUtf8() + "\r\ngoogle = " +
                  google.hostPort().toUtf8() + "\r\naizhan = " + aizhan.hostPort().toUtf8() +
                  "\r\n[fetch]\r\ntimeout_ms = 5000\r\n");
    }
    CliResult cli(const QStringList& words) {
        return RunCli(QStringList{QStringLiteral("--home"), home.path()} + words);
    }
};

TEST_F(CliDetailWeight, DetailPrintsThePanelAfterAPressAndClick) {
    baidu.page("/s?wd=site%3Aa.example&lm=7", EncodeGbk(U("百度一下，找到相关网页1,234篇")));
    baidu.page(
        "/s?wd=site%3Aa.example",
        EncodeGbk(
            U("百度一下，找到相关网页9,876篇<table id=\"1\"><a onclick=\"c({})\" "
              "href=\"http://www.a.example/\" "
              "target=\"_blank\">示例首页</a><font>a.example/ 2011-2-23 </font> 百度快照</a>")));
    google.page("/search?q=site:a.example&hl=zh-CN&1&safe=1&tbs=qdr:w&sa",
                U("获得 30 条结果").toUtf8());
    const CliResult r =
        cli({QStringLiteral("detail"), QStringLiteral("--json"), QStringLiteral("A.example")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject doc = r.json().object();
    const std::pair<const char*, const char*> expected[] = {
        {"address", "a.example"},
        {"baidu_day", "0"},
        {"baidu_week", "1,234"},
        {"baidu_month", "0"},
        {"baidu_all", "9876"},
        {"baidu_snapshot", "2011-2-23"},
        {"baidu_home_first", "首页第一"},
        {"google_day", "0或小于10页"},
        {"google_week", "30"},
        {"google_month", "210"},
        {"google_all", "收录0页"},
        {"google_snapshot", "今日无快照"},
        {"google_home_first", "不在第一"},
        {"title", "示例首页"},
    };
    EXPECT_EQ(doc.size(), qsizetype(std::size(expected)) + 1);
    for (const auto& [key, value] : expected)
        EXPECT_EQ(doc.value(QString::fromLatin1(key)).toString(), U(value)) << key;
    // Why each value is what it is: the pages the servers do not have are 404s, so the
    // values cut from them, or worked out from them, were never read.
    const std::pair<const char*, const char*> states[] = {
        {"baidu_day", "failed"},  {"baidu_week", "ok"},          {"baidu_month", "failed"},
        {"baidu_all", "ok"},      {"baidu_snapshot", "ok"},      {"baidu_home_first", "ok"},
        {"google_day", "failed"}, {"google_week", "ok"},         {"google_month", "ok"},
        {"google_all", "failed"}, {"google_snapshot", "failed"}, {"google_home_first", "failed"},
    };
    const QJsonObject docStates = doc.value(QStringLiteral("states")).toObject();
    EXPECT_EQ(docStates.size(), qsizetype(std::size(states)));
    for (const auto& [key, state] : states) {
        const QJsonObject o = docStates.value(QString::fromLatin1(key)).toObject();
        EXPECT_EQ(o.value(QStringLiteral("state")).toString(), QString::fromLatin1(state)) << key;
        EXPECT_FALSE(o.value(QStringLiteral("reason")).toString().isEmpty()) << key;
    }
    EXPECT_EQ(docStates.value(QStringLiteral("google_day"))
                  .toObject()
                  .value(QStringLiteral("reason"))
                  .toString(),
              U("谷歌返回错误（HTTP 404）"));
    // Some values were read: a result, with the unread ones named on stderr.
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(
        U("orvex-cli: warning: a.example: 百度返回错误（HTTP 404） (baidu_day, baidu_month)")))
        << r.err.toStdString();

    // The same without --json: one value a line under its Chinese name, in panel order.
    const CliResult text = cli({QStringLiteral("detail"), QStringLiteral("A.example")});
    ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
    const QStringList lines = QString::fromUtf8(text.out).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), qsizetype(std::size(expected)));
    EXPECT_EQ(lines[0], U("地址: a.example"));
    EXPECT_EQ(lines[2], U("百度一星期收录: 1,234"));
    EXPECT_EQ(lines[6], U("百度site:首页: 首页第一"));
    EXPECT_EQ(lines[9], U("谷歌一月收录: 210"));
    EXPECT_EQ(lines[13], U("首页标题: 示例首页"));
    EXPECT_EQ(lines[1], U("百度今日收录: 0    [failed] 百度返回错误（HTTP 404）"));
}

TEST_F(CliDetailWeight, WeightPrintsTheSummaryAndFifteenRows) {
    QString page =
        U("百度权重值为4，累计找到 <span style=\"color:#F00\">1,200</span>"
          "流量为：<span style=\"color:#F00\">800</span> 快照日期：2011-2-24 收录数：12,345 篇"
          "<a rel=\"nofollow\">head</a><td align=\"right\">head</td>");
    for (int j = 1; j <= 20; ++j)
        page += U("<a rel=\"nofollow\">词") + QString::number(j) + U("</a><td>第") +
                QString::number(j) + U("位</td><td align=\"right\">") + QString::number(j * 10) +
                U("</td><td align=\"right\">") + QString::number(j) +
                U("</td><a rel=\"nofollow\">标题") + QString::number(j) + U("</a>");
    aizhan.page("/baidu/a.example", EncodeGbk(page));
    const CliResult r =
        cli({QStringLiteral("weight"), QStringLiteral("a.example"), QStringLiteral("--json")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject doc = r.json().object();
    const std::pair<const char*, const char*> expected[] = {
        {"weight", "4"},
        {"keyword_count", "1,200"},
        {"count_line", "共检查到1,200条"},
        {"traffic_line", "百度能给该站带来：800/IP"},
        {"snapshot_line", "百度快照：2011-2-24"},
        {"indexed_line", "百度收录共：12,345"},
    };
    EXPECT_EQ(doc.size(), qsizetype(std::size(expected)) + 3);
    for (const auto& [key, value] : expected)
        EXPECT_EQ(doc.value(QString::fromLatin1(key)).toString(), U(value)) << key;
    EXPECT_EQ(doc.value(QStringLiteral("state")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(doc.value(QStringLiteral("reason")).toString(), U("爱站返回了数值"));
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    const QJsonArray rows = doc.value(QStringLiteral("rows")).toArray();
    ASSERT_EQ(rows.size(), 15);
    EXPECT_EQ(rows[14].toArray(),
              (QJsonArray{U("15"), U("词15"), U("第15位"), U("15次/日"), U("150"), U("标题15")}));

    // The same without --json: the summary under Chinese names, then the list with its
    // headers, one row a line.
    const CliResult text = cli({QStringLiteral("weight"), QStringLiteral("a.example")});
    ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
    const QStringList lines = QString::fromUtf8(text.out).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 6 + 1 + 15);
    EXPECT_EQ(lines[0], U("百度权重: 4"));
    EXPECT_EQ(lines[1], U("关键字数: 1,200"));
    EXPECT_EQ(lines[3], U("流量: 百度能给该站带来：800/IP"));
    EXPECT_TRUE(lines[6].startsWith(U("序号\t(靠前)关键字\t百度排名"))) << lines[6].toStdString();
    EXPECT_EQ(lines[21], U("15\t词15\t第15位\t15次/日\t150\t标题15"));
}

TEST_F(CliDetailWeight, WeightWithoutAPageKeepsTheLoadTextsAndSaysTheyWereNotRead) {
    const CliResult r =
        cli({QStringLiteral("weight"), QStringLiteral("--json"), QStringLiteral("b.example")});
    EXPECT_EQ(r.exitCode, 3) << r.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(r.err).trimmed(),
              U("orvex-cli: warning: b.example: 爱站返回错误（HTTP 404） (weight)"));
    const QJsonObject doc = r.json().object();
    EXPECT_EQ(doc.value(QStringLiteral("state")).toString(), QStringLiteral("failed"));
    EXPECT_EQ(doc.value(QStringLiteral("reason")).toString(), U("爱站返回错误（HTTP 404）"));
    EXPECT_EQ(doc.value(QStringLiteral("weight")).toString(), U("0"));
    EXPECT_EQ(doc.value(QStringLiteral("count_line")).toString(), QString());
    EXPECT_EQ(doc.value(QStringLiteral("keyword_count")).toString(), U("10"));
    const QJsonArray rows = doc.value(QStringLiteral("rows")).toArray();
    ASSERT_EQ(rows.size(), 10);
    EXPECT_EQ(rows[9].toArray(), (QJsonArray{U("10"), U("1"), U("2"), U("3"), U("4"), U("5")}));
}

// A small answer that inflates to more than the fetcher takes (40 MiB of zeros).
TEST_F(CliDetailWeight, ACompressedBodyOverTheCapIsNoPageForEitherQuery) {
    // qCompress writes a 4-byte length before the zlib stream that "deflate" names.
    const std::string bomb = qCompress(QByteArray(40 * 1024 * 1024, '\0'), 9).mid(4).toStdString();
    const auto serveBomb = [bomb](const httplib::Request&, httplib::Response& res) {
        res.set_header("Content-Encoding", "deflate");
        res.set_content(bomb, "text/html");
    };
    for (LoopbackServer* s : {&baidu, &google, &aizhan}) s->fallback(serveBomb);

    const CliResult detail =
        cli({QStringLiteral("detail"), QStringLiteral("--json"), QStringLiteral("a.example")});
    EXPECT_EQ(detail.exitCode, 3) << detail.err.toStdString();
    const QJsonObject states = detail.json().object().value(QStringLiteral("states")).toObject();
    ASSERT_EQ(states.size(), 12);
    for (auto it = states.begin(); it != states.end(); ++it) {
        const QJsonObject o = it.value().toObject();
        EXPECT_EQ(o.value(QStringLiteral("state")).toString(), QStringLiteral("failed"))
            << it.key().toStdString();
        EXPECT_TRUE(o.value(QStringLiteral("reason")).toString().endsWith(U("返回的页面过大")))
            << it.key().toStdString();
    }
    EXPECT_EQ(detail.json().object().value(QStringLiteral("google_all")).toString(), U("收录0页"));

    const CliResult weight =
        cli({QStringLiteral("weight"), QStringLiteral("--json"), QStringLiteral("a.example")});
    EXPECT_EQ(weight.exitCode, 3) << weight.err.toStdString();
    EXPECT_EQ(weight.json().object().value(QStringLiteral("state")).toString(),
              QStringLiteral("failed"));
    EXPECT_EQ(weight.json().object().value(QStringLiteral("reason")).toString(),
              U("爱站返回的页面过大"));
    // The summary and the list are cut from one request.
    EXPECT_EQ(aizhan.totalHits(), 1);
}

TEST_F(CliDetailWeight, UsageErrors) {
    for (const QStringList& words :
         {QStringList{QStringLiteral("detail")}, QStringList{QStringLiteral("weight")},
          QStringList{QStringLiteral("detail"), QStringLiteral("a"), QStringLiteral("b")}}) {
        const CliResult r = cli(words);
        EXPECT_EQ(r.exitCode, 2) << words.join(u' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

}  // namespace
}  // namespace orvex::test

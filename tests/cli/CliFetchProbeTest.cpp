// orvex-cli fetch and probe against a loopback server: JSON shapes, exit codes and the
// handling of options and "--".

#include <gtest/gtest.h>
#include <httplib.h>

#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <mutex>

#include "core/base/TextCodec.h"
#include "support/CliRunner.h"
#include "support/LoopbackServer.h"

namespace orvex::test {
namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

class CliFetchProbe : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_home.isValid());
        m_server.page("/gbk", EncodeGbk(U("中文页面")));
        m_server.page("/utf8", U("中文页面").toUtf8());
        m_server.page("/s?wd=site%3Aa.example",
                      EncodeGbk(U("<meta charset=gb2312\">找到相关网页约1,234篇")));
        m_server.page("/m?d=a.example", QByteArray("--start--9,9--end--"));
    }
    CliResult run(QStringList args, const QByteArray& in = {}) {
        args.prepend(m_home.path());
        args.prepend(QStringLiteral("--home"));
        return RunCli(args, in);
    }
    QString url(const char* target) const { return m_server.url(QString::fromLatin1(target)); }

    QTemporaryDir m_home;
    LoopbackServer m_server;
};

TEST_F(CliFetchProbe, FetchDecodesInTheNamedCharset) {
    const CliResult gbk = run({QStringLiteral("fetch"), QStringLiteral("--charset"),
                               QStringLiteral("gb2312"), url("/gbk"), QStringLiteral("--json")});
    ASSERT_EQ(gbk.exitCode, 0) << gbk.err.toStdString();
    EXPECT_EQ(gbk.json().object(), QJsonObject({{QStringLiteral("text"), U("中文页面")}}));

    // Options anywhere after the command; the charset name in any case.
    const CliResult utf8 = run({QStringLiteral("fetch"), QStringLiteral("--json"), url("/utf8"),
                                QStringLiteral("--charset"), QStringLiteral("UTF-8")});
    ASSERT_EQ(utf8.exitCode, 0);
    EXPECT_EQ(utf8.json().object().value(QStringLiteral("text")).toString(), U("中文页面"));

    const CliResult plain = run({QStringLiteral("fetch"), QStringLiteral("--charset"),
                                 QStringLiteral("utf-8"), url("/utf8")});
    ASSERT_EQ(plain.exitCode, 0);
    EXPECT_EQ(QString::fromUtf8(plain.out).trimmed(), U("中文页面"));
}

TEST_F(CliFetchProbe, UserAgentOfEndpointsIniIsSent) {
    // Written on the server's thread, read here once the client process has ended.
    std::mutex mutex;
    std::string seen;
    m_server.handle("/ua", [&seen, &mutex](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        seen = req.get_header_value("User-Agent") + " | " + req.get_header_value("Accept-Language");
        res.set_content("ok", "text/plain");
    });
    QFile ini(m_home.filePath(QStringLiteral("endpoints.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[fetch]\r\nuser_agent = OrvexCliTest/2.0\r\n");
    ini.close();
    ASSERT_EQ(run({QStringLiteral("fetch"), QStringLiteral("--charset"), QStringLiteral("utf-8"),
                   url("/ua")})
                  .exitCode,
              0);
    std::lock_guard lock(mutex);
    EXPECT_EQ(seen, "OrvexCliTest/2.0 | zh-CN,zh;q=0.9");
}

TEST_F(CliFetchProbe, FailedFetchIsTheEmptyTextNotAnError) {
    const QString dead = QStringLiteral("http://127.0.0.1:%1/").arg(UnusedLoopbackPort());
    const CliResult r = run({QStringLiteral("fetch"), QStringLiteral("--charset"),
                             QStringLiteral("utf-8"), dead, QStringLiteral("--json")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.json().object(), QJsonObject({{QStringLiteral("text"), QString()}}));
}

TEST_F(CliFetchProbe, ProbeGivesTheValue) {
    const CliResult r =
        run({QStringLiteral("probe"), QStringLiteral("--json"), url("/s?wd=site%3A"),
             U("找到相关网页约"), U("篇"), QStringLiteral("a.example")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.json().object(), QJsonObject({{QStringLiteral("value"), QStringLiteral("1234")}}));
    // The page declares its character set; the same bytes are read again, not fetched.
    EXPECT_EQ(m_server.hits("/s?wd=site%3Aa.example"), 1);

    const CliResult plain = run({QStringLiteral("probe"), url("/s?wd=site%3A"), U("找到相关网页约"),
                                 U("篇"), QStringLiteral("a.example")});
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_EQ(QString::fromUtf8(plain.out).trimmed(), QStringLiteral("1234"));
}

TEST_F(CliFetchProbe, ProbeTakesEmptyArgumentsAndMarkersAfterDashDash) {
    // An empty end marker: everything after the start marker, commas removed.
    const CliResult empty =
        run({QStringLiteral("probe"), QStringLiteral("--json"), QStringLiteral("--"), url("/m?d="),
             QStringLiteral("--start--"), QString(), QStringLiteral("a.example")});
    ASSERT_EQ(empty.exitCode, 0) << empty.err.toStdString();
    EXPECT_EQ(empty.json().object().value(QStringLiteral("value")).toString(),
              QStringLiteral("99--end--"));

    const CliResult both =
        run({QStringLiteral("probe"), QStringLiteral("--json"), QStringLiteral("--"), url("/m?d="),
             QStringLiteral("--start--"), QStringLiteral("--end--"), QStringLiteral("a.example")});
    ASSERT_EQ(both.exitCode, 0);
    EXPECT_EQ(both.json().object().value(QStringLiteral("value")).toString(), QStringLiteral("99"));

    // Nothing found is a result.
    const CliResult missing = run({QStringLiteral("probe"), QStringLiteral("--json"), url("/m?d="),
                                   QStringLiteral("nope"), QString(), QStringLiteral("a.example")});
    EXPECT_EQ(missing.exitCode, 0);
    EXPECT_EQ(missing.json().object().value(QStringLiteral("value")).toString(),
              QStringLiteral("X"));
}

TEST_F(CliFetchProbe, UsageErrorsExitWithTwo) {
    const QList<QStringList> calls = {
        {QStringLiteral("fetch"), url("/utf8")},  // no charset
        {QStringLiteral("fetch"), QStringLiteral("--charset"), QStringLiteral("big5"),
         url("/utf8")},
        {QStringLiteral("fetch"), QStringLiteral("--charset"), QStringLiteral("utf-8")},  // no URL
        {QStringLiteral("fetch"), QStringLiteral("--charset")},  // no value
        {QStringLiteral("fetch"), QStringLiteral("--charset"), QStringLiteral("utf-8"), url("/a"),
         url("/b")},
        {QStringLiteral("probe"), url("/m?d="), QStringLiteral("a"), QStringLiteral("b")},  // three
        {QStringLiteral("probe"), url("/m?d="), QStringLiteral("--start--"), QStringLiteral("b"),
         QStringLiteral("c")},
        {QStringLiteral("probe"), QStringLiteral("--bogus"), QStringLiteral("a"),
         QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")},
    };
    for (const QStringList& call : calls) {
        const CliResult r = run(call);
        EXPECT_EQ(r.exitCode, 2) << call.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << call.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(r.err.isEmpty());
    }
    EXPECT_EQ(m_server.totalHits(), 0);
}

}  // namespace
}  // namespace orvex::test

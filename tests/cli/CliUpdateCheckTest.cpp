// orvex-cli update-check against an update server on loopback named in the
// endpoints.ini of a temporary data directory.

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonObject>
#include <QStringEncoder>
#include <QTemporaryDir>

#include "support/CliRunner.h"
#include "support/LoopbackServer.h"
#include "support/ScopedEnv.h"

namespace orvex::test {
namespace {

class CliUpdateCheck : public ::testing::Test {
protected:
    void pointAt(const QString& hostPort) {
        ASSERT_TRUE(home.isValid());
        QFile f(home.filePath(QStringLiteral("endpoints.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[hosts]\r\nupdate=" + hostPort.toUtf8() + "\r\n");
    }
    CliResult cli(QStringList args) {
        return RunCli(
            QStringList{QStringLiteral("--home"), home.path(), QStringLiteral("update-check")} +
            args);
    }

    QTemporaryDir home;
    LoopbackServer server;
};

TEST_F(CliUpdateCheck, OfferVersionAndStateOfTheAnswer) {
    struct Case {
        QByteArray body;
        int status;
        bool offer;
        QString version;
        const char* state;
    };
    QStringEncoder gbk("GBK");
    const Case cases[] = {
        {QByteArray("9.0\r\nnotes"), 200, true, QStringLiteral("9.0"), "offer"},
        {QByteArray("8.10"), 200, true, QStringLiteral("8.10"), "offer"},
        {QByteArray("8.7"), 200, false, QStringLiteral("8.7"), "current"},
        {QByteArray("6.0"), 200, false, QStringLiteral("6.0"), "current"},
        {QByteArray("8.8 \r\n"), 200, false, QStringLiteral("8.8 "), "current"},
        {QByteArray("8.8\r\n9.0"), 200, false, QStringLiteral("8.8"), "current"},
        {QByteArray("8.8\n9.0"), 200, false, QString(), "failed"},
        {gbk.encode(QString::fromUtf8("新版9")), 200, false, QString(), "failed"},
        // No version came: an empty answer, an error page, markup, a line too long for one.
        {QByteArray(""), 200, false, QString(), "failed"},
        {QByteArray("9.0"), 500, false, QString(), "failed"},
        {QByteArray("<html><head><title>500</title></head></html>"), 500, false, QString(),
         "failed"},
        {QByteArray("<html><body>9.0</body></html>\r\n"), 200, false, QString(), "failed"},
        {QByteArray(33, '9') + "\r\n", 200, false, QString(), "failed"},
        {QByteArray(32, '9'), 200, false, QString(), "failed"},  // no part holds 32 digits
    };
    pointAt(server.hostPort());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.toStdString() + " " + std::to_string(c.status));
        server.page("/tamsel/shenji.txt", c.body, c.status, "text/plain");
        const CliResult r = cli({QStringLiteral("--json")});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.json().object(),
                  (QJsonObject{{QStringLiteral("offer"), c.offer},
                               {QStringLiteral("version"), c.version},
                               {QStringLiteral("state"), QString::fromLatin1(c.state)}}));
        // A failure is a line on stderr; stdout holds the document alone.
        EXPECT_EQ(r.err.isEmpty(), std::string(c.state) != "failed") << r.err.toStdString();
    }
}

TEST_F(CliUpdateCheck, UnreachableServerOffersNothing) {
    pointAt(QStringLiteral("127.0.0.1:") + QString::number(UnusedLoopbackPort()));
    const CliResult r = cli({QStringLiteral("--json")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.json().object(),
              (QJsonObject{{QStringLiteral("offer"), false},
                           {QStringLiteral("version"), QString()},
                           {QStringLiteral("state"), QStringLiteral("failed")}}));
    EXPECT_TRUE(QString::fromUtf8(r.err).contains(QString::fromUtf8("更新服务器无法连接")))
        << r.err.toStdString();
}

TEST_F(CliUpdateCheck, ReadableFormAndUsage) {
    pointAt(server.hostPort());
    server.page("/tamsel/shenji.txt", "9.0", 200, "text/plain");
    // The question in the locale's language: Chinese under zh_*, English otherwise.
    const std::pair<QByteArray, const char*> locales[] = {
        {"C.UTF-8", "A newer version of Orvex is out: 9.0. Update now?"},
        {"en_GB.UTF-8", "A newer version of Orvex is out: 9.0. Update now?"},
        {"zh_CN.UTF-8", "最新版本Orvex站长9.0，是否更新？"},
        {"zh_TW.UTF-8", "最新版本Orvex站长9.0，是否更新？"},
    };
    for (const auto& [locale, question] : locales) {
        SCOPED_TRACE(locale.toStdString());
        const ScopedEnv lcAll("LC_ALL", locale);
        const CliResult r = cli({});
        ASSERT_EQ(r.exitCode, 0);
        EXPECT_EQ(QString::fromUtf8(r.out).trimmed(), QString::fromUtf8(question));
    }
    EXPECT_EQ(cli({QStringLiteral("extra")}).exitCode, 2);
}

}  // namespace
}  // namespace orvex::test
